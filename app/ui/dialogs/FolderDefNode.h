#pragma once
// The fixed-folder definitions the service publishes (ZU_FOLDER) as a tree of
// nodes, for the Create Folders dialog and the Work Area's commands that make
// folders from them. Each node carries the user's tick and whether it may be
// ticked; nothing here writes to the database.

#include "Node.h"

#include <set>
#include <string>

class CFieldValue;

inline constexpr char FOLDER_DEF_ROOT_NAME[] = "ZU_FOLDER";

class CFolderDefNode : public CNode {
public:
    // The root of a hierarchy: id 0, "ZU_FOLDER".
    CFolderDefNode();
    CFolderDefNode(int nNodeId, std::string strName);
    ~CFolderDefNode() override = default;

    // Every active, synchronised definition below this one, by SORT_ORDER and
    // NAME, level by level. Each id is loaded once: a row that names itself or
    // one of its own descendants as its parent (or appears twice) is skipped,
    // so a table whose links run in a circle still gives a finite tree.
    void LoadChildren() override;
    // The flag of the node and, with bRecursive, of every node below it.
    void SetCheckable(bool bCheckable, bool bRecursive);

    // One column of the node's own row: "NAME" as text, "CHECKABLE" and
    // "AUTO_CREATABLE" as flags, "ORG_TEMPLATEFOLDER_ID" as a long. True when
    // the row exists (any other column leaves the value empty); a table error
    // shows E8075 with ZU_FOLDER and gives false.
    bool GetField(const std::string& strColumn, CFieldValue& value) const;
    // The CHECKABLE column (false when not read) and the NAME column ("").
    bool IsCheckable() const;
    std::string GetName() const;

    // The name becomes a folder on disk: one safe path component that the
    // suite's file-name rule accepts.
    bool HasSafeName() const;

    CFolderDefNode* Child(int nNodeId) { return static_cast<CFolderDefNode*>(FindNode(nNodeId)); }

    // The user ticked the definition (the folders to make).
    bool m_bTicked = false;
    // The definition may be ticked in the dialog.
    bool m_bCheckable = false;

private:
    void LoadBelow(std::set<int>& loaded);
};
