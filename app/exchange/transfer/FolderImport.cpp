/*
 * Brings exported folders and submissions from a file back into the two areas of the open
 * document. Open() unpacks the file, tells two XML layouts apart by the root element and lists the
 * top-level items; Run() checks the chosen ones before the first change, then imports them in
 * turn. One recursion per area classifies each element and passes it to the method for its kind.
 * Every node is read in a unit of its own, so a stopped run keeps what was committed, except that
 * a submission being replaced is put back. Answers and name index are shared by the whole run.
 */
#include "FolderImport.h"

#include "AppConfig.h"
#include "ImportChecks.h"
#include "ImportPackage.h"
#include "ImportUnit.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionReplace.h"
#include "submitted/SubmittedSupport.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr char kWorkTable[] = "ZU_WORKAREA";
constexpr char kSubmitTable[] = "ZU_SUBMITAREA";
constexpr char kE8604[] = "E8604 - No item selected to import!";
constexpr char kE8605[] = "E8605 - Failed to remove existing submission!";
constexpr char kE8606[] = "E8606 - Unable to read XML file\nImport process terminated!";
constexpr char kE8607[] = "E8607 - Unable to read version information from file\nImport process terminated!";
constexpr char kE8608[] = "E8608 - The file to import is not compatible with current version!";
constexpr char kE8535[] = "E8535 - Failed to copy file.";
constexpr char kE8531[] = "E8531 - Failed to create new folder!";
constexpr char kFailedWork[] = "Failed to import folder %s into work area!";
constexpr char kFailedSubmitted[] = "Failed to import submission %s into submitted area!";
constexpr char kImportSuccessful[] = "Import successful!";

bool AnyChosen(const std::vector<CImportItem>& items)
{
    return std::any_of(items.begin(), items.end(), [](const CImportItem& item) { return item.bChosen; });
}

// A node's path within its area as logs and questions show it: "/Plans/a.pdf";
// "" for the area's root.
std::string AreaPath(const CNode* pNode)
{
    const std::string strPath = pNode->GetPath(false);
    // Adds the leading slash only when it is missing, so "Plans/a.pdf" and "/Plans/a.pdf" both
    // come out as "/Plans/a.pdf".
    return strPath.empty() || strPath[0] == '/' ? strPath : "/" + strPath;
}

// Asked about the parent of an element: only an area's root has no parent itself, so true means
// that the element stands at the top of its area. A null parent gives false.
bool IsTop(const CNode* pParent)
{
    return pParent != nullptr && pParent->m_pParent == nullptr;
}

// A node new to its area, in a unit of its own: the id, the node, its reader.
// What the reader makes at strPath is recorded first, so that a start after
// the program ended inside the unit removes it (pszCannotMake is shown when it
// cannot be recorded); before(id) runs ahead of the node. The node when it is
// in the tree and committed; nullptr, with nothing left of it, otherwise.
template <class TNode, class TMake, class TRead>
TNode* MakeNode(const char* pszTable, bool bWorkArea, const std::string& strPath, const char* pszCannotMake, TMake make,
                TRead read, const std::function<bool(int)>& before = {})
{
    // Lives until the function returns. Whichever step below refuses, control falls through to the
    // one exit that calls Fail().
    CImportUnit unit(pszTable);
    TNode* pNode = nullptr;
    if (unit.IsOpen()) {
        // Inside the unit: no other process takes the id meanwhile.
        const int nId = bWorkArea ? CProjectManager::GetNextNodeId() : CSubmissionManager::GetNextNodeId();
        // Without an id or a place the reader refuses and makes nothing.
        const bool bRecorded =
            nId <= 0 || strPath.empty() ||
            unit.WillMake(bWorkArea ? EMadeProof::WorkNode : EMadeProof::SubmitNode, std::to_string(nId), strPath);
        if (!bRecorded)
            ShowMessage(pszCannotMake);
        // An empty before counts as consent. It runs after the path is recorded and ahead of
        // make(), so when it refuses there is no node to take back.
        if (bRecorded && (!before || before(nId))) {
            pNode = make(nId);
            // The reader is what hangs the node into the tree, and the commit makes its rows last.
            // Only both together hand the node to the caller; a failed read skips the commit.
            if (read(pNode) && unit.Commit())
                return pNode;
        }
    }
    unit.Fail();
    // Looked at after Fail(), which may have taken the node out of the tree. A node that still has
    // a parent is left alone, as deleting it would leave the tree with a dangling pointer.
    if (pNode != nullptr && pNode->m_pParent == nullptr)
        delete pNode;
    return nullptr;
}

// Where a new node's reader puts it: its parent's folder and its name; "" when
// the parent has no place on disk.
std::string NewWorkPath(CProjectFolder* pParent, const std::string& strName)
{
    const std::string strParent = pParent->GetPath(true);
    // An empty parent path must stay empty: joined as usual it would become "/a.pdf", a place at
    // the root of the disk. MakeNode() takes the empty text as a sign that there is nothing to
    // record.
    return strParent.empty() ? std::string() : strParent + "/" + strName;
}

// The counterpart of NewWorkPath() for the other area, where the place on disk comes from
// GetDiskPath().
std::string NewSubmittedPath(CSubmissionFolder* pParent, const std::string& strName)
{
    const std::string strParent = pParent->GetDiskPath();
    return strParent.empty() ? std::string() : strParent + "/" + strName;
}

}  // namespace

CFolderImport::CFolderImport() : m_strImportFolder(GetImportFolder())
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    // Without an open document the limit comes from a default configuration. Open() applies it
    // twice, when unpacking the description and when loading it.
    m_nMaxXmlBytes = pDoc != nullptr ? pDoc->GetConfig().m_nMaxExportXmlBytes : CAppConfig().m_nMaxExportXmlBytes;
}

void CFolderImport::AppendLog(const std::string& strText)
{
    m_strLog += strText;
    // The callback is optional and gets no text: it is called after the log has grown and has to
    // read m_strLog itself.
    if (m_onLogChanged)
        m_onLogChanged();
}

// ---- opening ------------------------------------------------------------------------------

bool CFolderImport::Open(const std::string& strFile)
{
    m_strFile = strFile;
    // Emptied before a step can fail, so that a refused file does not leave the items of the
    // previous one on offer.
    m_workItems.clear();
    m_submittedItems.clear();
    // The order is fixed by the data: the folder must be ready before the file is unpacked into
    // it, and the description must be unpacked before it is loaded. The first failure skips the
    // rest.
    if (!PrepareTransferFolder(m_strImportFolder) ||
        !UnpackImportFile(strFile, m_strImportFolder, EXPORT_XML_FILE, m_nMaxXmlBytes) ||
        !LoadImportXml(m_strImportFolder + "/" + EXPORT_XML_FILE, m_nMaxXmlBytes, m_doc))
        return false;
    CXmlNode root;
    // The root's name decides the layout for the whole import. This one gets a fixed version and
    // no version check; the other must carry a version attribute (E8607 without it) that is
    // accepted (E8608 otherwise).
    if (FindXmlChild(m_doc.DocumentNode(), root, GetLayoutNames(EExportLayout::Export).pszRoot)) {
        m_eLayout = EExportLayout::Export;
        m_strFormatVersion = EXPORT_LAYOUT_VERSION;
    } else if (FindXmlChild(m_doc.DocumentNode(), root, GetLayoutNames(EExportLayout::ZuRoot).pszRoot)) {
        m_eLayout = EExportLayout::ZuRoot;
        if (!GetXmlAttribute(root, "version", m_strFormatVersion)) {
            ShowMessage(kE8607);
            m_doc.Clear();
            return false;
        }
        if (!IsVersionAccepted(m_strFormatVersion)) {
            ShowMessage(kE8608);
            m_doc.Clear();
            return false;
        }
    } else {
        // Neither root was found. As with the two version refusals, the loaded document is dropped
        // before returning.
        ShowMessage(kE8606);
        m_doc.Clear();
        return false;
    }
    ListItems(root);
    return true;
}

// Relies on m_eLayout, which Open() has set just before: the area names and the attribute that
// names a submission both depend on it. Listed items start out chosen.
void CFolderImport::ListItems(CXmlNode root)
{
    const CExportLayoutNames& names = GetLayoutNames(m_eLayout);
    CXmlNode area;
    // Items keep their element: two of one name are two elements. Elements
    // no importer takes at the top are not listed.
    if (FindXmlChild(root, area, names.pszWorkArea))
        for (CXmlNode element : area.ChildElements())
            if (ClassifyWorkElement(element, m_eLayout, true) != EImportElement::Skipped)
                m_workItems.push_back({GetXmlAttribute(element, "name"), element, true});
    if (FindXmlChild(root, area, names.pszSubmitArea))
        for (CXmlNode element : area.ChildElements())
            if (ClassifySubmittedElement(element, m_eLayout, true) != EImportElement::Skipped)
                m_submittedItems.push_back({GetXmlAttribute(element, names.pszSubmissionName), element, true});
}

// ---- one run ------------------------------------------------------------------------------

bool CFolderImport::CheckChosen(CProjectFolder* pWorkRoot, CSubmissionFolder* pSubmittedRoot)
{
    // One object checks the chosen items of both areas, and after a failed check it holds the
    // path, reason and message that refuse() reports.
    CImportChecks checks(m_eLayout, m_strImportFolder, GetWorkConfig().IsChecklistOn());
    // Returns false so that a failed check can end the function in one statement. The log gets the
    // path, if there is one, and the reason; the user sees the check's message and then the text
    // naming the item.
    const auto refuse = [&](const char* pszAreaText, const std::string& strItem) {
        std::string strLog = "Import refused, nothing was imported: ";
        if (!checks.GetPath().empty())
            strLog += checks.GetPath() + "\r\n";
        AppendLog(strLog + checks.GetReason() + "\r\n");
        ShowMessage(checks.GetMessage());
        ShowMessage(StrFormat(pszAreaText, strItem.c_str()));
        return false;
    };
    // Runs for both areas before anything is imported, so a refusal needs no undoing. Items that
    // are not chosen are not checked, and the first refusal ends the search.
    for (const CImportItem& item : m_workItems)
        if (item.bChosen && (!checks.CheckWorkElement(item.element, pWorkRoot) || !checks.CheckNodeIds()))
            return refuse(kFailedWork, item.strText);
    for (const CImportItem& item : m_submittedItems)
        if (item.bChosen && (!checks.CheckSubmittedElement(item.element, pSubmittedRoot) || !checks.CheckNodeIds()))
            return refuse(kFailedSubmitted, item.strText);
    return true;
}

bool CFolderImport::Run()
{
    if (!AnyChosen(m_workItems) && !AnyChosen(m_submittedItems)) {
        ShowMessage(kE8604);
        return false;
    }
    // An "apply to all" holds for one run only; without the reset the next import would overwrite
    // without asking.
    m_answers = CImportAnswers();
    // The index holds plain node pointers, and the tree may have changed since the last run.
    m_childIndex.clear();
    CPalodinDoc* pDoc = GetWorkDocument();
    // Without a document both roots are null; ImportWork() and ImportSubmitted() refuse a null
    // parent.
    auto* pWorkRoot = pDoc != nullptr ? static_cast<CProjectFolder*>(static_cast<CProjectNode*>(pDoc->m_pWorkArea))
                                      : nullptr;
    auto* pSubmittedRoot =
        pDoc != nullptr ? static_cast<CSubmissionFolder*>(static_cast<CSubmissionNode*>(pDoc->m_pSubmittedArea))
                        : nullptr;
    if (!CheckChosen(pWorkRoot, pSubmittedRoot))
        return false;

    const bool bZuRoot = m_eLayout == EExportLayout::ZuRoot;
    // The items go in one after another, each in units of its own. The first failure ends the run,
    // and items imported before it stay.
    for (const CImportItem& item : m_workItems) {
        if (!item.bChosen)
            continue;
        if (!(bZuRoot ? ImportWorkNode(item.element, pWorkRoot) : ImportWorkNode2(item.element, pWorkRoot))) {
            ShowMessage(StrFormat(kFailedWork, item.strText.c_str()));
            return false;
        }
    }
    for (const CImportItem& item : m_submittedItems) {
        if (!item.bChosen)
            continue;
        if (!(bZuRoot ? ImportSubmittedNode(item.element, pSubmittedRoot)
                      : ImportSubmittedNode2(item.element, pSubmittedRoot))) {
            ShowMessage(StrFormat(kFailedSubmitted, item.strText.c_str()));
            return false;
        }
    }
    m_childIndex.clear();
    AppendLog("Import successful.\r\n");
    ShowMessage(kImportSuccessful);
    return true;
}

// Returns false so that a failing step can log its place and give up in one statement. The levels
// above just pass the false on, so the log names the node where it happened and not each of its
// parents.
bool CFolderImport::Stopped(const std::string& strPath)
{
    AppendLog("Import stopped at " + strPath + "\r\n");
    return false;
}

// For a question that was not answered with OK, as against Stopped() for a step that failed. Both
// end the run; only the log tells them apart.
bool CFolderImport::Terminated()
{
    AppendLog("Import terminated.\r\n");
    return false;
}

// The index of a parent is built at its first lookup, by one walk over its children; later lookups
// need no walk. Names are folded by FoldName() on both sides. When two children fold to the same
// name, emplace() keeps the first.
CNode* CFolderImport::FindExisting(CNode* pParent, const std::string& strName)
{
    auto it = m_childIndex.find(pParent);
    if (it == m_childIndex.end()) {
        it = m_childIndex.emplace(pParent, std::unordered_map<std::string, CNode*>()).first;
        for (CNode* pChild = pParent->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            it->second.emplace(FoldName(pChild->m_strName), pChild);
    }
    const auto found = it->second.find(FoldName(strName));
    return found != it->second.end() ? found->second : nullptr;
}

void CFolderImport::Remember(CNode* pParent, CNode* pChild)
{
    const auto it = m_childIndex.find(pParent);
    // A parent without an index needs no entry: the walk that builds it later finds the new child
    // in the tree.
    if (it != m_childIndex.end())
        it->second.emplace(FoldName(pChild->m_strName), pChild);
}

// ---- Work Area ------------------------------------------------------------------------------

bool CFolderImport::ImportWorkNode(CXmlNode element, CProjectFolder* pParent)
{
    return ImportWork(element, pParent, EExportLayout::ZuRoot);
}

bool CFolderImport::ImportWorkNode2(CXmlNode element, CProjectFolder* pParent)
{
    return ImportWork(element, pParent, EExportLayout::Export);
}

bool CFolderImport::ImportWork(CXmlNode element, CProjectFolder* pParent, EExportLayout eLayout)
{
    // A missing area root fails the import here instead of being dereferenced in the methods
    // below.
    if (pParent == nullptr)
        return false;
    switch (ClassifyWorkElement(element, eLayout, IsTop(pParent))) {
    case EImportElement::WorkFolder:
        return ImportWorkFolder(element, pParent, eLayout);
    case EImportElement::WorkFile:
        return ImportWorkFile(element, pParent, eLayout);
    // An element that no importer takes is passed over and does not count as a failure; its
    // children are not visited either.
    default:
        return true;
    }
}

bool CFolderImport::ReadExistingFolder(CProjectFolder* pFolder, CProjectFolder* pParent, CXmlNode element,
                                       EExportLayout eLayout, bool bOverwrite)
{
    CImportUnit unit(kWorkTable);
    if (!unit.IsOpen())
        return unit.Fail();
    const bool bSelected = pFolder->m_bSelected;
    // The unit takes back rows, not memory, so the flag is noted before the reader can change it.
    // Any later Fail() of this unit is meant to put it back.
    unit.OnUndo([pFolder, bSelected] { pFolder->m_bSelected = bSelected; });
    // The false says that the folder is in the tree already; ImportWorkFolder() passes true there
    // for a new one. The layout picks the reader.
    const bool bRead = eLayout == EExportLayout::ZuRoot
                           ? pFolder->ReadExportXml(pParent, m_strImportFolder, element, false, bOverwrite)
                           : pFolder->ReadWorkFolderXml(pParent, m_strImportFolder, element, false, bOverwrite);
    return bRead ? unit.Commit() : unit.Fail();
}

bool CFolderImport::ImportWorkFolder(CXmlNode element, CProjectFolder* pParent, EExportLayout eLayout)
{
    const std::string strName = GetXmlAttribute(element, "name");
    CProjectFolder* pFolder = nullptr;
    // Together with bCreated this decides about the checklist at the end: an existing folder whose
    // overwriting was declined keeps its own.
    bool bTakeAttributes = true;
    bool bCreated = false;
    // The checks made sure that a child of this name is a folder.
    if (CNode* pFound = FindExisting(pParent, strName)) {
        pFolder = static_cast<CProjectFolder*>(static_cast<CProjectNode*>(pFound));
        // Asked again for each existing folder until an answer comes with "apply to all". The
        // answers are stored in either case, because the code below reads them from m_answers. No
        // question handler has the same effect as a cancelled question.
        if (!m_answers.bFolderApplyAll) {
            bool bApplyAll = false;
            bool bYes = false;
            if (m_pQuestions == nullptr ||
                m_pQuestions->AskFolder(StrFormat(IMPORT_FOLDER_QUESTION, AreaPath(pFolder).c_str()), &bApplyAll,
                                        &bYes) != IDOK)
                return Terminated();
            m_answers.bFolderApplyAll = bApplyAll;
            m_answers.bFolderOverwrite = bYes;
        }
        bTakeAttributes = m_answers.bFolderOverwrite;
        // Also runs when overwriting was declined, then with bOverwrite false. A "no" concerns the
        // folder's attributes only: its children are still imported.
        if (!ReadExistingFolder(pFolder, pParent, element, eLayout, bTakeAttributes))
            return Stopped(AreaPath(pFolder));
    } else {
        pFolder = MakeNode<CProjectFolder>(
            kWorkTable, true, NewWorkPath(pParent, strName), kE8531,
            [&](int nId) { return new CProjectFolder(nId, strName, WORK_NODE_FOLDER); },
            [&](CProjectFolder* pNew) {
                return eLayout == EExportLayout::ZuRoot
                           ? pNew->ReadExportXml(pParent, m_strImportFolder, element, true, true)
                           : pNew->ReadWorkFolderXml(pParent, m_strImportFolder, element, true, true);
            });
        if (pFolder == nullptr)
            return Stopped(AreaPath(pParent) + "/" + strName);
        // A later element of the same name under this parent then meets the folder as an existing
        // one and is not made twice.
        Remember(pParent, pFolder);
        bCreated = true;
    }
    AppendLog("Imported folder " + AreaPath(pFolder) + "\r\n");
    // The folder found or made above is the parent for the next level, so it has to be in the tree
    // and committed before this loop. The first child that fails ends the loop.
    for (CXmlNode child : element.ChildElements())
        if (!ImportWork(child, pFolder, eLayout))
            return false;
    // After the children: the files the checklist names are there now.
    if (eLayout == EExportLayout::ZuRoot && GetWorkConfig().IsChecklistOn() && (bCreated || bTakeAttributes))
        return ImportChecklist(element, pFolder);
    return true;
}

bool CFolderImport::ReadExistingFile(CProjectDoc* pFile, CProjectFolder* pParent, CXmlNode element,
                                     EExportLayout eLayout)
{
    CImportUnit unit(kWorkTable);
    if (!unit.IsOpen())
        return unit.Fail();
    const bool bReplace = m_answers.bReplaceFile;
    const bool bOverwrite = m_answers.bOverwriteFileAttributes;
    // What the reader changes in memory goes back with its rows.
    unit.OnUndo([pFile, strFileName = pFile->m_strFileName, strRemarks = pFile->m_strRemarks,
                 bSelected = pFile->m_bSelected, nDependId = pFile->m_nDependId] {
        // These values were copied when the undo step was registered, before the reader ran, so
        // they are the state from before the import.
        pFile->m_strFileName = strFileName;
        pFile->m_strRemarks = strRemarks;
        pFile->m_bSelected = bSelected;
        pFile->m_nDependId = nDependId;
    });
    // The old file is kept before the reader can overwrite it, as undoing the rows would not bring
    // its content back. When it cannot be kept, nothing is read. Without replacement there is
    // nothing to keep.
    if (bReplace && !unit.KeepReplacedFile(pFile->GetPath(true))) {
        ShowMessage(kE8535);
        return unit.Fail();
    }
    const bool bRead = eLayout == EExportLayout::ZuRoot
                           ? pFile->ReadExportXml(pParent, m_strImportFolder, element, false, bReplace, bOverwrite)
                           : pFile->ReadWorkFileXml(pParent, m_strImportFolder, element, false, bReplace, bOverwrite);
    return bRead ? unit.Commit() : unit.Fail();
}

bool CFolderImport::ImportWorkFile(CXmlNode element, CProjectFolder* pParent, EExportLayout eLayout)
{
    const std::string strName = GetXmlAttribute(element, "name");
    CProjectDoc* pFile = nullptr;
    // The checks made sure that a child of this name is a file that may be overwritten.
    if (CNode* pFound = FindExisting(pParent, strName)) {
        pFile = static_cast<CProjectDoc*>(static_cast<CProjectNode*>(pFound));
        // Two separate answers: bReplace is about the file's content and bOverwrite about its
        // attributes, so one can be taken without the other. Both go into m_answers, where
        // ReadExistingFile() picks them up.
        if (!m_answers.bFileApplyAll) {
            bool bApplyAll = false;
            bool bReplace = false;
            bool bOverwrite = false;
            if (m_pQuestions == nullptr ||
                m_pQuestions->AskFile(StrFormat(IMPORT_FILE_QUESTION, AreaPath(pFile).c_str()), &bApplyAll,
                                      &bReplace, &bOverwrite) != IDOK)
                return Terminated();
            m_answers.bFileApplyAll = bApplyAll;
            m_answers.bReplaceFile = bReplace;
            m_answers.bOverwriteFileAttributes = bOverwrite;
        }
        if (!ReadExistingFile(pFile, pParent, element, eLayout))
            return Stopped(AreaPath(pFile));
    } else {
        // For a new file nothing can be lost, so the reader gets true for new, for replacing and
        // for overwriting, and no question is asked.
        pFile = MakeNode<CProjectDoc>(
            kWorkTable, true, NewWorkPath(pParent, strName), kE8535,
            [&](int nId) { return new CProjectDoc(nId, strName); },
            [&](CProjectDoc* pNew) {
                return eLayout == EExportLayout::ZuRoot
                           ? pNew->ReadExportXml(pParent, m_strImportFolder, element, true, true, true)
                           : pNew->ReadWorkFileXml(pParent, m_strImportFolder, element, true, true, true);
            });
        if (pFile == nullptr)
            return Stopped(AreaPath(pParent) + "/" + strName);
        Remember(pParent, pFile);
    }
    AppendLog("Imported file: " + AreaPath(pFile) + "\r\n");
    return true;
}

bool CFolderImport::ImportChecklist(CXmlNode element, CProjectFolder* pFolder)
{
    CXmlNode checklistElement;
    // A folder without a checklist element is the normal case and a success.
    if (!FindXmlChild(element, checklistElement, "checklist") || !checklistElement.IsElement())
        return true;
    const std::string strPath = AreaPath(pFolder);
    // The files of an outstanding submission were checked against the
    // checklist the folder has: it stays.
    if (pFolder->HasCurrentSubFiles()) {
        // Logged but not a failure: the folder and its files are in, only the checklist is left
        // out, and the run goes on.
        AppendLog("Failed to import checklist for " + strPath + "\r\nFolder holds files of an outstanding submission\r\n");
        return true;
    }
    bool bAllowed = false;
    try {
        // A CTextError leaves bAllowed false, which ends in the "not valid" log line below with
        // the run going on. Other exceptions stop the run.
        bAllowed = pFolder->IsChecklistAllowed(GetXmlAttributeInt(checklistElement, "checklist_id"));
    } catch (const CTextError&) {
        // A folder that takes no checklist (a subfolder).
    } catch (const std::exception&) {
        // The table's message has been shown.
        return Stopped(strPath);
    }
    if (!bAllowed) {
        AppendLog("Failed to import checklist for " + strPath + "\r\nChecklist ID is not valid\r\n");
        return true;
    }

    CImportUnit unit(kWorkTable);
    // Fail() yields false here, so the || goes on to Stopped(), which logs the place and returns
    // false as the result.
    if (!unit.IsOpen())
        return unit.Fail() || Stopped(strPath);
    CWorkFileList files;
    pFolder->GetFiles(files, true, WORK_FILES_ALL);
    // The selection of the files is noted before ClearChecklist(), since the steps below change it
    // in memory as well as in the table.
    std::vector<std::pair<CProjectDoc*, bool>> selected;
    for (CProjectDoc* pFile : files)
        selected.emplace_back(pFile, pFile->m_bSelected);
    unit.OnUndo([selected] {
        for (const auto& [pFile, bSelected] : selected)
            pFile->m_bSelected = bSelected;
    });
    try {
        // The order matters: the old checklist goes first, then the new one is read for this
        // folder, its id stored and its assignments saved. Selecting the assigned files comes
        // last, so an exception on the way leaves only what the unit can undo.
        pFolder->ClearChecklist();
        CChecklist checklist;
        checklist.m_pFolder = pFolder;
        checklist.ReadXml(checklistElement);
        pFolder->SetChecklistId(checklist.m_nChecklistId);
        checklist.SaveAssignments();
        for (const auto& pItem : checklist.m_items)
            for (CProjectDoc* pFile : pItem->m_files)
                pFile->SetSelected(true);
    } catch (const std::exception&) {
        // The table's message is held by the unit.
        unit.Fail();
        return Stopped(strPath);
    }
    if (!unit.Commit())
        return Stopped(strPath);
    AppendLog("Import checklist for " + strPath + "\r\n");
    return true;
}

// ---- Submitted Area -------------------------------------------------------------------------

bool CFolderImport::ImportSubmittedNode(CXmlNode element, CSubmissionFolder* pParent)
{
    return ImportSubmitted(element, pParent, EExportLayout::ZuRoot);
}

bool CFolderImport::ImportSubmittedNode2(CXmlNode element, CSubmissionFolder* pParent)
{
    return ImportSubmitted(element, pParent, EExportLayout::Export);
}

bool CFolderImport::ImportSubmitted(CXmlNode element, CSubmissionFolder* pParent, EExportLayout eLayout)
{
    if (pParent == nullptr)
        return false;
    // At the top of the area a submission is expected, further down its folders and files, so the
    // answer depends on the parent as well as on the element.
    switch (ClassifySubmittedElement(element, eLayout, IsTop(pParent))) {
    case EImportElement::Submission:
        return ImportSubmission(element, pParent, eLayout);
    case EImportElement::SubmittedFolder:
        return ImportSubmittedFolder(element, pParent, eLayout);
    case EImportElement::SubmittedFile:
        return ImportSubmittedFile(element, pParent, eLayout);
    default:
        // As in the work area, an element that no importer takes is passed over as a success.
        return true;
    }
}

bool CFolderImport::SetAsideSubmission(CSubmissionReplacement& replacement, CSubmission* pSubmission)
{
    // The index would still find the old node by its name.
    m_childIndex.erase(pSubmission->m_pParent);
    return replacement.SetAside(pSubmission);
}

bool CFolderImport::PutBackSubmission(CSubmissionReplacement& replacement)
{
    // Nothing was set aside when the submission is new to the area, so callers can call this after
    // any failure without asking first.
    if (!replacement.IsActive())
        return true;
    // The name is copied before Undo(), because the log line after it still needs it.
    const std::string strReference = replacement.GetOld()->m_strName;
    // Undo() changes the children of this parent, so an index built before it would point at the
    // wrong node.
    m_childIndex.erase(replacement.GetParent());
    if (!replacement.Undo())
        return false;
    AppendLog("Existing submission " + strReference + " put back\r\n");
    return true;
}

bool CFolderImport::ImportSubmission(CXmlNode element, CSubmissionFolder* pRoot, EExportLayout eLayout)
{
    // The attribute that holds the reference differs between the two layouts.
    const std::string strReference = GetXmlAttribute(element, GetLayoutNames(eLayout).pszSubmissionName);
    // The old submission is set aside until the whole new one is in.
    CSubmissionReplacement replacement;
    // The checks made sure that a child of this name is a submission.
    if (CNode* pFound = FindExisting(pRoot, strReference)) {
        auto* pExisting = static_cast<CSubmission*>(static_cast<CSubmissionNode*>(pFound));
        if (!m_answers.bSubmissionApplyAll) {
            bool bApplyAll = false;
            bool bYes = false;
            if (m_pQuestions == nullptr ||
                m_pQuestions->AskSubmission(StrFormat(IMPORT_SUBMISSION_QUESTION, AreaPath(pExisting).c_str()),
                                            &bApplyAll, &bYes) != IDOK)
                return Terminated();
            m_answers.bSubmissionApplyAll = bApplyAll;
            m_answers.bSubmissionReplace = bYes;
        }
        // A "no" skips this submission with everything below it and lets the run go on, unlike a
        // cancelled question, which ends it.
        if (!m_answers.bSubmissionReplace)
            return true;
        AppendLog("Remove existing submission " + strReference + "\r\n");
        // From here on the old submission is out of the way but not gone, and each later failure
        // has to go through PutBackSubmission().
        if (!SetAsideSubmission(replacement, pExisting)) {
            ShowMessage(kE8605);
            return Stopped(AreaPath(pRoot) + "/" + strReference);
        }
    }
    // The last argument tells the replacement the id of the new node before the node is made; when
    // that cannot be noted, nothing is made. With no old submission there is nothing to note.
    CSubmission* pSubmission = MakeNode<CSubmission>(
        kSubmitTable, false, NewSubmittedPath(pRoot, strReference), kE8531,
        [&](int nId) { return new CSubmission(nId, strReference); },
        [&](CSubmission* pNew) {
            return eLayout == EExportLayout::ZuRoot ? pNew->ReadExportXml(pRoot, m_strImportFolder, element)
                                                    : pNew->ReadFormat2Xml(pRoot, m_strImportFolder, element);
        },
        [&](int nId) { return !replacement.IsActive() || replacement.NoteNew(nId); });
    if (pSubmission == nullptr) {
        // Logged before the undoing, so that the log reads "Import stopped at" first and "put
        // back" after it.
        const bool bStopped = Stopped(AreaPath(pRoot) + "/" + strReference);
        PutBackSubmission(replacement);
        return bStopped;
    }
    Remember(pRoot, pSubmission);
    AppendLog("Import submission " + pSubmission->m_strName + "\r\n");
    // The nodes below are committed one by one. When one fails, an active replacement brings the
    // old submission back; without a replacement, the part already imported stays.
    for (CXmlNode child : element.ChildElements())
        if (!ImportSubmitted(child, pSubmission, eLayout)) {
            PutBackSubmission(replacement);
            return false;
        }
    // The whole new one is in: the old one goes for good.
    if (replacement.IsActive() && !replacement.Complete()) {
        // If the old submission cannot be removed for good, the new one does not stay either: the
        // exchange is undone as after a failed child.
        const bool bStopped = Stopped(AreaPath(pRoot) + "/" + strReference);
        PutBackSubmission(replacement);
        return bStopped;
    }
    return true;
}

bool CFolderImport::ImportSubmittedFolder(CXmlNode element, CSubmissionFolder* pParent, EExportLayout eLayout)
{
    const std::string strName = GetXmlAttribute(element, "name");
    // Unlike in the work area, no existing folder is looked up and no question asked. Nor is the
    // new one remembered, since in this area FindExisting() is asked only for submissions.
    CSubmissionFolder* pFolder = MakeNode<CSubmissionFolder>(
        kSubmitTable, false, NewSubmittedPath(pParent, strName), kE8531,
        [&](int nId) { return new CSubmissionFolder(nId, strName, SUBMIT_NODE_FOLDER); },
        [&](CSubmissionFolder* pNew) {
            return eLayout == EExportLayout::ZuRoot ? pNew->ReadExportXml(pParent, m_strImportFolder, element)
                                                    : pNew->ReadSubmittedFolderXml(pParent, m_strImportFolder, element);
        });
    if (pFolder == nullptr)
        return Stopped(AreaPath(pParent) + "/" + strName);
    AppendLog("Imported folder " + AreaPath(pFolder) + "\r\n");
    // The recursion goes through ImportSubmitted() again, so folders may nest to any depth and the
    // first failing element ends it.
    for (CXmlNode child : element.ChildElements())
        if (!ImportSubmitted(child, pFolder, eLayout))
            return false;
    return true;
}

bool CFolderImport::ImportSubmittedFile(CXmlNode element, CSubmissionFolder* pParent, EExportLayout eLayout)
{
    const std::string strName = GetXmlAttribute(element, "name");
    // An empty path from a parent without a place on disk is passed on as it is; MakeNode() then
    // skips the recording and leaves the refusal to the reader.
    CSubmissionDoc* pFile = MakeNode<CSubmissionDoc>(
        kSubmitTable, false, NewSubmittedPath(pParent, strName), kE8535,
        [&](int nId) { return new CSubmissionDoc(nId, strName); },
        [&](CSubmissionDoc* pNew) {
            return eLayout == EExportLayout::ZuRoot ? pNew->ReadExportXml(pParent, m_strImportFolder, element)
                                                    : pNew->ReadSubmittedFileXml(pParent, m_strImportFolder, element);
        });
    // MakeNode() has already undone its unit by now, so only the place is logged; an active
    // replacement is dealt with further up, in ImportSubmission().
    if (pFile == nullptr)
        return Stopped(AreaPath(pParent) + "/" + strName);
    AppendLog("Imported file: " + AreaPath(pFile) + "\r\n");
    return true;
}
