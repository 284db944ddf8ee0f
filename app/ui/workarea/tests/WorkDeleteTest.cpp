// Delete and Undelete in the Work Area of the running program, and Add Files.
#include "WorkEditingSupport.h"
#include "workarea/AddFilesController.h"
#include "workarea/IncomingFiles.h"
#include "workarea/WorkDeleteController.h"

#include <QFileDialog>
#include <QAction>

namespace {

// Four questions come from one layout because each round is answered No, so nothing is deleted and
// the next round finds the same nodes. The wording depends on one project, several projects, or
// files and folders below a project, and on the Shift flag.
TEST_F(WorkEditingTest, DeleteAsksByWhatIsSelected)
{
    StandardLayout();
    AddProject(20, "P2");
    Start();
    struct Case {
        std::vector<int> ids;
        bool bShift;
        const char* question;
    };
    const Case cases[] = {
        {{1}, false, WORK_DELETE_PROJECT_TEXT},
        {{1, 20}, false, WORK_DELETE_PROJECTS_TEXT},
        {{3, 4}, false, WORK_DELETE_TEXT},
        {{3, 4}, true, WORK_DELETE_PERMANENT_TEXT},
    };
    for (const Case& c : cases) {
        // Clearing first leaves Texts() with the question of this round alone, which the
        // one-element comparison below depends on.
        m_prompter.Clear();
        m_prompter.Answer(IDNO);
        Select(c.ids);
        ASSERT_TRUE(Enabled(ID_EDIT_DELETE));
        std::vector<CNode*> nodes;
        for (int id : c.ids)
            nodes.push_back(Node(id));
        // The controller is called directly, since the Shift state is an argument here. Cases
        // three and four pass the same ids, 3 and 4, and differ only in that flag.
        Editing().Delete().DeleteSelection(nodes, c.bShift);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.question});
        EXPECT_EQ(m_prompter.Messages().front().type, MB_YESNO | MB_ICONQUESTION);
    }
    EXPECT_NE(Node(1), nullptr);
    EXPECT_NE(Node(4), nullptr);
    // The root cannot be deleted.
    Select({0});
    EXPECT_FALSE(Enabled(ID_EDIT_DELETE));
}

// The steps build on one another: delete 3, refuse to delete 4, undelete 3, then delete 4 and 5 in
// turn. Moving one of them changes what the later checks find in Temp.
TEST_F(WorkEditingTest, PlainDeleteCanBeUndoneUntilTheNextIsConfirmed)
{
    StandardLayout();
    Start();
    // Folder Sub with its file goes, kept for undelete.
    m_prompter.Answer(IDYES);
    Select({3});
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    EXPECT_EQ(Node(3), nullptr);
    // The kept file is named after its node id, not its file name: b.dwg is node 5 and waits as
    // 5.del.
    EXPECT_TRUE(fs::exists(Temp() / "5.del"));
    // Two rows are marked, folder 3 and its file 5. They stay in the table so that Undelete can
    // find them.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), 2);
    // The next delete answered No keeps it.
    m_prompter.Answer(IDNO);
    Select({4});
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    EXPECT_NE(Node(4), nullptr);
    EXPECT_TRUE(Enabled(ID_UNDELETE));
    // Undelete brings the folder back before its file.
    ASSERT_TRUE(Run(ID_UNDELETE));
    // These two stop the test on null because the next check dereferences Node(5).
    ASSERT_NE(Node(3), nullptr);
    ASSERT_NE(Node(5), nullptr);
    EXPECT_EQ(Node(5)->m_pParent, Node(3));
    EXPECT_EQ(ReadFile(Work() / "P1/Plans/Sub/b.dwg"), "B");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), 0);
    EXPECT_FALSE(Enabled(ID_UNDELETE));
    // Start() emptied the prompter, so the two texts are the questions of the two deletes;
    // Undelete itself asked nothing.
    EXPECT_TRUE(m_prompter.Texts().size() == 2u);
    // Two deletions in a row: only the second can be undone.
    m_prompter.Answer(IDYES);
    Select({4});
    Run(ID_EDIT_DELETE);
    m_prompter.Answer(IDYES);
    Select({5});
    Run(ID_EDIT_DELETE);
    // Confirming the delete of node 5 removes 4.del, so the Undelete that follows can bring back
    // node 5 but not node 4.
    EXPECT_FALSE(fs::exists(Temp() / "4.del"));
    Run(ID_UNDELETE);
    EXPECT_EQ(Node(4), nullptr);
    EXPECT_NE(Node(5), nullptr);
}

TEST_F(WorkEditingTest, ShiftDeleteAndProjectsGoForGood)
{
    StandardLayout();
    AddProject(20, "P2");
    AddProject(30, "P3");
    // A SUBMIT_NODE_ID other than 0 is what sets P3 apart from P2 here; it is written before the
    // start, together with the profile folders of both.
    Exec("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=9 WHERE PROJECT_REF='P3'");
    // Both projects get a profile on disk, so the checks at the end can tell a removed folder from
    // one that was never there.
    for (const char* ref : {"P2", "P3"})
        WriteFile(m_folder.DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML", "<x/>");
    Start();
    // Shift+Delete is Delete's key, not Cut's; with Shift it deletes for good.
    const QList<QKeySequence> deleteKeys = Frame()->Commands().Action(ID_EDIT_DELETE)->shortcuts();
    EXPECT_TRUE(deleteKeys.contains(QKeySequence("Shift+Del")));
    EXPECT_FALSE(Frame()->Commands().Action(ID_EDIT_CUT)->shortcuts().contains(QKeySequence("Shift+Del")));
    Select({4});
    m_prompter.Answer(IDYES);
    // Run() takes just a command id and no key state, so the Shift key is simulated through the
    // query. It is reset right after the command, because the project deletion further down has to
    // run without it.
    Editing().SetShiftQuery([] { return true; });
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    Editing().SetShiftQuery({});
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_DELETE_PERMANENT_TEXT});
    EXPECT_EQ(Node(4), nullptr);
    EXPECT_FALSE(fs::exists(Temp() / "4.del"));
    // The count has no DELETED condition: the row must be gone, whereas a plain delete leaves it
    // marked.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=4"), 0);
    // The two counters show that the one run went to Delete and that Cut was not triggered with
    // it.
    EXPECT_EQ(Frame()->Commands().RunCount(ID_EDIT_CUT), 0);
    EXPECT_EQ(Frame()->Commands().RunCount(ID_EDIT_DELETE), 1);

    // A project only in the Work Area loses its reference and profile; one
    // with submissions keeps both.
    m_prompter.Answer(IDYES);
    Select({20, 30});
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    EXPECT_EQ(Node(20), nullptr);
    EXPECT_EQ(Node(30), nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P2'"), 0);
    EXPECT_FALSE(fs::exists(m_folder.DataRoot() / "ProjectProfile/P2"));
    // AddProject stored 30 as the work node of P3; after the deletion it reads 0, while the
    // profile stays on disk.
    EXPECT_EQ(Count("SELECT WORK_NODE_ID FROM ZU_ProjectRef WHERE PROJECT_REF='P3'"), 0);
    EXPECT_TRUE(fs::exists(m_folder.DataRoot() / "ProjectProfile/P3/MasterProfile.XML"));
    EXPECT_FALSE(fs::exists(Work() / "P2"));
    // Neither the permanent delete nor the project delete leaves anything behind for Undelete.
    EXPECT_FALSE(Enabled(ID_UNDELETE));
}

// The same file is tried in two ways: selected itself, where the command is disabled, and through
// its folder, where the command runs and the file stops it.
TEST_F(WorkEditingTest, FilesOfAnOutstandingSubmissionStayPut)
{
    StandardLayout();
    // The last argument goes into CURRENT_SUB; a value other than 0 makes the file part of an
    // outstanding submission.
    AddFile(8, 3, "sent.pdf", "P1/Plans/Sub/sent.pdf", "S", 4);
    Start();
    Select({8});
    EXPECT_FALSE(Enabled(ID_EDIT_DELETE));
    // Its folder can be chosen, but the deletion stops at the file.
    m_prompter.Answer(IDYES);
    Select({3});
    // Run() is expected to return true although the deletion stops, so the outcome has to be read
    // from the message and the nodes.
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    EXPECT_TRUE(m_prompter.Saw("E8522 - sent.pdf is readonly, unable to carry out any operation on it."));
    EXPECT_NE(Node(8), nullptr);
    EXPECT_NE(Node(3), nullptr);
}

// The Delete command on a folder of six files stops at the first file that
// stays: one message, the files before it gone, the folder with the rest.
TEST_F(WorkEditingTest, DeleteStopsAtTheFirstFileThatStays)
{
    // Both cases run in one program, so nFolder must differ between them: folder 2 owns files 21
    // to 26 and folder 3 owns 31 to 36. Files before nFirstKept are deleted: with 2, f1 goes and
    // f2 to f6 stay; with 3, f1 and f2 go and f3 to f6 stay.
    struct Case {
        const char* name;
        int nFolder;              // its files are nFolder * 10 + 1 to + 6
        std::vector<int> frozen;  // of files 1 to 6
        int nMissing;             // 0: none
        int nFirstKept;
    };
    const Case cases[] = {
        {"three of six in an outstanding submission", 2, {2, 4, 6}, 0, 2},
        {"a missing file kept by No", 3, {}, 3, 3},
    };
    AddProject(1, "P1");
    for (const Case& c : cases) {
        const std::string folder = "Folder" + std::to_string(c.nFolder);
        AddFolder(c.nFolder, 1, folder, true, "P1/" + folder);
        for (int i = 1; i <= 6; ++i) {
            const bool bFrozen = std::find(c.frozen.begin(), c.frozen.end(), i) != c.frozen.end();
            const std::string name = "f" + std::to_string(i) + ".pdf";
            AddFile(c.nFolder * 10 + i, c.nFolder, name, "P1/" + folder + "/" + name, "F", bFrozen ? 4 : 0);
        }
        // The disk file is removed after AddFile has written it, which leaves a node and its rows
        // without a file.
        if (c.nMissing != 0)
            fs::remove(Work() / ("P1/" + folder + "/f" + std::to_string(c.nMissing) + ".pdf"));
    }
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "Folder" + std::to_string(c.nFolder);
        Select({c.nFolder});
        ASSERT_TRUE(Enabled(ID_EDIT_DELETE));
        m_prompter.Clear();
        m_prompter.Answer(IDYES);
        // The second answer is meant for the question about the missing file; No keeps that file
        // and ends the run.
        m_prompter.Answer(IDNO);
        ASSERT_TRUE(Run(ID_EDIT_DELETE));
        // The names f3.pdf and f2.pdf are written out for the two present cases; a case that stops
        // at another file needs its own text here.
        const std::string stop = c.nMissing != 0
                                     ? "E8127 - Unable to locate Physical file:\n" +
                                           (Work() / "P1" / folder / "f3.pdf").string() +
                                           "\nDelete file from work area anyway?(File cannot be undeleted)"
                                     : "E8522 - f2.pdf is readonly, unable to carry out any operation on it.";
        // Exactly two texts are expected: files 4 and 6 are frozen as well, but the run ends at
        // file 2 and does not report them.
        EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{WORK_DELETE_TEXT, stop}));
        ASSERT_NE(Node(c.nFolder), nullptr);
        std::vector<std::string> kept;
        for (int i = c.nFirstKept; i <= 6; ++i)
            kept.push_back("f" + std::to_string(i) + ".pdf");
        EXPECT_EQ(Children(c.nFolder), kept);
        EXPECT_EQ(Item(c.nFolder)->childCount(), static_cast<int>(kept.size()));
        // With a missing file the folder has a node that no disk file matches, so the comparison
        // with the disk applies to the first case alone.
        if (c.nMissing == 0)
            ExpectInStep(c.nFolder);
        // The count covers the whole table, not one folder. The second case gives 2, not 3,
        // because confirming its delete drops the row kept from the first case.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), c.nFirstKept - 1);
    }
}

TEST_F(WorkEditingTest, AddFilesByTheDialog)
{
    StandardLayout();
    AddFile(8, 7, "sent.pdf", "P1/Plans/Other/sent.pdf", "S", 4);
    Start();
    const fs::path outside = m_folder.Path() / "picked";
    WriteFile(outside / "one.pdf", "1");
    WriteFile(outside / "two.pdf", "2");
    WriteFile(outside / "x.ab", "x");
    WriteFile(outside / "sent.pdf", "new");
    WriteFile(outside / "a.dwg", "new A");
    // The initial folder is static and outlives a test, so it is emptied here; the dialog then has
    // to start in the home directory.
    CAddFilesController::SetInitialFolder(std::string());
    Select({7});
    ASSERT_TRUE(Enabled(ID_ADD_FILES));
    std::string strStart;
    m_runner.Then([&](QDialog& dlg) {
        auto& files = static_cast<QFileDialog&>(dlg);
        EXPECT_EQ(files.windowTitle(), "Add files (Maximum 40 files)");
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFiles);
        strStart = files.directory().absolutePath().toStdString();
        SaveWidgetPicture(dlg, "AddFiles");
        files.setDirectory(QString::fromStdString(outside.string()));
        // Several files are chosen by one string with each name in quotes.
        files.selectFile("\"one.pdf\" \"two.pdf\"");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Run(ID_ADD_FILES));
    EXPECT_EQ(strStart, QDir::homePath().toStdString());
    // The new files follow the existing sent.pdf in the order they were picked.
    EXPECT_EQ(Children(7), (std::vector<std::string>{"sent.pdf", "one.pdf", "two.pdf"}));
    EXPECT_EQ(CAddFilesController::InitialFolder(), outside.string());
    ExpectInStep(7);

    // Each message ends the run: a short extension, a file of an outstanding
    // submission, an overwrite that fails (a folder stands at the file's name).
    struct Case {
        std::vector<std::string> names;
        std::string message;
    };
    // A directory takes the place of a.dwg on disk while node 4 stays, so overwriting the file
    // must fail.
    fs::remove(Work() / "P1/Plans/a.dwg");
    fs::create_directories(Work() / "P1/Plans/a.dwg");
    const Case cases[] = {
        {{"x.ab", "one.pdf"},
         "E8530 - Unable to add file 'x.ab', file names with special characters such as "
         "\\/,:;'><?~!@#$%^&*+=|\" are not allowed in Varnel."},
        {{"sent.pdf", "one.pdf"}, "E8515 - sent.pdf is readonly, unable to add files."},
    };
    for (const Case& c : cases) {
        m_prompter.Clear();
        std::vector<std::string> paths;
        for (const std::string& name : c.names)
            paths.push_back((outside / name).string());
        // The paths are handed over directly, without the file dialog. The refused name stands
        // first, so one message and an unchanged list mean the run ended there.
        Editing().AddFiles().AddFiles(Folder(7), paths);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Children(7), (std::vector<std::string>{"sent.pdf", "one.pdf", "two.pdf"}));
    }
    m_prompter.Clear();
    m_runner.Then([](QDialog&) { return int(QDialog::Accepted); });
    Editing().AddFiles().AddFiles(Folder(2), {(outside / "a.dwg").string(), (outside / "one.pdf").string()});
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_E8516_TEXT});
    // one.pdf was second in the list and is absent, which shows that the failed overwrite ended
    // the run.
    EXPECT_EQ(Children(2), (std::vector<std::string>{"Other", "Sub", "a.dwg"}));

    // The next dialog opens where the last one chose.
    m_runner.Then([&](QDialog& dlg) {
        strStart = static_cast<QFileDialog&>(dlg).directory().absolutePath().toStdString();
        return int(QDialog::Rejected);
    });
    Select({7});
    Run(ID_ADD_FILES);
    EXPECT_EQ(strStart, outside.string());
}

// The limit is 10240 characters. One name of 10217 gives 20 + 1 + 10217 + 1 + 1 = 10240 and fits;
// one more character does not. Forty-one names of 10 need 21 + 41 * 11 + 1 = 473 and fit too, so
// this check looks at size and not at the 40 files of the caption.
TEST_F(WorkEditingTest, TheSelectionMustFitTheOldBuffer)
{
    struct Case {
        std::size_t nNames;
        std::size_t nLength;
        bool bFits;
    };
    // The folder (20 characters) and each name with its end, and the end of the list.
    const Case cases[] = {
        {41, 10, true},
        {1, 10240 - 20 - 3, true},
        {1, 10240 - 20 - 2, false},
        {200, 60, false},
    };
    const std::string folder(20, 'f');
    for (const Case& c : cases) {
        const std::vector<std::string> names(c.nNames, std::string(c.nLength, 'n'));
        EXPECT_EQ(CAddFilesController::SelectionFits(folder, names), c.bFits) << c.nNames << " " << c.nLength;
    }
}

}  // namespace
