// The form wrapper: results of each method, the one form of the module, the
// buffers of the caller, and the debugging dump.

#include "FormsTestSupport.h"

#include "TempDir.h"

#include <QBuffer>
#include <QDataStream>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test works on its own copy of the fixture form, so a test may change the file at m_path and
// save over it without touching the fixture or another test.
class FormWrapper : public CFormsTest {
protected:
    void SetUp() override
    {
        CFormsTest::SetUp();
        // The base class must be set up first: AddWorkFileFrom writes below m_app and adds rows to
        // its database, and both exist only after CFormsTest::SetUp.
        m_path = AddWorkFileFrom("Application.xfd", "Application.xfd");
    }

    // Drops the result code, so an option that does not exist reads as an empty text, just like
    // one without a value. Where that difference matters, call GetOptionNodeLiteral and check its
    // result.
    std::string Literal(CZefFormManage& form, const char* reference)
    {
        char text[FORMARIS_TEXT_SIZE];
        form.GetOptionNodeLiteral(reference, text);
        return text;
    }

    std::string m_path;
};

} // namespace

// The rows run in order on one loaded form, and later rows need earlier ones: "formula missing"
// must come before "set formula", whose toggle(x) the next two rows read. The codes belong to the
// method, not to the kind of failure: a missing option is 3 for a literal but 2 for a formula, and
// a buffer too short is 4 for a literal but 3 for a formula.
TEST_F(FormWrapper, ResultsOfTheAccessMethods)
{
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(m_path.c_str(), 0), 0);
    char text[FORMARIS_TEXT_SIZE] = "stale";
    struct {
        const char* what;
        int result;
        const char* expected;  // null: the call reads no text
        // The calls hold form and text by reference, so every row sees the changes of the rows
        // before it. The optional last argument is the buffer's size with the terminator: CELL2
        // has five characters, so 5 is refused and 6 fits; toggle(x) has nine, so 9 is refused.
        std::function<int()> call;
    } cases[] = {
        {"literal", 0, "CELL2", [&] { return form.GetOptionNodeLiteral("PAGE1.Addr10.value", text); }},
        {"literal through an arrow", 0, "SLA02",
         [&] { return form.GetOptionNodeLiteral("PAGE1.Addr10.value->odbc_value", text); }},
        {"empty literal", 0, "", [&] { return form.GetOptionNodeLiteral("PAGE1.Name_Applicant10.value", text); }},
        {"no such option", 3, "", [&] { return form.GetOptionNodeLiteral("PAGE1.Addr10.nosuch", text); }},
        {"an item is no option", 3, "", [&] { return form.GetOptionNodeLiteral("PAGE1.Addr10", text); }},
        {"empty reference", 2, "", [&] { return form.GetOptionNodeLiteral("", text); }},
        {"too long for the buffer", 4, "", [&] { return form.GetOptionNodeLiteral("PAGE1.Addr10.value", text, 5); }},
        {"just fits", 0, "CELL2", [&] { return form.GetOptionNodeLiteral("PAGE1.Addr10.value", text, 6); }},
        {"formula of no such option", 2, "", [&] { return form.GetOptionNodeFomula("PAGE1.Addr10.nosuch", text); }},
        {"formula missing", 0, "", [&] { return form.GetOptionNodeFomula("PAGE1.Addr10.value", text); }},
        {"set formula", 0, nullptr, [&] { return form.SetOptionNodeFomula("PAGE1.Addr10.value", "toggle(x)"); }},
        {"formula", 0, "toggle(x)", [&] { return form.GetOptionNodeFomula("PAGE1.Addr10.value", text); }},
        {"formula too long", 3, "", [&] { return form.GetOptionNodeFomula("PAGE1.Addr10.value", text, 9); }},
        {"item formula", 0, nullptr, [&] { return form.SetItemNodeFomula("PAGE1.Addr10", "x"); }},
        {"item formula of no item", 2, nullptr, [&] { return form.SetItemNodeFomula("PAGE1.Nosuch", "x"); }},
        {"set literal", 0, nullptr, [&] { return form.SetOptionNodeLiteral("PAGE1.Name_Applicant10.value", "Tan"); }},
        {"set literal refused", 4, nullptr, [&] { return form.SetOptionNodeLiteral("PAGE1.Addr10.value", "\x01"); }},
        {"set literal of no option", 3, nullptr, [&] { return form.SetOptionNodeLiteral("PAGE1.Addr10.nosuch", "x"); }},
        {"set literal, empty reference", 2, nullptr, [&] { return form.SetOptionNodeLiteral("", "x"); }},
    };
    for (const auto& c : cases) {
        // Filled again before each call, so that an expected empty text proves that the call
        // cleared the buffer, on failure too, and did not merely leave it alone.
        std::strcpy(text, "stale");
        EXPECT_EQ(c.call(), c.result) << c.what;
        if (c.expected != nullptr) {
            EXPECT_STREQ(text, c.expected) << c.what;
        }
    }
    // Reads back what the "set literal" row stored: a result of 0 alone would not show that the
    // form changed.
    EXPECT_EQ(Literal(form, "PAGE1.Name_Applicant10.value"), "Tan");

    // After a failed load there is no form.
    EXPECT_EQ(form.LoadForm((m_path + ".missing.xfd").c_str(), 0), 2);
    // With a form loaded the empty reference gave 2; here it gives 1, so the missing form is
    // noticed before the reference is looked at.
    EXPECT_EQ(form.SetOptionNodeLiteral("", "x"), 1);
    EXPECT_EQ(form.GetOptionNodeLiteral("PAGE1.Addr10.value", text), 1);
    EXPECT_EQ(form.SaveForm(), 1);
    EXPECT_EQ(form.Iterate(), 1);
}

// Tells two failures apart: 2 when no file can be read from the path, be it empty, null, missing
// or too long, and 3 when the file is there but its text is no form.
TEST_F(FormWrapper, LoadFormResults)
{
    // Both elements are left open, so the file can be read but is not well-formed XML.
    const std::string notXml = AddWorkFile("broken.xfd", "<XFDL><page sid=\"P\">");
    // The last part of the path has 254 characters, 250 times x and the ending, just within the
    // 255 that common file systems allow for one name; the folder in front makes the whole path
    // longer still.
    const std::string longPath = (m_app->Path() / std::string(250, 'x')).string() + ".xfd";
    CZefFormManage form;
    EXPECT_EQ(form.LoadForm(notXml.c_str(), 0), 3);
    EXPECT_EQ(form.LoadForm("", 0), 2);
    EXPECT_EQ(form.LoadForm(nullptr, 0), 2);
    EXPECT_EQ(form.LoadForm(longPath.c_str(), 0), 2);
    EXPECT_EQ(form.LoadForm(m_path.c_str(), 1), 0);  // the flag changes nothing here
    EXPECT_STREQ(form.m_szFormPath, m_path.c_str());
    // A failed read after a good one leaves no form behind.
    EXPECT_EQ(form.LoadForm(notXml.c_str(), 0), 3);
    // Without a form these methods do not agree: RemoveNode and the prefix search answer 0, the
    // search with an empty array, while UpdateFieldValue answers 1. A caller cannot take 0 as
    // proof that a form is loaded. The casts are there because the parameters are plain char
    // pointers.
    EXPECT_EQ(form.RemoveNode(const_cast<char*>("PAGE1.Addr10")), 0);
    classNameAndDescArray nodes;
    EXPECT_EQ(form.GetItemNodeFromSidPrefix(const_cast<char*>("Addr"), nodes), 0);
    EXPECT_EQ(nodes.GetSize(), 0);
    EXPECT_EQ(form.UpdateFieldValue(const_cast<char*>("Project"), const_cast<char*>("x")), 1);
}

// A second load replaces both the form and the remembered path, so the edit and the save must
// reach the second file alone.
TEST_F(FormWrapper, SaveFormWritesTheLastLoadedPath)
{
    const std::string second = AddWorkFileFrom("Second.xfd", "Application.xfd");
    const std::string before = ReadFile(m_path);
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(m_path.c_str(), 0), 0);
    ASSERT_EQ(form.LoadForm(second.c_str(), 0), 0);
    ASSERT_EQ(form.SetOptionNodeLiteral("PAGE1.Name_Applicant10.value", "Second"), 0);
    ASSERT_EQ(form.SaveForm(), 0);
    EXPECT_EQ(ReadFile(m_path), before);
    // Looks into the file and not the form in memory, which would hold the new value even if
    // nothing had been saved.
    EXPECT_NE(ReadFile(second).find("<value>Second</value>"), std::string::npos);

    CZefFormManage copy(form);
    EXPECT_STREQ(copy.m_szFormPath, second.c_str());
    EXPECT_EQ(form.SaveForm(""), 2);
    // SaveForm without an argument takes its target from this public buffer. Emptying it gives 2,
    // the same as an explicit empty path; 3 is kept for a path that is given but cannot be
    // written, here because its folder does not exist.
    form.m_szFormPath[0] = '\0';
    EXPECT_EQ(form.SaveForm(), 2);
    EXPECT_EQ(form.SaveForm((m_app->Path() / "no" / "folder.xfd").c_str()), 3);
}

// The loaded form belongs to the module and not to the object that loaded it. Once the inner block
// has ended, the first object answers 1 as if it had never loaded anything, so wrapper objects
// must not overlap while one of them is still needed.
TEST_F(FormWrapper, DestroyingOneObjectLeavesTheOtherWithoutForm)
{
    CZefFormManage first;
    ASSERT_EQ(first.LoadForm(m_path.c_str(), 0), 0);
    {
        CZefFormManage second;  // its constructor does not load
        EXPECT_EQ(second.SetOptionNodeLiteral("PAGE1.Addr10.value", "x"), 1);
    }
    char text[16];
    EXPECT_EQ(first.GetOptionNodeLiteral("PAGE1.Addr10.value", text), 1);
    EXPECT_EQ(first.SaveForm(), 1);

    CZefFormManage third(m_path.c_str());
    // The constructor with a path has no result to check; reading a known value is what shows that
    // it loaded the form.
    EXPECT_EQ(third.GetOptionNodeLiteral("PAGE1.Addr10.value", text), 0);
    EXPECT_STREQ(text, "CELL2");
}

// The rows build on each other: the duplicate gets 4 only because the first row has already put
// hint under the same item.
TEST_F(FormWrapper, InsertNodePositions)
{
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(m_path.c_str(), 0), 0);
    char empty[8] = "";
    char reference[64];
    struct {
        const char* what;
        const char* reference;
        int position;
        const char* type;
        const char* identifier;
        int result;
    } cases[] = {
        {"an option under an item", "PAGE1.Name_Firm10", 0, "", "hint", 0},
        {"an item beside an item", "PAGE2.vfd_spacer", 2, "cell", "CELL5", 0},
        {"an option beside an option", "global.global.vfd_date", 1, "", "ufv_settings", 0},
        {"position 7 appends as 0 does", "PAGE1.Name_Firm10", 7, "", "seven", 0},
        {"a duplicate option", "PAGE1.Name_Firm10", 0, "", "hint", 4},
        {"no such node", "PAGE1.Nosuch10", 0, "", "x", 3},
        {"empty reference", "", 0, "", "x", 2},
    };
    for (const auto& c : cases) {
        // InsertNode takes plain char pointers, so the constants are copied into writable memory
        // for each row. The longest reference, global.global.vfd_date, has 22 characters and fits
        // the 64 easily.
        std::strcpy(reference, c.reference);
        std::string type = c.type, identifier = c.identifier;
        EXPECT_EQ(form.InsertNode(reference, c.position, type.data(), empty, empty, identifier.data()), c.result)
            << c.what;
        // The caller's buffer is never written: its size is unknown.
        EXPECT_STREQ(empty, "") << c.what;
    }
    // These three were inserted with the same empty arguments, yet hint reads as a single space
    // and the other two as empty.
    EXPECT_EQ(Literal(form, "PAGE1.Name_Firm10.hint"), " ");
    EXPECT_EQ(Literal(form, "PAGE1.Name_Firm10.seven"), "");
    EXPECT_EQ(Literal(form, "global.global.ufv_settings"), "");
    classNameAndDescArray nodes;
    ASSERT_EQ(form.GetItemNodeFromSidPrefix(const_cast<char*>("CELL5"), nodes), 0);
    ASSERT_EQ(nodes.GetSize(), 1);
    // Position 2 made the cell a sibling of the spacer: its reference starts from the page and
    // does not run through vfd_spacer.
    EXPECT_EQ(nodes[0].itemRef, "PAGE2.CELL5");
    EXPECT_EQ(nodes[0].itemType, "cell");
}

TEST_F(FormWrapper, UpdateFieldValueSetsEveryFieldOfThePrefix)
{
    std::string text = ReadFile(m_path);
    // The extra field goes in front of a field of page 2, so that the prefix matches on both pages
    // and an update that stops at its first match would be noticed.
    text = ReplaceOnce(text, "<field sid=\"Project_Site_Description10\">",
                       "<field sid=\"Project_Title_Extra10\"><value/></field>"
                       "<field sid=\"Project_Site_Description10\">");
    const std::string path = AddWorkFile("Update.xfd", text);
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
    EXPECT_EQ(form.UpdateFieldValue(const_cast<char*>("Project_Title"), const_cast<char*>("New Title")), 0);
    EXPECT_EQ(Literal(form, "PAGE1.Project_Title10.value"), "New Title");
    EXPECT_EQ(Literal(form, "PAGE2.Project_Title_Extra10.value"), "New Title");
    EXPECT_EQ(Literal(form, "PAGE1.Project_Title20.value"), "Title");  // a label
    // Shares only "Project_" with the prefix Project_Title, so it must stay empty.
    EXPECT_EQ(Literal(form, "PAGE1.Project_Project_Ref_No10.value"), "");
    // Loads with 0, as it is proper XML, but has no page to search; the update then reports 1, the
    // code it also gives without a form.
    const std::string noPages = AddWorkFile("NoPages.xfd", "<XFDL version=\"4.0.1\"/>");
    ASSERT_EQ(form.LoadForm(noPages.c_str(), 0), 0);
    EXPECT_EQ(form.UpdateFieldValue(const_cast<char*>("Project_Title"), const_cast<char*>("x")), 1);
}

TEST_F(FormWrapper, ItemsByIdentifierPrefix)
{
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(m_path.c_str(), 0), 0);
    classNameAndDescArray nodes;
    form.GetItemNodeFromSidPrefix(const_cast<char*>("Member_"), nodes);
    std::vector<std::string> found;
    for (int i = 0; i < nodes.GetSize(); ++i)
        found.push_back(nodes[i].itemRef + " " + nodes[i].itemType);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "PAGE2.Member_Member_Name_QP10 popup", "PAGE2.Member_Tel_No_QP10 field",
                         "PAGE2.Member_Member_Name_PCO10 field", "PAGE2.Member_Tel_No_PCO10 field",
                         "PAGE2.Member_Mobile_No_PCO10 field", "PAGE2.Member_Address_PCO10 field"}));
    // Options are collected as well as items.
    form.GetItemNodeFromSidPrefix(const_cast<char*>("odbc"), nodes);
    // The array still held the six members of the first search; two entries now mean that a search
    // empties it before filling it.
    ASSERT_EQ(nodes.GetSize(), 2);
    // The reference of an option found this way is the page and the option's name, with no item
    // between them.
    EXPECT_EQ(nodes[0].itemRef, "PAGE1.odbc_value");
    EXPECT_EQ(nodes[0].itemType, "option");

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream out(&buffer);
    // The flag gives the direction: true writes the array to the stream, false reads it back.
    nodes.Serialize(out, true);
    // Both streams share the buffer's one position, which stands at the end after writing; without
    // the seek nothing would be left to read.
    buffer.seek(0);
    QDataStream in(&buffer);
    classNameAndDescArray back;
    back.Serialize(in, false);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[1].itemRef, nodes[1].itemRef);
}

TEST(NodeInfo, CopiesOwnTheirBuffers)
{
    CNodeInfo info;
    EXPECT_EQ(info.m_pszFirst, nullptr);
    info.m_pszFirst = strdup("first");
    info.m_pszSecond = strdup("second");
    info.m_nIndex = 3;
    CNodeInfo copy(info);
    CNodeInfo assigned;
    assigned = info;
    // Assigning an object to itself must not release the buffers before they are copied; the check
    // of m_pszSecond below would then read freed memory.
    assigned = assigned;
    std::free(info.m_pszFirst);
    // Cleared so that info does not keep the address of freed memory for the rest of its life.
    info.m_pszFirst = nullptr;
    EXPECT_STREQ(copy.m_pszFirst, "first");
    EXPECT_STREQ(assigned.m_pszSecond, "second");
    // Compares the addresses and not the texts: equal pointers would mean one buffer with two
    // owners.
    EXPECT_NE(copy.m_pszSecond, info.m_pszSecond);
    EXPECT_EQ(assigned.m_nIndex, 3);
}

// The walk over the form leaves its values in it: nothing is written to the
// temporary folder, where the dump used to go.
TEST_F(FormWrapper, IterateWritesNoFile)
{
    CTempDir tmp;
    const char* old = std::getenv("TMPDIR");
    // The text must be copied before setenv, which may invalidate the pointer that getenv
    // returned. Afterwards old serves only to tell whether the variable was set at all.
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(m_path.c_str(), 0), 0);
    ASSERT_EQ(form.SetOptionNodeLiteral("PAGE1.Remarks10.value", "a private remark"), 0);
    EXPECT_EQ(form.Iterate(), 0);
    if (old != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}
