// The work file's Properties in the running program: the sheet's caption
// and pages, the remarks saved after OK, and the Dependency page's group:
// join, leave, dissolve, other groups hidden, outstanding files, the tab
// never opened, the merged recipients and no free group id.
#include "WorkAssignSupport.h"
#include "properties/DependencyGroupEdit.h"
#include "properties/FilePropertyPages.h"
#include "properties/PropertySheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using Strings = std::vector<std::string>;

class WorkFilePropertiesTest : public WorkAssignTest {
protected:
    // Groups: 1 holds a.dwg (4) and c.dwg (8); 2 holds d.dwg (9) and e.dwg (10).
    void DependLayout()
    {
        // The files must exist before they are put into groups. The switch gives the sheet its
        // second page, Dependency; without it there is one.
        AssignLayout();
        SetSwitch("File_Dependency_On", "1");
        Group(1, {4, 8});
        Group(2, {9, 10});
    }
    static std::vector<std::string> Rows(QTreeWidget* pList)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < pList->topLevelItemCount(); ++i)
            rows.push_back(pList->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    // Controls are found by their numeric id, which is their object name.
    static QTreeWidget* List(QDialog& dlg, const char* pszId) { return dlg.findChild<QTreeWidget*>(pszId); }
    // Shows the Dependency tab and selects the rows of those texts in the list.
    static void Choose(QDialog& dlg, const char* pszList, const Strings& texts)
    {
        // The tab has to be shown first, because a page that was never shown takes no part in OK.
        // An empty list of texts therefore just opens the page and clears the selection. Texts
        // without a matching row are passed over silently.
        dlg.findChild<QTabWidget*>("12320")->setCurrentIndex(1);
        QTreeWidget* pList = List(dlg, pszList);
        pList->clearSelection();
        for (int i = 0; i < pList->topLevelItemCount(); ++i)
            if (std::find(texts.begin(), texts.end(), pList->topLevelItem(i)->text(0).toStdString()) != texts.end())
                pList->topLevelItem(i)->setSelected(true);
    }
    // Opens Properties on the file and lets `step` work the sheet.
    void OpenProperties(int nNodeId, std::function<int(QDialog&)> step)
    {
        Select({nNodeId});
        // The step is queued before the command runs, since the sheet is worked while Run() is
        // still busy. What the step returns becomes the result of the dialog.
        m_runner.Then(std::move(step));
        ASSERT_TRUE(Run(ID_FILE_PROPERTIES));
    }
};

TEST_F(WorkFilePropertiesTest, SheetShowsTheFileAndSavesItsRemarks)
{
    AssignLayout();
    // R2 is given before R1 on purpose: the sheet has to list them in this order and not sorted by
    // id or name.
    Assign(4, "R2");
    Assign(4, "R1");
    Exec("UPDATE ZU_WORKFILE SET REMARKS='first', ORG_FILENAME='plan.dwt', UPTODATE=0 WHERE NODE_ID=4");
    Start();
    OpenProperties(4, [&](QDialog& dlg) {
        auto& sheet = static_cast<CPropertySheet&>(dlg);
        EXPECT_EQ(dlg.windowTitle(), "a.dwg Properties ");
        // Without file dependencies the sheet has one page.
        EXPECT_EQ(sheet.PageCount(), 1);
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1082")->text(), "a.dwg");
        EXPECT_EQ(dlg.findChild<QPlainTextEdit*>("1085")->toPlainText().toStdString(), (Work() / "P1/Plans/a.dwg").string());
        // In the order they were given.
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1189")->text(), "Fire Safety Office; Building Authority");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1188")->text(), "plan.dwt");
        EXPECT_TRUE(dlg.findChild<QLabel*>("1198")->isVisible());
        auto* pComments = dlg.findChild<QPlainTextEdit*>("1086");
        EXPECT_FALSE(pComments->isReadOnly());
        pComments->setFocus();
        // With everything selected, the first key typed replaces the old remark.
        pComments->selectAll();
        QTest::keyClicks(pComments, "line one");
        // Return has to start a new line in the remarks and not press the default button; the
        // sheet must still be open afterwards.
        QTest::keyClick(pComments, Qt::Key_Return);
        QTest::keyClicks(pComments, "line two");
        EXPECT_FALSE(dlg.isHidden());
        SaveWidgetPicture(dlg, "sheet-work-file-general");
        return Click(dlg, "1");
    });
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND REMARKS=?", {"line one\nline two"}), 1);
    // The remark is checked in the table and in the node, since both must follow the sheet.
    EXPECT_EQ(static_cast<CProjectDoc*>(Node(4))->m_strRemarks, "line one\nline two");

    // Cancel keeps the remarks; without Recipient_On the recipients are hidden.
    SetSwitch("Recipient_On", "0");
    OpenProperties(4, [&](QDialog& dlg) {
        EXPECT_FALSE(dlg.findChild<QLineEdit*>("1189")->isVisible());
        EXPECT_FALSE(dlg.findChild<QLabel*>("1288")->isVisible());
        // The text is changed and then the sheet is cancelled, so the stored remark must remain
        // the one from the first visit.
        dlg.findChild<QPlainTextEdit*>("1086")->setPlainText("thrown away");
        return Click(dlg, "2");
    });
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND REMARKS=?", {"line one\nline two"}), 1);
}

// The file name, the template file name and the location are only shown:
// each box says so by its look (the dialog's face, not an input field's
// white), and keys typed into it change nothing; the remarks stay an input
// field.
TEST_F(WorkFilePropertiesTest, NamesAreShownReadOnly)
{
    AssignLayout();
    Exec("UPDATE ZU_WORKFILE SET ORG_FILENAME='plan.dwt' WHERE NODE_ID=4");
    Start();
    OpenProperties(4, [&](QDialog& dlg) {
        // The colour comes from a fresh input field and not from a constant, so the comparison
        // follows the style in use.
        const QColor white = QLineEdit().palette().color(QPalette::Active, QPalette::Base);
        // The names are single-line fields and the location is a multi-line one, and the two
        // classes have no common way to read their text.
        const auto textOf = [](QWidget* pField) {
            if (auto* pLine = qobject_cast<QLineEdit*>(pField))
                return pLine->text();
            return static_cast<QPlainTextEdit*>(pField)->toPlainText();
        };
        for (const char* pszId : {"1082", "1188", "1085"}) {
            SCOPED_TRACE(pszId);
            auto* pField = dlg.findChild<QWidget*>(pszId);
            // An ASSERT cannot be used in this lambda, because it returns without a value and the
            // lambda must return an int. The failure is recorded and the next field is tried.
            if (pField == nullptr) {
                ADD_FAILURE() << "no field";
                continue;
            }
            EXPECT_TRUE(pField->isVisible());
            const QString shown = textOf(pField);
            EXPECT_FALSE(shown.isEmpty());
            // Both field classes offer this as a Qt property, so no cast is needed.
            EXPECT_TRUE(pField->property("readOnly").toBool());
            const QPalette& look = pField->palette();
            EXPECT_EQ(look.color(QPalette::Active, QPalette::Base), look.color(QPalette::Active, QPalette::Button));
            EXPECT_NE(look.color(QPalette::Active, QPalette::Base), white);
            // A multi-line field receives its mouse events through the viewport, so the click has
            // to go there.
            QWidget* pTarget = qobject_cast<QPlainTextEdit*>(pField) != nullptr
                                   ? static_cast<QPlainTextEdit*>(pField)->viewport()
                                   : pField;
            QTest::mouseClick(pTarget, Qt::LeftButton, {}, pTarget->rect().center());
            // Covers typing at the end, deleting backwards and deleting forwards from the start,
            // so each way of changing the text is tried.
            QTest::keyClick(pField, Qt::Key_End);
            QTest::keyClicks(pField, "new");
            QTest::keyClick(pField, Qt::Key_Backspace);
            QTest::keyClick(pField, Qt::Key_Home);
            QTest::keyClick(pField, Qt::Key_Delete);
            EXPECT_EQ(textOf(pField), shown);
        }
        auto* pComments = dlg.findChild<QPlainTextEdit*>("1086");
        EXPECT_FALSE(pComments->isReadOnly());
        EXPECT_EQ(pComments->palette().color(QPalette::Active, QPalette::Base), white);
        SaveWidgetPicture(dlg, "sheet-work-file-read-only");
        // The sheet is closed with OK, not Cancel, so that an edit which slipped through would be
        // stored and seen by the checks below.
        return Click(dlg, "1");
    });
    EXPECT_EQ(Node(4)->m_strName, "a.dwg");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND FILENAME='a.dwg' AND ORG_FILENAME='plan.dwt'"),
              1);
}

TEST_F(WorkFilePropertiesTest, OutstandingFileIsShownButNotChanged)
{
    DependLayout();
    Exec("UPDATE ZU_WORKFILE SET REMARKS='kept' WHERE NODE_ID=4");
    MarkOutstanding(4);
    Start();
    // Taken after the start, so changes made while the program comes up do not count as a
    // difference.
    const std::string before = Snapshot();
    OpenProperties(4, [&](QDialog& dlg) {
        auto* pComments = dlg.findChild<QPlainTextEdit*>("1086");
        EXPECT_TRUE(pComments->isReadOnly());
        EXPECT_EQ(pComments->palette().color(QPalette::Active, QPalette::Base),
                  pComments->palette().color(QPalette::Active, QPalette::Button));
        // c.dwg is the partner of a.dwg in group 1. Even with a row selected in the list, both the
        // join and the leave button have to stay disabled.
        Choose(dlg, "1168", {"c.dwg"});
        EXPECT_FALSE(dlg.findChild<QPushButton*>("1153")->isEnabled());
        EXPECT_FALSE(dlg.findChild<QPushButton*>("1147")->isEnabled());
        return Click(dlg, "1");
    });
    // OK was pressed, yet the tables must be exactly as before.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WorkFilePropertiesTest, DependencyListsHideOtherGroups)
{
    DependLayout();
    AddFile(11, 3, "f.dwg", "P1/Plans/Sub/f.dwg");
    MarkOutstanding(5);
    Start();
    struct Case {
        // The left list holds the partners in the file's own group, the right one the files that
        // could join. Members of another group appear in neither: node 4 does not see d.dwg or
        // e.dwg.
        int nNodeId;
        Strings left;
        Strings right;
    };
    const Case cases[] = {
        // A member: its partner left, the free files right (not an outstanding one).
        {4, {"c.dwg"}, {"Sub/f.dwg"}},
        {9, {"Other/e.dwg"}, {"Sub/f.dwg"}},
        // A file of no group: every file of no group right.
        {11, {}, {"Sub/b.dwg"}},
        // An outstanding file of no group: nothing to join.
        {5, {}, {}},
    };
    for (const Case& c : cases) {
        OpenProperties(c.nNodeId, [&](QDialog& dlg) {
            EXPECT_EQ(static_cast<CPropertySheet&>(dlg).PageCount(), 2);
            // Nothing is selected; the call opens the page so that its lists can be read.
            Choose(dlg, "1168", {});
            // The path is P1/Plans for node 11 as well, although that file lies in Sub; the rows
            // are named relative to it.
            EXPECT_EQ(dlg.findChild<QLineEdit*>("1166")->text(), "P1/Plans") << c.nNodeId;
            EXPECT_EQ(Rows(List(dlg, "1168")), c.left) << c.nNodeId;
            EXPECT_EQ(Rows(List(dlg, "1167")), c.right) << c.nNodeId;
            return Click(dlg, "2");
        });
    }
}

TEST_F(WorkFilePropertiesTest, JoiningMergesRecipientsLeavingDoesNot)
{
    DependLayout();
    AddFile(11, 3, "f.dwg", "P1/Plans/Sub/f.dwg");
    Assign(4, "R1");
    Assign(8, "R2");
    Assign(11, "R3");
    // The lower-case r1 must count as the R1 already given to a.dwg: four assignments lead to
    // three names in the dialog below.
    Assign(11, "r1");
    Start();
    OpenProperties(4, [&](QDialog& dlg) {
        Choose(dlg, "1167", {"Sub/f.dwg"});
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1152")->text(), "a.dwg");
        // The button moves the row between the lists. The tables stay as they are until OK, which
        // is why DependId(11) is still 0 while the recipients are asked.
        QTest::mouseClick(dlg.findChild<QPushButton*>("1153"), Qt::LeftButton);
        EXPECT_EQ(Rows(List(dlg, "1168")), (Strings{"c.dwg", "Sub/f.dwg"}));
        EXPECT_EQ(Rows(List(dlg, "1167")), Strings{"Sub/b.dwg"});
        // The offscreen screen is small: adjustSize would stop at two thirds of it.
        dlg.resize(dlg.sizeHint());
        SaveWidgetPicture(dlg, "sheet-work-file-dependency");
        // The shared recipients are asked before anything is stored.
        m_runner.Then([&](QDialog& recipients) {
            // This step is queued from inside the sheet's own step, because the second dialog
            // opens while OK on the sheet is being handled.
            auto* pList = static_cast<CSetFileRecipientDlg&>(recipients).List();
            EXPECT_EQ(recipients.windowTitle(), "Set File Recipient");
            EXPECT_EQ(Names(pList), (Strings{"Building Authority", "Fire Safety Office", "Planning Department"}));
            EXPECT_EQ(States(pList), (std::vector<int>{Qt::Checked, Qt::Checked, Qt::Checked}));
            // There is no Cancel button, so the merged recipients must be settled here.
            EXPECT_EQ(recipients.findChild<QPushButton*>("2"), nullptr);
            EXPECT_EQ(DependId(11), 0);
            // One click clears the third row, Planning Department. Two clicks on the second row
            // take its mark away and set it again, so R1 and R2 remain.
            ClickRow(pList, 2);
            ClickRow(pList, 1);
            ClickRow(pList, 1);
            SaveWidgetPicture(recipients, "dialog-229-set-file-recipient");
            return Click(recipients, "1");
        });
        return Click(dlg, "1");
    });
    EXPECT_EQ(m_runner.Dialogs(), (Strings{"WorkFilePropertySheet", "229"}));
    // The choice applies to the whole group, not just to the two files joined: c.dwg had R2 and
    // gains R1, while f.dwg loses R3.
    for (int nId : {4, 8, 11}) {
        EXPECT_EQ(DependId(nId), 1) << nId;
        EXPECT_EQ(Recipients(nId), (Strings{"R1", "R2"})) << nId;
    }
    EXPECT_EQ(DependId(9), 2);

    // c.dwg leaves: nobody's recipients change, nothing is asked.
    OpenProperties(4, [&](QDialog& dlg) {
        Choose(dlg, "1168", {"c.dwg"});
        QTest::mouseClick(dlg.findChild<QPushButton*>("1147"), Qt::LeftButton);
        EXPECT_EQ(Rows(List(dlg, "1167")), (Strings{"Sub/b.dwg", "c.dwg"}));
        return Click(dlg, "1");
    });
    EXPECT_EQ(DependId(8), 0);
    EXPECT_EQ(DependId(4), 1);
    EXPECT_EQ(DependId(11), 1);
    // Leaving the group does not bring back the recipients the file had before it joined.
    EXPECT_EQ(Recipients(8), (Strings{"R1", "R2"}));

    // The last partner leaves: the group is gone for both.
    OpenProperties(11, [&](QDialog& dlg) {
        // The sheet is opened on f.dwg and a.dwg is taken out. That would leave a group of one, so
        // f.dwg loses its group id too.
        Choose(dlg, "1168", {"a.dwg"});
        QTest::mouseClick(dlg.findChild<QPushButton*>("1147"), Qt::LeftButton);
        return Click(dlg, "1");
    });
    EXPECT_EQ(DependId(4), 0);
    EXPECT_EQ(DependId(11), 0);
    EXPECT_EQ(static_cast<CProjectDoc*>(Node(4))->m_nDependId, 0);
    // Three property sheets and one recipient dialog: neither of the two departures asked
    // anything.
    EXPECT_EQ(m_runner.Dialogs().size(), 4u);
}

TEST_F(WorkFilePropertiesTest, NewGroupTakesTheFirstFreeIdOrNone)
{
    DependLayout();
    AddFile(11, 3, "f.dwg", "P1/Plans/Sub/f.dwg");
    Start();
    // The same join is run twice, once with no id free and once after ids were released, so the
    // stock of ids is the one thing that differs.
    const auto join = [&] {
        OpenProperties(5, [&](QDialog& dlg) {
            Choose(dlg, "1167", {"Sub/f.dwg"});
            QTest::mouseClick(dlg.findChild<QPushButton*>("1153"), Qt::LeftButton);
            return Click(dlg, "1");
        });
    };
    // Every id taken: nothing changes.
    Exec("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i+1 FROM n WHERE i<8000) "
         "INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) SELECT i, 100000+i, 0 FROM n");
    // Groups 1 and 2 exist and the statement above fills 3 to 8000, which leaves no id. The
    // snapshot comes after the fill, so those rows belong to the expected state.
    const std::string before = Snapshot();
    join();
    EXPECT_EQ(m_prompter.Texts(), Strings{DEPEND_NO_FREE_ID_TEXT});
    EXPECT_EQ(Snapshot(), before);
    // The node in memory must not keep an id that was never stored.
    EXPECT_EQ(static_cast<CProjectDoc*>(Node(5))->m_nDependId, 0);

    // With ids free again the first one is taken; without recipients nothing is asked.
    Exec("DELETE FROM ZU_FileDepend WHERE NODE_ID>100000");
    // Ids 1 and 2 are still in use by the layout, so the first free one is 3.
    join();
    EXPECT_EQ(DependId(5), 3);
    EXPECT_EQ(DependId(11), 3);
    EXPECT_EQ(m_runner.Dialogs(), (Strings{"WorkFilePropertySheet", "WorkFilePropertySheet"}));
}

TEST_F(WorkFilePropertiesTest, TabNeverOpenedChangesNoGroup)
{
    DependLayout();
    Start();
    const std::string before = Snapshot();
    OpenProperties(4, [&](QDialog& dlg) {
        // The Dependency page is never shown: it takes no part in OK.
        auto* pPage = static_cast<CPropertySheet&>(dlg).Page(1);
        // The page object exists even when its tab was never opened; WasShown() tells the two
        // situations apart.
        EXPECT_FALSE(pPage->WasShown());
        return Click(dlg, "1");
    });
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WorkFilePropertiesTest, MergeRefusedThroughAnOutstandingPartner)
{
    DependLayout();
    AddFile(11, 3, "f.dwg", "P1/Plans/Sub/f.dwg");
    // The file that joins brings a recipient its new partners lack, so the merge would also change
    // c.dwg, which is outstanding. The file the sheet is opened on is not outstanding itself.
    Assign(11, "R1");
    MarkOutstanding(8);
    Start();
    const std::string before = Snapshot();
    OpenProperties(4, [&](QDialog& dlg) {
        Choose(dlg, "1167", {"Sub/f.dwg"});
        QTest::mouseClick(dlg.findChild<QPushButton*>("1153"), Qt::LeftButton);
        return Click(dlg, "1");
    });
    EXPECT_EQ(m_prompter.Texts(), Strings{WORK_E8514_TEXT});
    EXPECT_EQ(Snapshot(), before);
    // The refusal comes before the recipient dialog, so nothing is asked that could not be stored.
    EXPECT_EQ(m_runner.Dialogs(), Strings{"WorkFilePropertySheet"});
}

TEST_F(WorkFilePropertiesTest, GroupWriteFailingLeavesEveryRowAsBefore)
{
    DependLayout();
    AddFile(11, 3, "f.dwg", "P1/Plans/Sub/f.dwg");
    Assign(4, "R1");
    Assign(11, "R3");
    Start();
    // One OK carries a join and a departure together, so the failures below hit both group and
    // recipient writes.
    const auto run = [&] {
        OpenProperties(4, [&](QDialog& dlg) {
            Choose(dlg, "1167", {"Sub/f.dwg"});
            QTest::mouseClick(dlg.findChild<QPushButton*>("1153"), Qt::LeftButton);
            Choose(dlg, "1168", {"c.dwg"});
            QTest::mouseClick(dlg.findChild<QPushButton*>("1147"), Qt::LeftButton);
            m_runner.Then([&](QDialog& recipients) { return Click(recipients, "1"); });
            return Click(dlg, "1");
        });
    };
    const std::string before = Snapshot();
    // Collects the group ids held by the nodes, to be compared next to the tables. At the start
    // this gives 1 for nodes 4 and 8 and 0 for node 11.
    const auto depend = [&] {
        std::string text;
        for (int nId : {4, 8, 11})
            text += std::to_string(static_cast<CProjectDoc*>(Node(nId))->m_nDependId) + " ";
        return text;
    };
    const std::string memory = depend();
    // This pass succeeds and lists the writes it made, as the two group ids checked below show.
    // Its changes have to be taken back before the failing runs begin.
    const std::vector<std::string> writes = WritesOf(run);
    // Without a lower bound an empty list would skip the loop below and the test would pass
    // without trying anything.
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(DependId(11), 1);
    EXPECT_EQ(DependId(8), 0);
    // Back to the start.
    Exec("DELETE FROM ZU_FileDepend WHERE NODE_ID IN (8, 11)");
    Exec("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (1, 8, 0)");
    Exec("DELETE FROM ZU_RecipientAssign");
    Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (4, 'R1', 0), (11, 'R3', 0)");
    // Exec changes the tables but not the nodes, so their ids are put back by hand. Node 4 kept
    // group 1 throughout and needs nothing.
    static_cast<CProjectDoc*>(Node(8))->m_nDependId = 1;
    static_cast<CProjectDoc*>(Node(11))->m_nDependId = 0;
    // If the restored state differed from the first one, no comparison in the loop would mean
    // anything, so the test stops here.
    ASSERT_EQ(Snapshot(), before);
    // Each round fails a different write of the same run. A round that leaves the tables as before
    // is also what gives the next one its starting point.
    for (std::size_t n = 0; n < writes.size(); ++n) {
        m_prompter.Clear();
        FailWrite(n, run);
        EXPECT_EQ(Snapshot(), before) << writes[n];
        EXPECT_EQ(depend(), memory) << writes[n];
        // The user must be told of the failure, whichever write it was.
        EXPECT_FALSE(m_prompter.Messages().empty()) << writes[n];
    }
}

}  // namespace
