// The Submitted Area's view: its items, hints and selection, its menus and
// command states, Delete, Copy and drags, Open, the sheets, project
// Properties, Print Receipt and Checklist, on the real main window.
#include "RegistrationProgramSupport.h"
#include "SubmitTreeSupport.h"
#include "UserInput.h"

#include "Prompter.h"
#include "Utility.h"
#include "submitted/PrintFrame.h"
#include "submitted/ReceiptData.h"
#include "workarea/RegistrationStarter.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <sstream>

namespace {

// Marks a separator in the expected layouts below, where the other entries are command IDs.
constexpr int S = -1;  // separator

// Each row gives a node's id, label and picture. X3 expects an empty picture string, so a
// reference type of neither known kind still gets an item with its name and simply shows no icon.
TEST_F(SubmitTreeTest, ItemsShowEveryNodeKindWithItsPicture)
{
    SubmittedLayout();
    AddSubmitProject(113, "X3", 7);  // a reference type of neither kind
    StartSubmit();
    const struct {
        int id;
        const char* text;
        const char* image;
    } cases[] = {
        {0, "Submitted Area", "icons/141"}, {101, "P1", "icons/133"},     {102, "S123", "icons/144"},
        {103, "Plans", "icons/168"},        {104, "Sub", "icons/134"},    {107, "S200", "icons/144"},
        {110, "C300", "icons/144"},         {111, "A2", "icons/292"},     {113, "X3", ""},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* pItem = SItem(c.id);
        // An assertion rather than an expectation, because the lines below dereference the item.
        ASSERT_NE(pItem, nullptr) << c.id;
        EXPECT_EQ(pItem->text(0).toStdString(), c.text);
        EXPECT_EQ(pItem->data(0, CAreaTree::ImageRole).toString().toStdString(), c.image) << c.text;
        // Qt draws a check box as soon as an item's check state holds a value, even an unchecked
        // one. The role therefore has to stay invalid, not just unchecked.
        EXPECT_FALSE(pItem->data(0, Qt::CheckStateRole).isValid()) << c.text;
        // Without the editable flag Qt opens no in-place editor, so a name cannot be changed from
        // the tree.
        EXPECT_FALSE(pItem->flags() & Qt::ItemIsEditable) << c.text;
    }
    // A file shows its type's icon when the desktop has one, else the sheet.
    const QString fileImage = SItem(106)->data(0, CAreaTree::ImageRole).toString();
    EXPECT_TRUE(fileImage == "icons/135" || fileImage == "file:pdf") << fileImage.toStdString();
    // Only the root's children are made at the start; the root is expanded, nothing selected.
    EXPECT_TRUE(SItem(0)->isExpanded());
    EXPECT_TRUE(STree()->selectedItems().isEmpty());

    STree()->expandAll();
    Frame()->resize(900, 640);
    // The resize and the expansion take effect through queued events. They are worked off here so
    // that the saved picture shows the final layout.
    QCoreApplication::processEvents();
    SaveWidgetPicture(*m_pSubmitView, "SubmittedAreaTree");
}

// Separates the hints that rebuild the tree from those that leave its items alone, then takes the
// three that change a single place. Both loops link a node without telling the view, so whether
// its item appears depends on the hint alone. Ids run on through nNext: 200 to 205 for the six
// rebuilding hints, 206 to 212 for the seven others.
TEST_F(SubmitTreeTest, HintsRebuildInsertRemoveOrRefreshAndSelectionTellsThePropertiesPane)
{
    SubmittedLayout();
    StartSubmit();
    // A node linked without a hint shows only after a rebuild.
    const auto addLoose = [&](int id, CNode* pParent) {
        auto* pNode = new CSubmission(id, "N" + std::to_string(id));
        pParent->InsertChild(pNode, pParent->GetLastChild(true));
        return pNode;
    };
    int nNext = 200;
    for (int nHint : {0, 1025, 1123, 1224, 1228, 1323}) {
        CSubmission* pNode = addLoose(nNext++, SNode(101));
        // Shows that linking a node does not by itself reach the tree. Otherwise the check after
        // the hint would prove nothing.
        EXPECT_EQ(STree()->FindItem(pNode->m_nNodeId), nullptr);
        m_pDoc->UpdateAllViews(nHint, nullptr);
        EXPECT_NE(SItem(pNode->m_nNodeId), nullptr) << nHint;
    }
    for (int nHint : {1024, 1124, 1126, 1223, 1324, 1326, 1425}) {
        // Children get their items late, so the parent is opened before the new node is linked.
        // Opened afterwards, it could pick the node up by itself and hide what the hint did or did
        // not do.
        SItem(101)->setExpanded(true);
        CSubmission* pNode = addLoose(nNext++, SNode(101));
        // The show hint refers to a node and gets one. The other hints in the list are sent
        // without any.
        m_pDoc->UpdateAllViews(nHint, nHint == HINT_SHOW_SUBMIT_NODE ? SNode(102) : nullptr);
        EXPECT_EQ(STree()->FindItem(pNode->m_nNodeId), nullptr) << nHint;
    }
    // Brings in the nodes that the second loop left without items, so the steps below start from a
    // tree that matches the nodes.
    m_pDoc->UpdateAllViews(0, nullptr);

    // 1225: under the parent's item, last, focused.
    CSubmission* pNew = addLoose(300, SNode(111));
    // Forgets the hints recorded so far. The list checked below then holds just the show hint that
    // comes from focusing the new item.
    m_hints.clear();
    m_pDoc->UpdateAllViews(HINT_SUBMIT_NODE_INSERTED, pNew);
    QTreeWidgetItem* pItem = STree()->FindItem(300);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->parent(), STree()->FindItem(111));
    EXPECT_EQ(pItem->parent()->indexOfChild(pItem), pItem->parent()->childCount() - 1);
    EXPECT_EQ(STree()->currentItem(), pItem);
    EXPECT_EQ(Hints(HINT_SHOW_SUBMIT_NODE), std::vector<int>{300});
    // 1225 for a node whose parent has no item (it is outside the area) inserts nothing.
    CSubmission outside(400, "outside");
    auto* pOrphan = new CSubmission(401, "orphan");
    outside.InsertChild(pOrphan, nullptr);
    m_pDoc->UpdateAllViews(HINT_SUBMIT_NODE_INSERTED, pOrphan);
    EXPECT_EQ(STree()->FindItem(401), nullptr);

    // 1226: the item goes.
    m_pDoc->UpdateAllViews(HINT_SUBMIT_NODE_REMOVING, SNode(105));
    EXPECT_EQ(STree()->FindItem(105), nullptr);
    EXPECT_NE(STree()->FindItem(104), nullptr);

    // 1227: text again, children again, focused.
    SNode(104)->m_strName = "Renamed";
    addLoose(301, SNode(104));
    m_pDoc->UpdateAllViews(HINT_SUBMIT_CHILDREN_CHANGED, SNode(104));
    ASSERT_NE(STree()->FindItem(104), nullptr);
    EXPECT_EQ(STree()->FindItem(104)->text(0), "Renamed");
    EXPECT_EQ(STree()->currentItem(), STree()->FindItem(104));
    EXPECT_NE(STree()->FindItem(105), nullptr);
    EXPECT_NE(STree()->FindItem(301), nullptr);

    // A selection tells the properties pane; activation makes the area the active one.
    m_hints.clear();
    SSelect({106});
    EXPECT_EQ(Hints(HINT_SHOW_SUBMIT_NODE), std::vector<int>{106});
    // The Work Area's view is made active first, so that the step to the Submitted Area's view is
    // a real change of the active area.
    Frame()->SetActiveView(m_pView);
    EXPECT_EQ(m_pDoc->m_nActiveArea, AREA_WORK);
    m_hints.clear();
    Frame()->SetActiveView(m_pSubmitView);
    EXPECT_EQ(m_pDoc->m_nActiveArea, AREA_SUBMITTED);
    // Nothing was selected anew here. Activation by itself must announce the node already
    // selected, or the properties pane would go on showing the other area's.
    EXPECT_EQ(Hints(HINT_SHOW_SUBMIT_NODE), std::vector<int>{106});
}

// The table fixes how a mixed selection gets its menu, and order counts. A submission with a
// folder after it gets the submissions menu, while the same two with the folder first get none. A
// file with a submission after it gets the submissions menu, and a file with a folder in either
// order gets none.
TEST_F(SubmitTreeTest, MenusPerSelectionAndTheCommandsRules)
{
    SubmittedLayout();
    // The checklist command is the whole folder menu. With the switch off the two folder rows
    // would expect no menu at all, as the next test shows.
    SetSwitch("CHECKLIST_ON", "1");
    StartSubmit();
    const struct {
        const char* name;
        std::vector<int> ids;
        int nMenu;
        std::string title;
        std::vector<int> layout;
    } cases[] = {
        {"root", {0}, 0, "", {}},
        {"project", {101}, 169, "Submit_Project", {ID_SUBMIT_DELETE, S, ID_SUBMITTED_PROJECT_PROPERTIES}},
        {"submission", {102}, 170, "Submit_Submission",
         {ID_SUBMIT_DELETE, ID_PRINT_RECEIPT, S, ID_SUBMISSION_PROPERTIES}},
        {"fixed folder", {103}, 162, "Submit_Folder", {ID_SUBMIT_CHECKLIST}},
        {"subfolder", {104}, 162, "Submit_Folder", {ID_SUBMIT_CHECKLIST}},
        {"file", {106}, 163, "Submit_Doc",
         {ID_SUBMIT_OPEN, ID_SUBMIT_OPEN_WITH, S, ID_SUBMIT_COPY, S, ID_SUBMIT_FILE_PROPERTIES}},
        {"projects", {101, 111}, 169, "Submit_MProject", {ID_SUBMIT_DELETE}},
        {"submissions", {102, 107, 110}, 170, "Submit_MSubmisson", {ID_SUBMIT_DELETE}},
        {"files", {106, 105}, 163, "Submit_MDoc", {ID_SUBMIT_COPY}},
        {"a folder before a file", {104, 106}, 0, "", {}},
        {"a file before a folder", {106, 104}, 0, "", {}},
        {"a file before a submission", {106, 102}, 170, "Submit_MSubmisson", {ID_SUBMIT_DELETE}},
        {"a folder before a submission", {103, 102}, 0, "", {}},
        {"a submission before a folder", {102, 103}, 170, "Submit_MSubmisson", {ID_SUBMIT_DELETE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CNode*> nodes;
        // Id 0 stands for the area's root, which comes from SubRoot() and not from SNode().
        for (int id : c.ids)
            nodes.push_back(id == 0 ? static_cast<CNode*>(&SubRoot()) : SNode(id));
        const CContextMenu menu = SCommands().MenuFor(nodes);
        EXPECT_EQ(menu.nResource, c.nMenu);
        EXPECT_EQ(menu.title, c.title);
        EXPECT_EQ(menu.Layout(), c.layout);
        // In every row Copy is allowed exactly when the file menu, 163, is chosen, so one file
        // among other kinds does not make a selection copyable.
        EXPECT_EQ(CSubmitTreeCommands::CanCopyNodes(nodes), c.nMenu == 163);
        // The delete rule looks at every node, while the menu does not. For 106 and 102 the
        // submissions menu with Delete is expected, yet CanDeleteNodes must say no, because 106 is
        // a file.
        const bool bDeletable = std::all_of(nodes.begin(), nodes.end(), [](CNode* p) {
            const int nType = static_cast<CSubmissionNode*>(p)->m_nNodeType;
            return nType == SUBMIT_NODE_PROJECT || nType == SUBMIT_NODE_SUBMISSION;
        });
        EXPECT_EQ(CSubmitTreeCommands::CanDeleteNodes(nodes), bDeletable);
    }
    // An empty selection needs its own check: a rule of the form "all nodes are of this kind" is
    // true for no nodes, and here the answer must be no.
    EXPECT_FALSE(CSubmitTreeCommands::CanCopyNodes({}));
    EXPECT_FALSE(CSubmitTreeCommands::CanDeleteNodes({}));

    // The states as the frame asks them, the view being the active one.
    const struct {
        int id;
        bool bPrintReceipt;
        bool bChecklist;
        bool bCopy;
        bool bDelete;
    } states[] = {
        {102, true, false, false, true},   // finished submission
        {107, false, false, false, true},  // outstanding: no receipt for it
        {110, true, false, false, true},   // correspondence
        {101, false, false, false, true},  // project
        {103, false, true, false, false},  // folder with a checklist
        {108, false, false, false, false}, // folder without one
        {106, false, false, true, false},  // file
    };
    for (const auto& s : states) {
        // Copy and Delete are each reachable by two IDs, the Edit menu's and the area's own. Both
        // have to give the same state for the same selection.
        SSelect({s.id});
        EXPECT_EQ(Enabled(ID_PRINT_RECEIPT), s.bPrintReceipt) << s.id;
        EXPECT_EQ(Enabled(ID_SUBMIT_CHECKLIST), s.bChecklist) << s.id;
        EXPECT_EQ(Enabled(ID_EDIT_COPY), s.bCopy) << s.id;
        EXPECT_EQ(Enabled(ID_SUBMIT_COPY), s.bCopy) << s.id;
        EXPECT_EQ(Enabled(ID_EDIT_DELETE), s.bDelete) << s.id;
        EXPECT_EQ(Enabled(ID_SUBMIT_DELETE), s.bDelete) << s.id;
    }
    STree()->clearSelection();
    STree()->setCurrentItem(nullptr);
    // Raised by hand so that the command states are worked out again for the emptied selection,
    // whether or not the two calls above raised it.
    emit STree()->SelectionStateChanged();
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(ID_EDIT_DELETE));

    // Right clicks show the menus made of the frame's actions.
    STree()->expandAll();
    // The opened rows must be laid out before visualItemRect() can give their place. A row that is
    // not laid out has no usable rectangle to click in.
    QCoreApplication::processEvents();
    for (int id : {101, 102, 103, 106}) {
        const QRect rect = STree()->visualItemRect(SItem(id));
        const QPoint at(rect.left() + 20, rect.center().y());
        // Sent to the viewport, since a Qt scroll area gets its mouse events there and
        // visualItemRect() counts in the viewport's coordinates.
        QMouseEvent press(QEvent::MouseButtonPress, at, STree()->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(STree()->viewport(), &press);
        // The right press itself moves the focus to the row under the mouse, so the menu belongs
        // to that row and not to the one selected before.
        EXPECT_EQ(SCommands().GetFocusedId(), id);
        QMenu* pMenu = STree()->LastMenu();
        ASSERT_NE(pMenu, nullptr);
        // The pointers are compared, not the texts. The menu must hold the frame's own action, so
        // that its enabled state and its handler are the same as elsewhere in the window.
        EXPECT_EQ(pMenu->actions().front(), Frame()->Commands().Action(id == 106 ? ID_SUBMIT_OPEN
                                                                       : id == 103 ? ID_SUBMIT_CHECKLIST
                                                                                   : ID_SUBMIT_DELETE));
        ProcessEventsUntil([&] { return pMenu->isVisible(); }, 1000);
        SaveWidgetPicture(*pMenu, "SubmitMenu" + pMenu->objectName().toStdString());
        // Closed before the next round, because an open popup takes the mouse events meant for the
        // tree.
        pMenu->close();
    }
}

// With the switch off the folder menu loses its sole command, and an empty menu is reported as
// resource 0. The file menu is asked as well to show that the switch touches nothing else.
TEST_F(SubmitTreeTest, ChecklistLeavesTheFolderMenuWhenTheSwitchIsOff)
{
    SubmittedLayout();
    SetSwitch("CHECKLIST_ON", "0");
    StartSubmit();
    EXPECT_EQ(SCommands().MenuFor({SNode(103)}).nResource, 0);
    EXPECT_EQ(SCommands().MenuFor({SNode(106)}).nResource, 163);
}

// ---- Delete -----------------------------------------------------------------------------

TEST_F(SubmitTreeTest, DeleteAsksTheQuestionOfTheSelection)
{
    SubmittedLayout();
    StartSubmit();
    // The question depends on the kind of the nodes and on whether there is one or several: 102
    // alone asks about a submission, 102 with 110 about submissions.
    const struct {
        std::vector<int> ids;
        const char* question;
    } cases[] = {
        {{102}, SUBMIT_DELETE_SUBMISSION_TEXT},
        {{102, 110}, SUBMIT_DELETE_SUBMISSIONS_TEXT},
        {{101}, SUBMIT_DELETE_PROJECT_TEXT},
        {{101, 111}, SUBMIT_DELETE_PROJECTS_TEXT},
    };
    // Taken once before the loop and compared after it, so a change made in any of the four rounds
    // would show.
    const auto before = Marks();
    for (const auto& c : cases) {
        SSelect(c.ids);
        m_prompter.Clear();
        // The answer is laid ready before the command runs, because the question is put and
        // answered inside Run().
        m_prompter.Answer(IDNO);
        EXPECT_TRUE(Run(ID_SUBMIT_DELETE));
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        EXPECT_EQ(m_prompter.Messages().front().text, c.question);
        EXPECT_EQ(m_prompter.Messages().front().type, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        // No changes nothing.
        for (int id : c.ids) {
            EXPECT_NE(SNode(id), nullptr);
            EXPECT_NE(STree()->FindItem(id), nullptr);
            // The database is checked along with the nodes and the items. A No must leave all
            // three in step.
            EXPECT_EQ(SubRows(id), 1);
        }
    }
    EXPECT_TRUE(fs::exists(Submit() / "P1/S123"));
    EXPECT_EQ(Marks(), before);
}

// Deletes first the outstanding submission, then the two projects, and checks the disk, the rows,
// the nodes, the items and the hints after it. The two delete commands are used in turn, as both
// must lead to the same deletion.
TEST_F(SubmitTreeTest, YesDeletesDiskRowsAndOnlyThatSubmissionsMarks)
{
    SubmittedLayout();
    StartSubmit();
    m_pView->GetWorkTree()->expandAll();
    SSelect({107});
    m_hints.clear();
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{SUBMIT_DELETE_SUBMISSION_TEXT});
    EXPECT_EQ(SNode(107), nullptr);
    EXPECT_EQ(STree()->FindItem(107), nullptr);
    EXPECT_FALSE(fs::exists(Submit() / "P1/S200"));
    // 108 and 109 lie below the deleted submission. Their rows must go with it, or they would
    // point to a parent that no longer exists.
    for (int id : {107, 108, 109})
        EXPECT_EQ(SubRows(id), 0) << id;
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF WHERE NODE_ID=107"), 0);
    // The outstanding submission's marks went; another submission's stayed.
    EXPECT_EQ(Marks(), (std::map<int, int>{{5, 77}}));
    // The folder must drop its link to the deleted submission, and the Work Area must hear of that
    // folder once.
    EXPECT_EQ(Folder(2)->GetCurrentSub(), 0);
    EXPECT_EQ(Hints(HINT_WORK_NODE_CHANGED), std::vector<int>{2});
    // One removal hint for the submission itself is enough. Its children 108 and 109 are not
    // announced one by one, since their items go with the parent's.
    EXPECT_EQ(Hints(HINT_SUBMIT_NODE_REMOVING), std::vector<int>{107});
    // The rest is untouched, and the project stays with its other submissions.
    EXPECT_NE(STree()->FindItem(102), nullptr);
    EXPECT_TRUE(fs::exists(Submit() / "P1/S123/Plans/a.pdf"));

    // A project: its folder, its rows; its reference row stays while the Work Area keeps P1.
    SSelect({111});
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(Run(ID_SUBMIT_DELETE));
    EXPECT_EQ(SNode(111), nullptr);
    EXPECT_EQ(STree()->FindItem(111), nullptr);
    EXPECT_FALSE(fs::exists(Submit() / "A2"));
    EXPECT_EQ(SubRows(112), 0);
    // No Work Area project holds on to A2, so its reference row and its profile folder go too. P1
    // below takes the other path.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='A2'"), 0);
    EXPECT_FALSE(fs::exists(Profiles() / "A2"));
    SSelect({101});
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(Run(ID_SUBMIT_DELETE));
    EXPECT_EQ(SNode(101), nullptr);
    // The row of P1 is kept, but its submitted side is set to 0 while the work side still names
    // node 1. Its profile stays for the same reason.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1' AND SUBMIT_NODE_ID=0 "
                    "AND WORK_NODE_ID=1"),
              1);
    EXPECT_TRUE(fs::exists(Profiles() / "P1/MasterProfile.XML"));
    EXPECT_EQ(SubRoot().m_pFirstChild, nullptr);
    // With both projects gone the root's own item is still there, just without children.
    EXPECT_EQ(STree()->FindItem(0)->childCount(), 0);
}

// A plain file is put where the holding folder belongs, so that folder cannot be created and the
// move of the data fails before anything is removed.
TEST_F(SubmitTreeTest, AFolderThatCannotGoStopsTheDeleteAndKeepsEverything)
{
    SubmittedLayout();
    StartSubmit();
    // The holding folder cannot be made: the data cannot leave its place.
    WriteFile(Temp() / "Holding", "in the way");
    SSelect({102, 110});
    m_prompter.Answer(IDYES);
    // True says that the command was carried out, not that anything was deleted. The failure shows
    // in the second message.
    ASSERT_TRUE(Run(ID_SUBMIT_DELETE));
    // One error, though two submissions were selected: the first folder that cannot be moved ends
    // the whole delete. Here that is C300, node 110.
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{SUBMIT_DELETE_SUBMISSIONS_TEXT, "E8505 - Unable to remove folder 'C300'."}));
    // Node 102 is checked as well as 110, the one named in the error. A stopped delete must not
    // leave half of the selection gone.
    for (int id : {102, 110}) {
        EXPECT_NE(SNode(id), nullptr);
        EXPECT_NE(STree()->FindItem(id), nullptr);
        EXPECT_EQ(SubRows(id), 1);
    }
    EXPECT_TRUE(fs::exists(Submit() / "P1/S123/Plans/a.pdf"));
    EXPECT_TRUE(fs::exists(Submit() / "P1/C300"));
}

// Sends a real key press to the tree. If both the tree and the frame's Delete command answered it,
// two questions would come up for one press.
TEST_F(SubmitTreeTest, OneQuestionPerPressOfTheDeleteKey)
{
    SubmittedLayout();
    StartSubmit();
    Frame()->show();
    // Keyboard handling and shortcuts depend on the active window and the focused widget, so both
    // are set before the first press.
    Frame()->activateWindow();
    SSelect({102});
    STree()->setFocus();
    QCoreApplication::processEvents();
    for (int nPress = 1; nPress <= 2; ++nPress) {
        m_prompter.Answer(IDNO);
        QTest::keyClick(STree(), Qt::Key_Delete);
        QCoreApplication::processEvents();
        // The messages are not cleared between the rounds, so there must be one after the first
        // press and two after the second. The second round also shows that the key still works
        // after a No.
        EXPECT_EQ(m_prompter.Messages().size(), static_cast<std::size_t>(nPress));
    }
    EXPECT_NE(SNode(102), nullptr);
}

// ---- Copy, drags and drops ------------------------------------------------------------

TEST_F(SubmitTreeTest, CopyAndDragWriteTheAreasBlockAndNothingDropsHere)
{
    SubmittedLayout();
    StartSubmit();
    SSelect({106});
    SItem(105);
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    // The clipboard carries two forms of the same copy: the program's own block with node ids and
    // the area, read here, and a list of file URLs for other programs, read below.
    CTreeOffer offer = ReadTreeOffer(QGuiApplication::clipboard()->mimeData());
    ASSERT_EQ(offer.kind, CTreeOffer::OWN);
    EXPECT_EQ(offer.nArea, TREE_AREA_SUBMITTED);
    EXPECT_FALSE(offer.bMove);
    ASSERT_EQ(offer.entries.size(), 1u);
    EXPECT_EQ(offer.entries.front().nNodeId, 106);
    const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.front().toLocalFile().toStdString(), (Submit() / "P1/S123/Plans/a.pdf").string());
    // The area keeps its own record of what was copied and that it was a copy, next to what lies
    // on the clipboard.
    EXPECT_EQ(SubRoot().m_clipboardNodes, std::vector<int>{106});
    EXPECT_TRUE(SubRoot().m_bClipboardCopy);

    // A copy of a selection without files: the nodes are recorded, the file list is empty.
    SSelect({104});
    // Called directly, because Copy is disabled for a folder and Run() would not get through to
    // the handler.
    SCommands().OnCopy();
    offer = ReadTreeOffer(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(offer.entries.size(), 1u);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->urls().isEmpty());
    EXPECT_EQ(SubRoot().m_clipboardNodes, std::vector<int>{104});

    // Drags: fixed folders stay behind; only they start nothing.
    SSelect({103});
    EXPECT_EQ(SCommands().StartDrag(true), nullptr);
    SSelect({106, 104});
    // The caller owns the returned data, hence the unique_ptr. The argument says whether the drag
    // may move: true gives a block with bMove set, false one without it.
    std::unique_ptr<QMimeData> pDrag(SCommands().StartDrag(true));
    ASSERT_NE(pDrag, nullptr);
    offer = ReadTreeOffer(pDrag.get());
    EXPECT_EQ(offer.nArea, TREE_AREA_SUBMITTED);
    EXPECT_TRUE(offer.bMove);
    EXPECT_EQ(offer.entries.size(), 2u);
    EXPECT_EQ(SubRoot().m_clipboardNodes.size(), 2u);
    pDrag.reset(SCommands().StartDrag(false));
    ASSERT_NE(pDrag, nullptr);
    offer = ReadTreeOffer(pDrag.get());
    EXPECT_FALSE(offer.bMove);
    EXPECT_EQ(offer.entries.size(), 2u);
    // Two entries but one URL: the file 106 has a path to offer, while the subfolder 104 travels
    // only in the program's own block.
    EXPECT_EQ(pDrag->urls().size(), 1);

    // A drop of files onto the view is refused.
    std::unique_ptr<QMimeData> pFiles(ForeignFiles({Work() / "P1/Plans/a.dwg"}));
    // Aims at a folder's row, the likeliest place for a view to take files.
    const QPoint at = STree()->visualItemRect(SItem(103)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, pFiles.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(STree()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the enter was refused, so that the refusal does not rest on the
    // first event alone. Both events use pFiles without owning it, so it has to outlive them.
    QDropEvent drop(QPointF(at), Qt::CopyAction, pFiles.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(STree()->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(fs::exists(Submit() / "P1/S123/Plans/a.dwg"));
}

// ---- Open, sheets, properties ------------------------------------------------------------

TEST_F(SubmitTreeTest, OpenOpenWithAndDoubleClickGoThroughTheOpener)
{
    SubmittedLayout();
    SetSwitch("Project_On", "0");  // no profile argument
    StartSubmit();
    std::vector<std::string> opened;
    // Takes the place of the desktop's opener: it records the path, starts nothing and reports
    // success.
    SetDesktopOpener([&](const QUrl& url) {
        opened.push_back(url.toLocalFile().toStdString());
        return true;
    });
    SSelect({106});
    EXPECT_TRUE(Run(ID_SUBMIT_OPEN));
    EXPECT_EQ(opened, std::vector<std::string>{(Submit() / "P1/S123/Plans/a.pdf").string()});
    opened.clear();
    EXPECT_TRUE(Run(ID_SUBMIT_OPEN_WITH));
    // At most one call is asked for, because Open With need not go through this opener. More than
    // one would mean the file was opened twice.
    EXPECT_LE(opened.size(), 1u);
    opened.clear();
    SSelect({103});
    // Run() gives false for a disabled command, and Open is disabled while a folder is selected.
    EXPECT_FALSE(Run(ID_SUBMIT_OPEN));
    // A double click on a file's label opens it; on a folder it does nothing.
    STree()->expandAll();
    QCoreApplication::processEvents();
    // The folder 104 is clicked before the file 105. The list afterwards holds one path, so the
    // click on the folder opened nothing.
    for (int id : {104, 105}) {
        const QRect rect = STree()->visualItemRect(SItem(id));
        const QPoint at(rect.left() + 24, rect.center().y());
        QTest::mouseDClick(STree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    EXPECT_EQ(opened, std::vector<std::string>{(Submit() / "P1/S123/Plans/Sub/c.pdf").string()});
    EXPECT_EQ(SCommands().GetFocusedId(), 105);
    // The opener refers to the local list above, so it must be taken out before that list goes out
    // of scope.
    SetDesktopOpener({});
}

TEST_F(SubmitTreeTest, SheetsAreTitledByTheNodeAndOkSavesTheFileRecord)
{
    SubmittedLayout();
    StartSubmit();
    std::vector<std::string> titles;
    int nAnswer = IDCANCEL;
    // The sheet writes straight into the node's record and returns nAnswer, which it holds by
    // reference, so the same sheet can cancel first and accept later.
    SCommands().SetFileSheet([&](CSubmissionDoc* pDoc, const QString& title) {
        titles.push_back(title.toStdString());
        pDoc->m_strRemarks = "changed in the sheet";
        return nAnswer;
    });
    SCommands().SetSubmissionSheet([&](CSubmission*, const QString& title) {
        titles.push_back(title.toStdString());
        return IDOK;
    });
    SSelect({106});
    EXPECT_TRUE(Run(ID_SUBMIT_FILE_PROPERTIES));
    // After Cancel the row in the database has not changed, even though the sheet already altered
    // the record in memory. Saving hangs on the answer.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITFILE WHERE NODE_ID=106 AND REMARKS='changed in the sheet'"), 0);
    nAnswer = IDOK;
    EXPECT_TRUE(Run(ID_SUBMIT_FILE_PROPERTIES));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITFILE WHERE NODE_ID=106 AND REMARKS='changed in the sheet'"), 1);
    SSelect({110});
    EXPECT_TRUE(Run(ID_SUBMISSION_PROPERTIES));
    // File titles end in "Property " and submission titles in "Properties ", each with a trailing
    // blank that belongs to the expected text.
    EXPECT_EQ(titles, (std::vector<std::string>{"a.pdf Property ", "a.pdf Property ", "C300 Properties "}));
    // Without a sheet the command does nothing.
    SCommands().SetSubmissionSheet({});
    // The command still counts as run with no sheet set. That nothing was shown is seen from the
    // list of titles, which stays at three.
    EXPECT_TRUE(Run(ID_SUBMISSION_PROPERTIES));
    EXPECT_EQ(titles.size(), 3u);
}

// Checks which program is started for which kind of project and with which arguments: P1 goes to
// Project and A2 to Sidemoor, both with VIEW_PROJ, the profile's path and the owner argument.
TEST_F(SubmitTreeTest, ProjectPropertiesStartTheRegistrationProgramToView)
{
    SubmittedLayout();
    // The rows name Project.exe and Sidemoor.exe, while the scripts below are written without the
    // extension. The launch therefore has to find the program by its name without .exe.
    Exec("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES "
         "(1, 'Project.exe', 'standin', 'A'), (2, 'Sidemoor.exe', 'standin', 'A')");
    const fs::path standIn = m_folder.Path() / "standin";
    // Appends its own name, each argument on a line of its own and a closing "--" to args.log
    // beside it. A missing, extra or split argument changes the log.
    const std::string program = "#!/bin/sh\n"
                                "{ basename \"$0\"; for a in \"$@\"; do echo \"$a\"; done; echo --; } >> \"$(dirname "
                                "\"$0\")/args.log\"\n";
    for (const char* name : {"Project", "Sidemoor"}) {
        WriteFile(standIn / name, program);
        // The execute right is needed, or the system would refuse to start the script.
        fs::permissions(standIn / name, fs::perms::owner_all);
    }
    StartSubmit();
    SSelect({101});
    EXPECT_TRUE(Run(ID_SUBMITTED_PROJECT_PROPERTIES));
    SSelect({111});
    EXPECT_TRUE(Run(ID_SUBMITTED_PROJECT_PROPERTIES));
    const std::string owner = OwnerArgument(*Frame());
    // The log is read right after the commands, which works only if each command waits until its
    // program has ended.
    EXPECT_EQ(ReadFile(standIn / "args.log"), "Project\nVIEW_PROJ\n" + (Profiles() / "P1/MasterProfile.XML").string() +
                                                  "\n" + owner + "\n--\nSidemoor\nVIEW_PROJ\n" +
                                                  (Profiles() / "A2/MasterProfile.XML").string() + "\n" + owner +
                                                  "\n--\n");
    EXPECT_TRUE(m_prompter.Texts().empty());

    // No profile: E8536; no program: E8801.
    fs::remove(Profiles() / "A2/MasterProfile.XML");
    // Node 111 is still selected, so the missing profile of A2 is met first. P1 still has its
    // profile, so the second run gets as far as the missing program.
    EXPECT_TRUE(Run(ID_SUBMITTED_PROJECT_PROPERTIES));
    fs::remove(standIn / "Project");
    SSelect({101});
    EXPECT_TRUE(Run(ID_SUBMITTED_PROJECT_PROPERTIES));
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{SUBMIT_E8536_TEXT, "E8801 - Failed to launch Project.exe!"}));
}

// The staged program itself comes up to view each kind of project and ends;
// the profile and the rows stay as they were.
TEST_F(SubmitTreeTest, ProjectPropertiesShowTheStagedProgramToView)
{
    using registration_program::CRegistrationProgram;
    SubmittedLayout();
    registration_program::AddDemoCodes(m_folder.Database());
    for (const char* ref : {"P1", "A2"})
        WriteFile(Profiles() / ref / "MasterProfile.XML", ReadFile(registration_program::DemoProfile()));
    StartSubmit();
    // Viewing must neither add nor remove a project, so the number of reference rows is compared
    // at the end.
    const long long nRows = Count("SELECT count(*) FROM ZU_ProjectRef");
    struct Case {
        int nId;
        const char* program;
        const char* ref;
    };
    for (const Case& c : {Case{101, "Project", "P1"}, Case{111, "Sidemoor", "A2"}}) {
        SCOPED_TRACE(c.program);
        const fs::path profile = Profiles() / c.ref / "MasterProfile.XML";
        const std::string before = ReadFile(profile);
        // Set up before the command, so that the program closes by itself once shown. Otherwise
        // the command would wait for someone to close it.
        CRegistrationProgram program(CRegistrationProgram::QUIT_WHEN_SHOWN);
        SSelect({c.nId});
        EXPECT_TRUE(Run(ID_SUBMITTED_PROJECT_PROPERTIES));
        const std::string log = program.Log(c.program);
        EXPECT_EQ(program.Starts(c.program), 1) << log;
        EXPECT_EQ(program.Ends(c.program), 1) << log;
        // The line is matched up to its line end, so a further argument after the owner would make
        // the search fail.
        EXPECT_NE(log.find(": Command Line: VIEW_PROJ " + profile.string() + " " +
                           OwnerArgument(*Frame()) + "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(": Closed as Cancel once shown (VARNEL_QUIT_WHEN_SHOWN).\r\n"), std::string::npos) << log;
        EXPECT_EQ(ReadFile(profile), before);
        EXPECT_TRUE(m_prompter.Texts().empty());
        // The main window must take input again once the program has ended.
        EXPECT_TRUE(Frame()->isEnabled());
    }
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef"), nRows);
    EXPECT_EQ(Count("SELECT SUBMIT_NODE_ID FROM ZU_ProjectRef WHERE PROJECT_REF='A2'"), 111);
}

// ---- Print Receipt and Checklist -------------------------------------------------------

TEST_F(SubmitTreeTest, PrintReceiptHandsOverTheSubmissionsValues)
{
    SubmittedLayout();
    StartSubmit();
    std::vector<CReceiptData> receipts;
    // Collects the values in place of printing, so the test sees exactly what would be handed to
    // the printer.
    SCommands().SetReceiptPrinter([&](const CReceiptData& data) { receipts.push_back(data); });
    for (int id : {102, 110, 112, 107}) {
        SSelect({id});
        // The result is not looked at, because the command is disabled for 107. The number of
        // receipts below tells the same.
        Run(ID_PRINT_RECEIPT);
    }
    ASSERT_EQ(receipts.size(), 3u);  // not for the outstanding one
    const struct {
        const char* project;
        const char* number;
        // S400, node 112, expects an empty type text, so a submission of neither named type still
        // gets its receipt.
        const char* type;
    } expected[] = {{"P1", "S123", "Submission"}, {"P1", "C300", "Correspondance"}, {"A2", "S400", ""}};
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        EXPECT_TRUE(receipts[i].bProjectOn);
        EXPECT_EQ(receipts[i].strProjectRef, expected[i].project);
        EXPECT_EQ(receipts[i].strSubmissionNo, expected[i].number);
        EXPECT_EQ(receipts[i].strSubmissionDate, "07-Mar-2004 14:05:09");
        EXPECT_EQ(receipts[i].strSubmittedBy, "alice");
        EXPECT_EQ(receipts[i].strTypeText, expected[i].type);
    }
}

// Print Receipt from the submission's menu, the preview closed with its Close
// button: the Submitted Area's tree has the keys again at once, and the
// toolbar says what the routing says, the Submitted Area's commands while it
// is the active area, the Work Area's once the Work Area is clicked.
TEST_F(SubmitTreeTest, ClosingTheReceiptGivesTheTreeItsKeysAndTheToolbarFollows)
{
    SubmittedLayout();
    StartSubmit();
    Frame()->resize(900, 640);
    // The focus and key checks further down mean something only if this window is really the
    // active one.
    ASSERT_TRUE(ShowActive(*Frame()));
    STree()->expandAll();
    QCoreApplication::processEvents();
    const QRect rect = STree()->visualItemRect(SItem(102));
    hands::Click(STree()->viewport(), QPoint(rect.left() + 20, rect.center().y()), Qt::RightButton);
    QMenu* pMenu = STree()->LastMenu();
    ASSERT_NE(pMenu, nullptr);
    // A menu lays out its actions when it is shown, so the place of Print Receipt is asked for
    // after that.
    ASSERT_TRUE(hands::WaitFor([pMenu] { return pMenu->isVisible(); }));
    hands::Click(pMenu, pMenu->actionGeometry(Frame()->Commands().Action(ID_PRINT_RECEIPT)).center());
    CPrintFrame* pPrint = Frame()->GetPrintFrame();
    ASSERT_NE(pPrint, nullptr);
    // Visible is not enough: the preview must also be active, or its closing would not hand the
    // activation back to the main window.
    ASSERT_TRUE(hands::WaitFor([pPrint] { return pPrint->isVisible() && QApplication::activeWindow() == pPrint; }));
    auto* pPreviewBar = pPrint->findChild<QToolBar*>("PreviewBar");
    ASSERT_NE(pPreviewBar, nullptr);
    hands::Click(pPreviewBar->widgetForAction(pPrint->Action(CPrintFrame::ID_PREVIEW_CLOSE)));
    ASSERT_TRUE(hands::WaitFor([this] { return QApplication::activeWindow() == Frame(); }));

    EXPECT_EQ(QApplication::focusWidget(), STree());
    // The key goes to whichever widget has the focus. The tree is fully expanded, so one step down
    // from submission 102 reaches its folder 103, which shows that the tree got the key.
    hands::Key(Qt::Key_Down);
    EXPECT_EQ(STree()->FocusedId(), 103);
    QToolBar* pBar = Frame()->GetProjectToolBar();
    QWidget* pAdd = pBar->widgetForAction(Frame()->Commands().Action(ID_ADD_EXISTING_PROJECT));
    ASSERT_NE(pAdd, nullptr);
    // Adding an existing project is a Work Area command, so its button stays disabled while the
    // Submitted Area is the active one.
    EXPECT_FALSE(pAdd->isEnabled());
    const QRect work = Tree()->visualItemRect(Item(1));
    hands::Click(Tree()->viewport(), QPoint(work.left() + 20, work.center().y()));
    // Waited for, because the toolbar may follow the change of area only after further events.
    EXPECT_TRUE(hands::WaitFor([pAdd] { return pAdd->isEnabled(); }));
}

TEST_F(SubmitTreeTest, ChecklistCopiesTheFoldersFileAndShowsIt)
{
    SubmittedLayout();
    SetSwitch("CHECKLIST_ON", "1");
    StartSubmit();
    const fs::path source = Submit() / "P1/S123/Plans/ZU_Checklist.XML";
    const fs::path target = m_folder.DataRoot() / "XML/ZU_SubmChklst.XML";
    // A known older text in the target makes both outcomes visible: replaced after success, still
    // there after a failure.
    WriteFile(target, "old copy");
    std::string shownFolder;
    // Shows the dialog for real and reads the folder field while it is open, since the dialog may
    // be gone once the command returns.
    m_runner.Then([&](QDialog& dlg) {
        dlg.show();
        ProcessEventsUntil([&dlg] { return dlg.isVisible(); });
        if (auto* pEdit = dlg.findChild<QLineEdit*>("1306"))
            shownFolder = pEdit->text().toStdString();
        return 2;
    });
    SSelect({103});
    ASSERT_TRUE(Run(ID_SUBMIT_CHECKLIST));
    EXPECT_EQ(m_runner.Dialogs(), std::vector<std::string>{"304"});
    EXPECT_EQ(shownFolder, "P1/S123/Plans");
    EXPECT_EQ(ReadFile(target), ReadFile(source));
    EXPECT_TRUE(m_prompter.Texts().empty());

    // A copy that fails: E8674, the old copy whole.
    WriteFile(target, "old copy");
    // Makes the copy report failure. The hook is taken out again right after the command, so that
    // the later cases fail because of the source and not because of the hook.
    SetCopyFaultHook([](const std::string&, const std::string&) { return false; });
    ASSERT_TRUE(Run(ID_SUBMIT_CHECKLIST));
    SetCopyFaultHook({});
    EXPECT_EQ(ReadFile(target), "old copy");
    // A link in place of the file, and no file at all: E8673.
    const fs::path elsewhere = m_folder.Path() / "secret.xml";
    WriteFile(elsewhere, "<secret/>");
    fs::remove(source);
    // The link leads to a file that exists and can be read, so a check that merely follows it
    // would find nothing amiss. The command has to notice the link itself.
    fs::create_symlink(elsewhere, source);
    ASSERT_TRUE(Run(ID_SUBMIT_CHECKLIST));
    fs::remove(source);
    ASSERT_TRUE(Run(ID_SUBMIT_CHECKLIST));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{SUBMIT_E8674_TEXT, SUBMIT_E8673_TEXT, SUBMIT_E8673_TEXT}));
    EXPECT_EQ(ReadFile(target), "old copy");
    // Still the one dialog from the successful run: none of the three failures may show a
    // checklist.
    EXPECT_EQ(m_runner.Dialogs().size(), 1u);
}

}  // namespace
