/*
 * Seeds a Submitted Area in the database and on disk, then starts the program on it and gives
 * tests short ways to act on the tree and read the results. The Add helpers write rows and
 * matching folders or files under the submit directory, and SubmittedLayout chains them into one
 * fixed tree. That has to happen before StartSubmit, so that the program finds the data when it
 * starts. The accessors go through the view and document, so they can be used only after
 * StartSubmit.
 */
#pragma once
// The real main window on a fresh installation whose Submitted Area is laid
// out in the tables and on disk before it starts, beside the usual Work Area:
//
//   P1 (101)               project, reference type 0 (also the Work Area's P1)
//     S123 (102)           submission, SUCCESS
//       Plans (103)        fixed, checklist 5 with its ZU_Checklist.XML
//         Sub (104)        subfolder
//           c.pdf (105)
//         a.pdf (106)
//     S200 (107)           resubmission, outstanding: marks Plans (2) and a.dwg (4)
//       Forms (108)        fixed, no checklist
//         f.xfdl (109)
//     C300 (110)           correspondence, SUCCESS
//   A2 (111)               project, reference type 1
//     S400 (112)           submission of type 4, SUCCESS
//
// b.dwg (5) of the Work Area is marked by a submission (77) the tree does not show.

#include "WorkEditingSupport.h"

#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionProject.h"
#include "submitted/SubmitTree.h"
#include "submitted/SubmitTreeCommands.h"
#include "submitted/SubmitTreeView.h"

class SubmitTreeTest : public WorkEditingTest {
protected:
    fs::path Submit() const { return m_folder.DataRoot() / "submit"; }
    fs::path Profiles() const { return m_folder.DataRoot() / "ProjectProfile"; }

    // Writes the tree row alone, with nothing on disk; the other Add helpers call it first and
    // then add what their kind of node needs.
    void AddSubmitRow(int id, int parent, const std::string& name, const std::string& type, bool submitted = false)
    {
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (?,?,?,?,?)",
             {id, parent, name, type, submitted ? 1 : 0});
    }
    void AddSubmitProject(int id, const std::string& ref, int nType)
    {
        // Parent 0 puts the project at the top level.
        AddSubmitRow(id, 0, ref, nType == 1 ? "AP" : "PJ");
        // A project may already have its reference row from the Work Area, so one is inserted only
        // when the count is 0. The update below then sets the node id and type in both cases.
        if (Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=?", {ref}) == 0)
            Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE) VALUES (?,?)", {ref, nType});
        Exec("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=?, TYPE=? WHERE PROJECT_REF=?", {id, nType, ref});
        fs::create_directories(Submit() / ref);
        WriteFile(Profiles() / ref / "MasterProfile.XML", "<zuroot><project/></zuroot>");
    }
    // The disk path is relative to the submit directory and is not derived from the parent, so the
    // caller has to keep the two in step: S123 under P1 is "P1/S123".
    void AddSubmission(int id, int parent, const std::string& number, const fs::path& disk,
                       const std::string& status = "SUCCESS", int nType = 1)
    {
        AddSubmitRow(id, parent, number, "SM", true);
        Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
             "VALUES (?,?,?,'2004-03-07 14:05:09',?,'alice')",
             {id, number, nType, status});
        fs::create_directories(Submit() / disk);
    }
    void AddSubmitFolder(int id, int parent, const std::string& name, bool bFixed, const fs::path& disk,
                         int nChecklist = 0)
    {
        AddSubmitRow(id, parent, name, bFixed ? "FD" : "SF");
        Exec("INSERT INTO ZU_SUBMITFOLDER (NODE_ID, CHECKLIST_ID) VALUES (?,?)", {id, nChecklist});
        fs::create_directories(Submit() / disk);
    }
    void AddSubmitFile(int id, int parent, const std::string& name, const fs::path& disk)
    {
        AddSubmitRow(id, parent, name, "FL");
        Exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME) VALUES (?,?)", {id, name});
        WriteFile(Submit() / disk, "submitted " + name);
        // The file is written first because this replaces all its permissions with read-only for
        // the owner.
        fs::permissions(Submit() / disk, fs::perms::owner_read);
    }
    void SubmittedLayout()
    {
        StandardLayout();
        AddSubmitProject(101, "P1", 0);
        AddSubmission(102, 101, "S123", "P1/S123");
        AddSubmitFolder(103, 102, "Plans", true, "P1/S123/Plans", 5);
        WriteFile(Submit() / "P1/S123/Plans/ZU_Checklist.XML", "<zuroot><checklist id=\"5\"/></zuroot>");
        AddSubmitFolder(104, 103, "Sub", false, "P1/S123/Plans/Sub");
        AddSubmitFile(105, 104, "c.pdf", "P1/S123/Plans/Sub/c.pdf");
        AddSubmitFile(106, 103, "a.pdf", "P1/S123/Plans/a.pdf");
        AddSubmission(107, 101, "S200", "P1/S200", "FAILED_5", 2);
        AddSubmitFolder(108, 107, "Forms", true, "P1/S200/Forms");
        AddSubmitFile(109, 108, "f.xfdl", "P1/S200/Forms/f.xfdl");
        AddSubmission(110, 101, "C300", "P1/C300", "SUCCESS", 3);
        AddSubmitProject(111, "A2", 1);
        AddSubmission(112, 111, "S400", "A2/S400", "SUCCESS", 4);
        // An update changes only rows that exist, so StandardLayout has to have filled the Work
        // Area by now. Marks() then maps 2 and 4 to 107, and 5 to 77.
        Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=107 WHERE NODE_ID IN (2, 4)");
        Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=77 WHERE NODE_ID=5");
    }

    // Starts the program with the Submitted Area view active.
    void StartSubmit()
    {
        Start();
        m_pSubmitView = dynamic_cast<CSubmitTreeView*>(Frame()->GetView(AREA_SUBMITTED));
        ASSERT_NE(m_pSubmitView, nullptr);
        Frame()->SetActiveView(m_pSubmitView);
        // Connected only now, so hints sent earlier during the start are not recorded. A hint
        // without a node is kept as -1. With the view as context object, Qt drops the connection
        // when the view is destroyed.
        QObject::connect(m_pDoc, &CPalodinDoc::ViewUpdate, m_pSubmitView, [this](int nHint, CNode* pNode) {
            m_hints.emplace_back(nHint, pNode != nullptr ? pNode->m_nNodeId : -1);
        });
        m_prompter.Clear();
    }

    CSubmitTree* STree() const { return m_pSubmitView->GetSubmitTree(); }
    CSubmitTreeCommands& SCommands() const { return *m_pSubmitView->GetCommands(); }
    CSubmissionManager& SubRoot() const { return *static_cast<CSubmissionManager*>(m_pDoc->m_pSubmittedArea); }
    // Casting a null pointer gives null, so an id that FindNode does not find comes back as null,
    // which SItem checks for.
    CSubmissionNode* SNode(int id) const { return static_cast<CSubmissionNode*>(SubRoot().FindNode(id)); }
    // Id 0 stands for the root. The node is made visible before its item is looked up; an unknown
    // node, or one that cannot be shown, gives null.
    QTreeWidgetItem* SItem(int id) const
    {
        CNode* pNode = id == 0 ? &SubRoot() : SNode(id);
        if (pNode == nullptr || !STree()->EnsureNodeVisible(pNode))
            return nullptr;
        return STree()->FindItem(id);
    }
    // Selects the nodes in the tree (the first focused), as clicks would.
    void SSelect(const std::vector<int>& ids)
    {
        ASSERT_FALSE(ids.empty());
        QTreeWidgetItem* pFirst = SItem(ids.front());
        ASSERT_NE(pFirst, nullptr);
        STree()->FocusItem(pFirst);
        for (std::size_t i = 1; i < ids.size(); ++i) {
            QTreeWidgetItem* pItem = SItem(ids[i]);
            ASSERT_NE(pItem, nullptr);
            // Adds to the selection without moving the current item, so the focus stays on the
            // first node.
            pItem->setSelected(true);
        }
        // Sent by hand once the last item is in, so that listeners see the whole selection.
        emit STree()->SelectionStateChanged();
    }
    // Keeps the order of arrival and repeats: after (3, 101), (4, -1), (3, 101), Hints(3) gives
    // 101 twice.
    std::vector<int> Hints(int nHint) const
    {
        std::vector<int> ids;
        for (const auto& [hint, nId] : m_hints)
            if (hint == nHint)
                ids.push_back(nId);
        return ids;
    }
    long long SubRows(int id) { return Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=?", {id}); }
    // Reads the database, not the tree, and leaves out nodes whose mark is 0, so a cleared mark
    // shows as a missing key.
    std::map<int, int> Marks()
    {
        std::map<int, int> marks;
        for (const CDbRow& row : m_pDoc->m_database.Query("SELECT NODE_ID, CURRENT_SUB FROM ZU_WORKAREA"))
            if (row[1].AsInteger() != 0)
                marks[static_cast<int>(row[0].AsInteger())] = static_cast<int>(row[1].AsInteger());
        return marks;
    }

    // Null until StartSubmit has found the view.
    CSubmitTreeView* m_pSubmitView = nullptr;
    // Pairs of hint and node id, added to for as long as the view lives; a test interested in one
    // step clears them before it.
    std::vector<std::pair<int, int>> m_hints;
};
