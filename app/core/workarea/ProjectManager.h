#pragma once
// The root of the Work Area ("Work Area", node id 0, no row): the document's
// work folder. Beside being the root folder it allocates node ids for new rows
// of ZU_WORKAREA, purges the rows marked deleted, restores one marked node,
// refreshes the up-to-date flags of all work files, signs work files, and
// carries the work tree's internal clipboard.

#include "ProjectFolder.h"

#include <string>

// Shown when no signer is installed in BIN.
inline constexpr char SIGNER_NOT_INSTALLED_TEXT[] = "Please install the Netrust Digital Signer to proceed.";
// The BIN folder the signer is loaded from: <application path>/BIN.
std::string GetSignerBinFolder();

class CProjectManager : public CProjectFolder {
public:
    // The document is not used (the nodes reach it through GetWorkDocument).
    CProjectManager(CPalodinDoc* pDoc, int nNodeId, std::string strName);
    // Empties the clipboard (owning nothing); the tree goes with the base.
    ~CProjectManager() override;

    // Drops the children and the clipboard, then loads the whole tree below the root; true.
    bool Refresh();
    // The first free node id of ZU_WORKAREA (rows marked deleted count as used);
    // 0 when none is free or the table cannot be read.
    static int GetNextNodeId();
    // Removes for good every row marked deleted, with the records below it and
    // the parked copies of its files. Silent on a database error.
    void PurgeDeletedNodes();
    // Puts one node marked deleted back into the tree and onto the disk (its
    // deleted ancestors first); the node, or nullptr. The caller clears the
    // row's DELETED flag.
    CProjectNode* UndeleteNode(const std::string& strName, int nNodeId, int nParentNodeId,
                               const std::string& strNodeType);
    // Stores whether each work file's template is current; hint 1126 for each change.
    void RefreshUpToDateFlags();
    // Signs the files (bSign) or extracts the original of each in turn.
    bool SignOrExtractFiles(const CWorkFileList& files, bool bSign, bool bRemoveSigned);
    // Signs the files through the installed signer, each into "<path>.ent"
    // beside it; a signed file then takes the original's place in the tree and
    // the tables (both rows in one transaction) and the original is deleted. A
    // file whose "<path>.ent" is not a signed archive keeps its name and rows,
    // and the result is false. Only an older signed file (a work file of that
    // name) may stand at "<path>.ent"; a folder node of the name, or anything
    // else on disk there, refuses the signing with a message before anything
    // changes.
    bool SignFiles(const CWorkFileList& files);
    // The work file's ExtractOriginalFile, never overwriting without asking.
    bool ExtractOriginalFile(CProjectDoc* pFile, bool bRemoveSigned);

    // The work tree's internal clipboard: 0 nothing, 1 copied, 2 cut.
    int m_nClipboardState = 0;
    int m_nClipboardFlag = 0;
    CWorkNodeList m_clipboardNodes;
};
