// The merge of project data into a form: the merged form against a golden
// file, a second merge, the member lists, and every failure leaving the form
// as it was.

#include "FormsTestSupport.h"

#include "Database.h"
#include "Golden.h"
#include "StringUtil.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Runs the merge against a small code table and a private copy of the profile, which tests may
// edit or delete.
class Merge : public CFormsTest {
protected:
    void SetUp() override
    {
        CFormsTest::SetUp();
        // The codes of the profile fixture, and the role groups of the form.
        Execute("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES ('R001', 'Main Road', 'A')");
        Execute("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES ('R002', 'North Road', 'A')");
        const char* codes[][3] = {{"CATEGORY_CODE", "CAT01", "Industrial"},
                                  {"CLASSIFIED_CODE", "CLS02", "Addition and Alteration"},
                                  {"LAND_OWNERSHIP_CODE", "LO1", "Private"},
                                  {"MEMBER_ROLE_CODE", "QP", "Qualified Person"},
                                  {"MEMBER_ROLE_CODE", "OWNER", "Owner"}};
        for (const auto& c : codes)
            Execute("INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, 'A')",
                    {c[0], c[1], c[2]});
        // The base case is one role for each group; tests add further roles to a group to change
        // who appears in its lists.
        AddRoleGroup("QP", "QP");
        AddRoleGroup("PCO", "PCO");
        m_profile = (m_tmp / "MasterProfile.XML").string();
        WriteFile(m_profile, ReadFile(ProfileFixture()));
        // Set explicitly so that the copy can be rewritten by the tests whatever the umask or the
        // mode of the fixture.
        fs::permissions(m_profile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }

    void AddRoleGroup(const std::string& group, const std::string& role)
    {
        Execute("INSERT INTO UD_Form_Role_Group (Group_Code, Role_Code) VALUES (?, ?)", {group, role});
    }

    // Runs one merge and returns its code. The path goes through a writable buffer because the
    // wrapper takes one. Callers that do not look at the message leave error out, and a local
    // buffer takes its place.
    int Run(const std::string& path, char* error = nullptr)
    {
        char buffer[FORMARIS_MERGE_PATH_SIZE] = {};
        // Copies at most one character less than the buffer holds, so the zero from its
        // initialisation always ends the text. A path that had to be cut would fail the comparison
        // below.
        std::strncpy(buffer, path.c_str(), sizeof buffer - 1);
        char text[FORMARIS_MERGE_ERROR_SIZE] = "stale";
        const int result = DezaRezaWrapper(buffer, m_profile.c_str(), error != nullptr ? error : text);
        EXPECT_STREQ(buffer, path.c_str());
        return result;
    }

    // Loads the file anew for every read, so the tests see what the merge saved and not what it
    // left in memory. This also replaces the module's one form, so do not call it while another
    // wrapper object is in use.
    std::string Literal(const std::string& path, const std::string& reference)
    {
        CZefFormManage form;
        EXPECT_EQ(form.LoadForm(path.c_str(), 0), 0);
        std::string text(FORMARIS_TEXT_SIZE, '\0');
        form.GetOptionNodeLiteral(reference.c_str(), text.data());
        // Goes through c_str to end the result at the first zero. The string itself has the full
        // length of the buffer and would never equal a short expected text.
        return text.c_str();
    }

    // An option without a formula and one that does not exist both come back as an empty text,
    // since the result code is dropped.
    std::string Formula(const std::string& path, const std::string& reference)
    {
        CZefFormManage form;
        EXPECT_EQ(form.LoadForm(path.c_str(), 0), 0);
        std::string text(FORMARIS_TEXT_SIZE, '\0');
        form.GetOptionNodeFomula(reference.c_str(), text.data());
        return text.c_str();
    }

    // The cells of the form's member lists: identifier and value, in form order.
    std::vector<std::string> Cells(const std::string& path)
    {
        CZefFormManage form;
        EXPECT_EQ(form.LoadForm(path.c_str(), 0), 0);
        classNameAndDescArray nodes;
        form.GetItemNodeFromSidPrefix(const_cast<char*>("CELL1"), nodes);
        std::vector<std::string> cells;
        char value[FORMARIS_TEXT_SIZE];
        for (int i = 0; i < nodes.GetSize(); ++i) {
            // The prefix search also returns options, and it covers all pages; only cells of page
            // 2 make up the member lists.
            if (nodes[i].itemType != "cell" || nodes[i].itemRef.rfind("PAGE2.", 0) != 0)
                continue;
            form.GetOptionNodeLiteral((nodes[i].itemRef + ".value").c_str(), value);
            // Drops the six characters of "PAGE2.", so that PAGE2.CELL1001 with the value Lee Mei
            // Ling becomes "CELL1001 Lee Mei Ling".
            cells.push_back(nodes[i].itemRef.substr(6) + " " + value);
        }
        return cells;
    }

    CTempDir m_tmp;
    std::string m_profile;
};

} // namespace

TEST_F(Merge, MergedFormMatchesTheGoldenFile)
{
    const std::string path = AddWorkFileFrom("Application.xfd", "Application.xfd");
    // Starts with a text so that the empty message expected below proves that success clears the
    // buffer.
    char error[FORMARIS_MERGE_ERROR_SIZE] = "stale";
    EXPECT_EQ(Run(path, error), 0);
    EXPECT_STREQ(error, "");
    EXPECT_TRUE(m_prompter.Messages().empty());  // a form never merged asks nothing
    EXPECT_EQ(OpenedForms(), std::vector<std::string>{path});
    EXPECT_TRUE(MatchesGolden(ReadFile(path), GoldenFile("Application-merged.xfd")));
    // An independent parser confirms that the saved form is well-formed; the comparison with the
    // golden file would not notice if both were broken in the same way.
    EXPECT_EQ(RunCommand({"xmllint", "--noout", path}), 0);
}

TEST_F(Merge, SecondMergeAsksRebuildsTheListsAndKeepsTheChoice)
{
    const std::string path = AddWorkFileFrom("Application.xfd", "Application.xfd");
    ASSERT_EQ(Run(path), 0);
    // The higher number comes first: members are numbered in the order they are added, but each
    // new cell goes in front of the earlier ones.
    EXPECT_EQ(Cells(path), (std::vector<std::string>{"CELL1001 Lee Mei Ling", "CELL1000 Tan Ah Kow"}));
    // The user picks the second member of the list.
    {
        // The block ends this wrapper object before the next merge, since all objects share the
        // module's one form.
        CZefFormManage form;
        ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
        // The popup's value is the identifier of a cell, not a name. That is why a merge that
        // rebuilds the cells has to carry the choice over.
        ASSERT_EQ(form.SetOptionNodeLiteral("PAGE2.Member_Member_Name_QP10.value", "CELL1001"), 0);
        ASSERT_EQ(form.SaveForm(), 0);
    }
    const std::string chosen = ReadFile(path);

    // No: the form stays as it is and is opened.
    m_prompter.Answer(IDNO);
    EXPECT_EQ(Run(path), 0);
    // One message after two merges: the first had nothing to ask, so this one comes from the
    // second.
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text, "Do you want to update project information?");
    EXPECT_EQ(m_prompter.Messages()[0].caption, "Zefa DezaReza");
    EXPECT_EQ(m_prompter.Messages()[0].type, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(ReadFile(path), chosen);
    EXPECT_EQ(OpenedForms().size(), 2u);

    // Yes: the cells are built anew from 1000 and the choice follows its member.
    m_prompter.Answer(IDYES);
    EXPECT_EQ(Run(path), 0);
    EXPECT_EQ(Cells(path), (std::vector<std::string>{"CELL1001 Lee Mei Ling", "CELL1000 Tan Ah Kow"}));
    EXPECT_EQ(Literal(path, "PAGE2.Member_Member_Name_QP10.value"), "CELL1001");
    // The arrow goes from the popup to the chosen cell and reads an option there, which shows that
    // CELL1001 is still the same person and not merely the same number.
    EXPECT_EQ(Literal(path, "PAGE2.Member_Member_Name_QP10.value->ic_passport_no"), "E7654321");
    // One formula, replaced rather than added again.
    const std::string merged = ReadFile(path);
    // The first and the last find agree when the tag occurs once. They would also agree if it did
    // not occur at all, so its presence is checked separately, in PopulateContentFormulas.
    EXPECT_EQ(merged.find("<PopulateContent"), merged.rfind("<PopulateContent"));
    // A third merge after a second gives the same form.
    const std::string second = ReadFile(path);
    m_prompter.Answer(IDYES);
    EXPECT_EQ(Run(path), 0);
    // Holds only if the old cells are removed and the numbers start again from 1000; going on from
    // 1002 would change the file with each merge.
    EXPECT_EQ(ReadFile(path), second);
}

TEST_F(Merge, PopulatedFlagZeroMergesWithoutAQuestion)
{
    std::string text = ReadFile(FormFixture("Application.xfd"));
    // Puts a flag of 0 and a mail menu that is switched on into the form, so that the merge finds
    // both and has to change them where they stand.
    text = ReplaceOnce(text, "<vfd_date>01/02/2026</vfd_date>",
                       "<vfd_date>01/02/2026</vfd_date><populatedflag>0</populatedflag>"
                       "<ufv_settings><menu><mail>on</mail></menu></ufv_settings>");
    const std::string path = AddWorkFile("Zero.xfd", text);
    EXPECT_EQ(Run(path), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
    // A flag of 0 counts like a missing one: no question is asked. Merging turns it into 1, the
    // state in which the next merge would ask.
    EXPECT_EQ(Literal(path, "global.global.populatedflag"), "1");
    // The mail menu that was there is switched off; nothing is added twice.
    EXPECT_EQ(Literal(path, "global.global.ufv_settings[menu][mail]"), "off");
    const std::string merged = ReadFile(path);
    EXPECT_EQ(merged.find("<ufv_settings>"), merged.rfind("<ufv_settings>"));
    EXPECT_EQ(merged.find("<populatedflag>"), merged.rfind("<populatedflag>"));
}

TEST_F(Merge, ProjectTypeOneMergesNoCoordinator)
{
    std::string profile = ReadFile(m_profile);
    WriteFile(m_profile, ReplaceOnce(profile, "<project_type_code>0</project_type_code>",
                                     "<project_type_code>1</project_type_code>"));
    // The coordinator's role is also in the QP group, so a coordinator in the data would show up
    // in the list of cells as well as in the fields of its own.
    AddRoleGroup("QP", "PCO");
    const std::string path = AddWorkFileFrom("Application.xfd", "Application.xfd");
    ASSERT_EQ(Run(path), 0);
    EXPECT_EQ(Literal(path, "PAGE2.Member_Member_Name_PCO10.value"), "");
    // Only the two QP members, with no empty third entry. This differs from a profile whose
    // coordinator flag is N, where the list does get an empty cell.
    EXPECT_EQ(Cells(path), (std::vector<std::string>{"CELL1001 Lee Mei Ling", "CELL1000 Tan Ah Kow"}));
}

TEST_F(Merge, RoleGroupsCodesAndMembers)
{
    // A lower-case role group is looked up in upper case and writes the fields named so.
    std::string text = ReadFile(FormFixture("Application.xfd"));
    // Offers telephone fields in both spellings beside a name field in lower case, to show which
    // spelling the merge writes to.
    text = ReplaceOnce(text, "<field sid=\"Project_Site_Description10\">",
                       "<field sid=\"Member_Member_Name_qp20\"><value/></field>"
                       "<field sid=\"Member_Tel_No_QP20\"><value/></field>"
                       "<field sid=\"Member_Tel_No_qp20\"><value/></field>"
                       "<field sid=\"MemberRole_Professional_No_QP20\"><value/></field>"
                       "<field sid=\"Project_Site_Description10\">");
    // Both role groups hold an empty code too, which adds nothing: no member,
    // no empty entries in the list.
    AddRoleGroup("PCO", "");
    AddRoleGroup("QP", "");
    const std::string path = AddWorkFile("Groups.xfd", text);
    ASSERT_EQ(Run(path), 0);
    // The name field ends in qp20, but the number lands in the field spelled QP20 and the one
    // spelled qp20 stays empty.
    EXPECT_EQ(Literal(path, "PAGE2.Member_Tel_No_QP20.value"), "61234567");
    EXPECT_EQ(Literal(path, "PAGE2.Member_Tel_No_qp20.value"), "");
    EXPECT_EQ(Literal(path, "PAGE2.MemberRole_Professional_No_QP20.value"), "PE-1001");
    EXPECT_EQ(Literal(path, "PAGE2.Member_Member_Name_PCO10.value"), "Lee Mei Ling");
    // One entry for each role the member holds, the number followed by the role in brackets and
    // joined by commas. A role without a number still gets its entry, as (OWNER) shows. ZZ appears
    // although the code table of this test has no such code.
    EXPECT_EQ(Literal(path, "PAGE2.MemberRole_Professional_No_PCO10.value"), "(OWNER),X-9(ZZ),PE-2002(QP)");
    EXPECT_EQ(Literal(path, "PAGE2.MemberRole_Member_Role_Code_Desc_PCO10.value"), "Project Coordinator");
    EXPECT_EQ(Literal(path, "PAGE2.Member_Address_PCO10.value"), "8 North Road\r\nPLAZA MALL");
    EXPECT_EQ(Literal(path, "PAGE1.Project_Title10.value"), "Extension of Warehouse at Main Road");
    // Begins with Project_Title like the field above but keeps its text.
    EXPECT_EQ(Literal(path, "PAGE1.Project_Title20.value"), "Title");
    EXPECT_EQ(Cells(path), (std::vector<std::string>{"CELL1001 Lee Mei Ling", "CELL1000 Tan Ah Kow"}));
}

TEST_F(Merge, ProfileWithoutCoordinatorMergesAnEmptyOne)
{
    WriteFile(m_profile, ReplaceOnce(ReadFile(m_profile), "<project_coordinator_flag>Y</project_coordinator_flag>",
                                     "<project_coordinator_flag>N</project_coordinator_flag>"));
    // Makes the coordinator part of the QP popup's list, so that the effect of the flag can be
    // seen in the cells too.
    AddRoleGroup("QP", "PCO");
    const std::string path = AddWorkFileFrom("Application.xfd", "Application.xfd");
    ASSERT_EQ(Run(path), 0);
    EXPECT_EQ(Literal(path, "PAGE2.Member_Member_Name_PCO10.value"), "");
    // The description of the role is filled in even though there is no person for it; the name and
    // the number stay empty.
    EXPECT_EQ(Literal(path, "PAGE2.MemberRole_Member_Role_Code_Desc_PCO10.value"), "Project Coordinator");
    EXPECT_EQ(Literal(path, "PAGE2.MemberRole_Professional_No_PCO10.value"), "");
    // The list gets one entry with empty texts for the coordinator.
    // The group's codes come in the table's order (PCO before QP), each new cell
    // right after the spacer.
    EXPECT_EQ(Cells(path), (std::vector<std::string>{"CELL1002 Lee Mei Ling", "CELL1001 Tan Ah Kow", "CELL1000  "}));
    EXPECT_EQ(Literal(path, "PAGE2.CELL1000.label"), "(Project Coordinator)");
}

TEST_F(Merge, CellNumbersTakenByTheFormArePassedOver)
{
    std::string text = ReadFile(FormFixture("Application.xfd"));
    // The form's own cell takes the first number the merge would use and stands right behind the
    // spacer, where new cells are inserted.
    text = ReplaceOnce(text, "<spacer sid=\"vfd_spacer\"></spacer>",
                       "<spacer sid=\"vfd_spacer\"></spacer><cell sid=\"CELL1000\"><value>The form's own</value></cell>");
    const std::string path = AddWorkFile("Taken.xfd", text);
    ASSERT_EQ(Run(path), 0);
    // The members move on to 1001 and 1002 and are placed between the spacer and the form's own
    // cell, which keeps its number and its value.
    EXPECT_EQ(Cells(path), (std::vector<std::string>{"CELL1002 Lee Mei Ling", "CELL1001 Tan Ah Kow",
                                                     "CELL1000 The form's own"}));
}

TEST_F(Merge, PopulateContentFormulas)
{
    const std::string path = AddWorkFileFrom("Application.xfd", "Application.xfd");
    ASSERT_EQ(Run(path), 0);
    // With a member chosen, the formula copies the options of the cell into the fields beside the
    // popup; with an empty value it clears the same fields. It has one set call in each branch for
    // every field found. The name is put together when the form runs: a popupcount of 1 gives
    // PAGE2.Member_Tel_No_QP10.value.
    EXPECT_EQ(Formula(path, "PAGE2.Member_Member_Name_QP10.PopulateContent"),
              "value != \"\" ? set(\"PAGE2.Member_Tel_No_QP\"+ popupcount + \"0.value\",value->tel_no)+"
              "set(\"PAGE2.MemberRole_Professional_No_QP\"+ popupcount + \"0.value\",value->professional_no):"
              "set(\"PAGE2.Member_Tel_No_QP\"+ popupcount + \"0.value\",\"\")+"
              "set(\"PAGE2.MemberRole_Professional_No_QP\"+ popupcount + \"0.value\",\"\")");

    // A popup whose place has no fields gets no formula; one it had stays.
    std::string text = ReadFile(FormFixture("Application.xfd"));
    // Renaming both fields leaves the popup with nothing to fill. The formula "old" is put in
    // beforehand to see whether such a popup is left alone or has its formula removed.
    text = ReplaceOnce(text, "<field sid=\"Member_Tel_No_QP10\">", "<field sid=\"Other_Tel_No_QP10\">");
    text = ReplaceOnce(text, "<field sid=\"MemberRole_Professional_No_QP10\">", "<field sid=\"Other_Professional_No_QP10\">");
    text = ReplaceOnce(text, "<group>memberqp</group>",
                       "<group>memberqp</group><PopulateContent compute=\"old\"></PopulateContent>");
    const std::string bare = AddWorkFile("Bare.xfd", text);
    ASSERT_EQ(Run(bare), 0);
    EXPECT_EQ(Formula(bare, "PAGE2.Member_Member_Name_QP10.PopulateContent"), "old");
}

// Each row breaks one thing, then checks the code, the message, the bytes of the file and whether
// the form was opened. The code alone does not settle the rest: both rows with 1652 fail to insert
// something, yet only the missing place for the cells gives a message and opens the form.
TEST_F(Merge, FailuresLeaveTheFormAsItWas)
{
    const std::string fixture = ReadFile(FormFixture("Application.xfd"));
    const std::string profile = ReadFile(m_profile);
    struct {
        const char* what;
        // Serves both as the file to merge and as the content expected afterwards.
        std::string text;
        std::function<void()> prepare;
        std::function<void()> restore;
        int result;
        const char* error;
        bool opened;
    } cases[] = {
        {"no viewer setting to put beside", ReplaceOnce(fixture, "<vfd_date>01/02/2026</vfd_date>", ""), {}, {}, 1652,
         "", false},
        {"no place for the cells", ReplaceOnce(fixture, "<spacer sid=\"vfd_spacer\"></spacer>", ""), {}, {}, 1652,
         "Insert cell to the form popup node error.", true},
        {"a role group without codes", fixture,
         [&] { Execute("DELETE FROM UD_Form_Role_Group WHERE Group_Code='QP'"); }, [&] { AddRoleGroup("QP", "QP"); },
         1605, "Get form role group error.", true},
        {"no profile", fixture, [&] { fs::remove(m_profile); }, [&] { WriteFile(m_profile, profile); }, 1602,
         "Get Project Data Number error.", true},
        {"not a form", "<XFDL><page", {}, {}, 1651, "Load the form to memory error.", false},
    };
    int file = 0;
    for (auto& c : cases) {
        // A new name for each row, f1.xfd to f5.xfd, so that every merge starts from a file that
        // no earlier row has touched.
        const std::string path = AddWorkFile("f" + std::to_string(++file) + ".xfd", c.text);
        // Rows that need no preparation hold an empty function; calling it would throw, hence the
        // test.
        if (c.prepare)
            c.prepare();
        // The list is emptied once per test by SetUp, so without this the count would include the
        // forms of earlier rows.
        OpenedForms().clear();
        char error[FORMARIS_MERGE_ERROR_SIZE];
        EXPECT_EQ(Run(path, error), c.result) << c.what;
        EXPECT_STREQ(error, c.error) << c.what;
        EXPECT_EQ(ReadFile(path), c.text) << c.what;
        EXPECT_EQ(OpenedForms().size(), c.opened ? 1u : 0u) << c.what;
        // Database and profile are shared by the rows. If the QP group stayed deleted, the row
        // without a profile would no longer have just one cause to fail.
        if (c.restore)
            c.restore();
    }
}

TEST_F(Merge, FilesThatCannotBeMerged)
{
    const std::string path = AddWorkFileFrom("ReadOnly.xfd", "Application.xfd");
    const std::string before = ReadFile(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    char error[FORMARIS_MERGE_ERROR_SIZE];
    EXPECT_EQ(Run(path, error), 1660);
    EXPECT_STREQ(error, "The form is read only, cannot be populated.");
    // A read-only form is still opened for the user, though nothing is merged into it; the missing
    // file below is not.
    EXPECT_EQ(OpenedForms(), std::vector<std::string>{path});
    EXPECT_EQ(ReadFile(path), before);

    OpenedForms().clear();
    EXPECT_EQ(Run(path + ".missing.xfd", error), 1650);
    EXPECT_STREQ(error, "Form can not be found.");
    EXPECT_TRUE(OpenedForms().empty());

    // A save that stops midway: 1653, the form as it was, nothing opened.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    struct sigaction ignore {}, old {};
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the merge can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Only the soft limit is lowered, so that it can be raised again without privileges. The merge
    // adds more than 64 bytes to the form, so the original would still fit but the merged text
    // runs into the limit.
    limit.rlim_cur = before.size() + 64;
    // A connection held open keeps the database's shared-memory file in place, so
    // that only the form's write meets the limit.
    CDatabase held;
    held.Open(m_app->Database());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int result = Run(path, error);
    // The limit holds for the whole process, including files the test program itself writes, so it
    // is lifted directly after the merge and before any check can fail.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(result, 1653);
    EXPECT_STREQ(error, "Save the form error.");
    // What was written before the limit must not show: a reader finds the old form complete,
    // neither cut short nor partly merged.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(OpenedForms().empty());
}
