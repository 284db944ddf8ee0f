// The Recipient commands of the Work Area in the running program: the shared
// states the dialog shows, the clicks and answers, the files of each file's
// group, the outstanding files refused, and a failed row write undone.
#include "WorkAssignSupport.h"

namespace {

using Strings = std::vector<std::string>;

TEST_F(WorkAssignTest, RecipientShowsSharedStatesAndAppliesAnswers)
{
    AssignLayout();
    Assign(4, "R1");
    Assign(4, "R2");
    Assign(8, "r2");
    Start();
    Select({4, 8});
    m_runner.Then([&](QDialog& dlg) {
        auto& recipients = static_cast<CSetRecipientsDlg&>(dlg);
        QListWidget* pList = recipients.List();
        EXPECT_EQ(dlg.windowTitle(), "Set Recipients");
        EXPECT_EQ(Names(pList), (Strings{"Building Authority", "Fire Safety Office", "Planning Department"}));
        // Some, all (ids without regard to case), none.
        EXPECT_EQ(States(pList), (std::vector<int>{Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}));
        SaveWidgetPicture(dlg, "dialog-151-set-recipients");
        ClickRow(pList, 0);  // some -> all: add
        ClickRow(pList, 1);  // all -> none: remove
        pList->setCurrentRow(2);
        QTest::keyClick(pList, Qt::Key_Space);  // none -> all: add
        QTest::keyClick(pList, Qt::Key_Space);  // all -> none: unchanged
        EXPECT_EQ(States(pList), (std::vector<int>{Qt::Checked, Qt::Unchecked, Qt::Unchecked}));
        return Click(dlg, "1");
    });
    ASSERT_TRUE(Run(ID_SET_FILE_RECIPIENT));
    EXPECT_EQ(m_runner.Dialogs(), Strings{"151"});
    EXPECT_EQ(Recipients(4), Strings{"R1"});
    EXPECT_EQ(Recipients(8), Strings{"R1"});
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAssignTest, RecipientLeftAsItStartedChangesNothing)
{
    AssignLayout();
    Assign(4, "R1");
    Start();
    struct Case {
        const char* name;
        int nClicks;    // on the first row (some)
        bool bOK;
    };
    const Case cases[] = {
        {"cycled back to some", 3, true},
        {"not touched", 0, true},
        {"cancelled after changes", 1, false},
    };
    for (const Case& c : cases) {
        Select({4, 8});
        m_runner.Then([&](QDialog& dlg) {
            auto* pList = static_cast<CSetRecipientsDlg&>(dlg).List();
            for (int i = 0; i < c.nClicks; ++i)
                ClickRow(pList, 0);
            return Click(dlg, c.bOK ? "1" : "2");
        });
        ASSERT_TRUE(Run(ID_SET_FILE_RECIPIENT)) << c.name;
        EXPECT_EQ(Recipients(4), Strings{"R1"}) << c.name;
        EXPECT_TRUE(Recipients(8).empty()) << c.name;
    }
}

TEST_F(WorkAssignTest, FolderRecipientReachesEveryFileBelowAndEachGroup)
{
    AssignLayout();
    // b.dwg's group holds a.dwg, outside the chosen folder.
    Group(5, {5, 4});
    Start();
    Select({3, 7});
    m_runner.Then([&](QDialog& dlg) {
        auto* pList = static_cast<CSetRecipientsDlg&>(dlg).List();
        EXPECT_EQ(States(pList), (std::vector<int>{0, 0, 0}));
        ClickRow(pList, 2);
        return Click(dlg, "1");
    });
    ASSERT_TRUE(Run(ID_SET_FOLDER_RECIPIENT));
    for (int nId : {4, 5, 10})
        EXPECT_EQ(Recipients(nId), Strings{"R3"}) << nId;
    for (int nId : {8, 9})
        EXPECT_TRUE(Recipients(nId).empty()) << nId;

    // A folder without files shows every recipient as none.
    Select({6});
    m_runner.Then([&](QDialog& dlg) {
        EXPECT_EQ(States(static_cast<CSetRecipientsDlg&>(dlg).List()), (std::vector<int>{0, 0, 0}));
        return Click(dlg, "1");
    });
    ASSERT_TRUE(Run(ID_SET_FOLDER_RECIPIENT));
    EXPECT_EQ(m_runner.Dialogs(), (Strings{"151", "151"}));
}

TEST_F(WorkAssignTest, RecipientRefusesOutstandingFilesAndTheirPartners)
{
    AssignLayout();
    Group(5, {8, 10});
    MarkOutstanding(5);
    MarkOutstanding(10);
    Start();
    struct Case {
        const char* name;
        std::vector<int> selection;
        int nCommand;
    };
    const Case cases[] = {
        {"an outstanding file among free ones", {4, 5}, ID_SET_FILE_RECIPIENT},
        {"a free file whose partner is outstanding", {8}, ID_SET_FILE_RECIPIENT},
        {"a folder holding an outstanding file", {3}, ID_SET_FOLDER_RECIPIENT},
    };
    for (const Case& c : cases) {
        m_prompter.Clear();
        Select(c.selection);
        ASSERT_TRUE(Run(c.nCommand)) << c.name;
        EXPECT_EQ(m_prompter.Texts(), Strings{WORK_E8514_TEXT}) << c.name;
    }
    EXPECT_TRUE(m_runner.Dialogs().empty());
    // The two blanks stand as the message always had them.
    EXPECT_NE(std::string(WORK_E8514_TEXT).find("selected  at least"), std::string::npos);
}

TEST_F(WorkAssignTest, RecipientWriteFailingLeavesEveryRowAsBefore)
{
    AssignLayout();
    Assign(4, "R2");
    Assign(8, "R2");
    Group(5, {8, 9});
    Start();
    const auto run = [&] {
        Select({4, 8});
        m_runner.Then([&](QDialog& dlg) {
            auto* pList = static_cast<CSetRecipientsDlg&>(dlg).List();
            ClickRow(pList, 0);  // add R1
            ClickRow(pList, 1);  // remove R2
            return Click(dlg, "1");
        });
        ASSERT_TRUE(Run(ID_SET_FILE_RECIPIENT));
    };
    const std::string before = Snapshot();
    // A dry run on a copy of the state tells which writes the command makes.
    const std::vector<std::string> writes = WritesOf(run);
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(Recipients(9), Strings{"R1"});
    // Back to the start, then each write fails once.
    Exec("DELETE FROM ZU_RecipientAssign");
    Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (4,'R2',0), (8,'R2',0)");
    ASSERT_EQ(Snapshot(), before);
    for (std::size_t n = 0; n < writes.size(); ++n) {
        m_prompter.Clear();
        FailWrite(n, run);
        EXPECT_EQ(Snapshot(), before) << writes[n];
        EXPECT_TRUE(m_prompter.Saw("E8075")) << writes[n];
    }
}

}  // namespace
