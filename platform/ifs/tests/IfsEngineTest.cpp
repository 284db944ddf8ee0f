// The forms engine: start-up and interfaces, the node model and references,
// changes, writing back as read, and forms from other people.

#include "IfsApi.h"

#include "Golden.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The result points into the source tree, so tests that save over their form first copy the
// fixture into a temporary directory.
fs::path Fixture(const std::string& name)
{
    return SourcePath("libs/forms/tests/fixtures/" + name);
}

// A form read from a file, destroyed at the end.
class CLoaded {
public:
    // A failed read leaves a null root instead of throwing, so each test checks Root() before it
    // walks the form.
    explicit CLoaded(const fs::path& path) : m_root(UFLReadForm(path.c_str(), 0)) {}
    ~CLoaded()
    {
        // The check keeps a form that did not load from being handed to UFLDestroy. A test that
        // destroys the root itself still gets this second call at the end of its scope, because
        // m_root is not cleared.
        if (m_root != nullptr)
            UFLDestroy(m_root);
    }
    // Two holders of one root would both destroy it, so copying is ruled out.
    CLoaded(const CLoaded&) = delete;
    CLoaded& operator=(const CLoaded&) = delete;
    ifsNode* Root() const { return m_root; }

private:
    ifsNode* m_root;
};

struct CInfo {
    std::optional<std::string> type, literal, formula, identifier;
};

// Keeps a null pointer apart from an empty string: null becomes nullopt and "" stays a present,
// empty value. The checks on literals and formulas depend on that difference.
std::optional<std::string> Opt(const char* s)
{
    return s != nullptr ? std::optional<std::string>(s) : std::nullopt;
}

// Copies the four answers into strings of its own, so a result can be compared after later calls
// to the engine. A failed call is reported as a test failure but does not stop the test. The
// pointers start as null, so a value that was not filled in reads as nullopt.
CInfo Info(ifsNode* node)
{
    const char *type = nullptr, *literal = nullptr, *formula = nullptr, *identifier = nullptr;
    EXPECT_EQ(UFLGetInfo(node, &type, &literal, &formula, &identifier), IFS_OK);
    return {Opt(type), Opt(literal), Opt(formula), Opt(identifier)};
}

// Has three outcomes: nullopt when the engine refuses the call, "<missing>" when the call succeeds
// but hands back no literal, and otherwise the text, which may be empty.
std::optional<std::string> Literal(ifsNode* root, const std::string& reference)
{
    const char* literal = nullptr;
    if (UFLGetLiteralByRef(root, reference.c_str(), nullptr, &literal) != IFS_OK)
        return std::nullopt;
    return std::string(literal != nullptr ? literal : "<missing>");
}

// Canonical XML evens out differences that carry no meaning, such as the quotes used and the order
// of attributes, so two files can be compared as plain strings. The command's output is shown if
// it fails.
std::string C14n(const fs::path& path)
{
    std::string output;
    EXPECT_EQ(RunCommand({"xmllint", "--c14n", path.string()}, &output), 0) << output;
    return output;
}

} // namespace

// Goes the way a client does: version check, start-up, global object, interface lookup, then
// procedures by number. Each stage uses the pointer the one before it returned.
TEST(IfsStartUp, VersionInterfacesAndProcedures)
{
    char answer[128] = "";
    EXPECT_EQ(IFSCheckVersion(0x04031300UL, answer, sizeof answer), IFS_OK);
    EXPECT_NE(std::string(answer).find("libifs44"), std::string::npos);
    EXPECT_NE(IFSCheckVersion(0x05000000UL, answer, sizeof answer), IFS_OK);  // another major version
    EXPECT_NE(IFSCheckVersion(0x04050000UL, nullptr, 0), IFS_OK);             // newer than the engine
    // The array is left unset on purpose: a length of 3 shows that the answer was cut to fit and
    // that the fourth byte was written as the terminator.
    char small[4];
    IFSCheckVersion(0x04031300UL, small, sizeof small);
    EXPECT_EQ(std::strlen(small), 3u);

    ASSERT_EQ(IFSQuickInit(), IFS_OK);
    void* global = IFSGetGlobalIFX();
    ASSERT_NE(global, nullptr);

    // A lookup fails on a version above the one offered as well as on another major version: XFDL
    // answers to 0x01010300 but not to 0x01020000, and IFS_API not to 0x02000000. An unknown name
    // has its own error code.
    struct {
        const char* name;
        unsigned long version;
        int expected;
    } lookups[] = {
        {"IFS_API", 0x01000300UL, IFS_OK},
        {"XFDL", 0x01010300UL, IFS_OK},
        {"XFDL", 0x01020000UL, IFS_ERR_VERSION},
        {"IFS_API", 0x02000000UL, IFS_ERR_VERSION},
        {"NOSUCH", 0x01000000UL, IFS_ERR_NOT_FOUND},
    };
    for (const auto& l : lookups) {
        // Starts as a non-null dummy, so the check below also proves that a failed lookup sets the
        // result to null rather than leaving it alone.
        void* found = reinterpret_cast<void*>(1);
        EXPECT_EQ(IFXLookupInterface(global, l.name, l.version, &found), l.expected) << l.name;
        EXPECT_EQ(found != nullptr, l.expected == IFS_OK) << l.name;
    }
    void* xfdl = nullptr;
    ASSERT_EQ(IFXLookupInterface(global, "XFDL", 0x01010300UL, &xfdl), IFS_OK);
    // The table must hold the exported functions themselves. The other tests call those directly,
    // so what they prove also holds for clients that go through the interface.
    EXPECT_EQ(static_cast<IFSXfdlInterface*>(xfdl)->ReadForm, &UFLReadForm);
    EXPECT_EQ(static_cast<IFSXfdlInterface*>(xfdl)->GetNext, &UFLGetNext);

    void* core = nullptr;
    ASSERT_EQ(IFXLookupInterface(global, "IFS_API", 0x01000300UL, &core), IFS_OK);
    // Clients ask for procedures by bare number, so these values are a fixed contract: changing
    // one breaks callers without any compile error.
    for (const int number : {1958, 2003, 2005, 1025, 1074, 1078, 1079}) {
        void* procedure = nullptr;
        EXPECT_EQ(IFSCoreGetProcedure(core, number, &procedure), IFS_OK) << number;
        EXPECT_NE(procedure, nullptr) << number;
    }
    void* none = nullptr;
    EXPECT_EQ(IFSCoreGetProcedure(core, 4711, &none), IFS_ERR_NOT_FOUND);
    EXPECT_EQ(IFSCoreGetProcedure(global, 1958, &none), IFS_ERR_ARGUMENT);  // not the core interface

    void* p = nullptr;
    // The same variable is filled anew for each procedure, so it has to be cast to the matching
    // function type before the next lookup overwrites it.
    IFSCoreGetProcedure(core, IFS_PROC_INITIFS, &p);
    EXPECT_EQ(reinterpret_cast<PFN_INITIFS>(p)("Zefa Form Management Class", nullptr), IFS_OK);
    EXPECT_NE(reinterpret_cast<PFN_INITIFS>(p)("", nullptr), IFS_OK);
    IFSCoreGetProcedure(core, IFS_PROC_MEISERROR, &p);
    const auto isError = reinterpret_cast<PFN_MEISERROR>(p);
    EXPECT_EQ(isError(0), 0);
    // The low half of 0x10005 is 5, which is an error. The low half of 0x50000 below is 0, which
    // is not, although the whole number is larger.
    EXPECT_NE(isError(0x10005), 0);
    EXPECT_EQ(isError(0x50000), 0);  // only the low 16 bits count
    IFSCoreGetProcedure(core, IFS_PROC_CP_STRLEN, &p);
    const auto strLen = reinterpret_cast<PFN_CP_STRLEN>(p);
    IFSCoreGetProcedure(core, IFS_PROC_CP_STRCAT, &p);
    // The procedure gets no buffer size, so the caller must provide the room: "abcd" and its
    // terminator take 5 of the 16 bytes.
    char text[16] = "ab";
    reinterpret_cast<PFN_CP_STRCAT>(p)(text, "cd");
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(strLen(text), 4u);
}

// Walks the model one level at a time with UFLGetChildren and UFLGetNext, checking at each level
// both the kind of node reported and the order of the document.
TEST(IfsModel, WalkSeesPagesItemsOptionsAndArrayElementsOnly)
{
    CLoaded form(Fixture("Application.xfd"));
    ASSERT_NE(form.Root(), nullptr);
    EXPECT_EQ(Info(form.Root()).type, "form");
    EXPECT_EQ(Info(form.Root()).identifier, std::nullopt);

    std::vector<std::string> pages;
    for (ifsNode* p = UFLGetChildren(form.Root()); p != nullptr; p = UFLGetNext(p)) {
        EXPECT_EQ(Info(p).type, "page");
        // A page without an identifier would show up as "?" in the comparison instead of ending
        // the walk.
        pages.push_back(Info(p).identifier.value_or("?"));
    }
    // The global page is an ordinary first child of the root, so code that wants only the visible
    // pages has to skip it.
    EXPECT_EQ(pages, (std::vector<std::string>{"global", "PAGE1", "PAGE2"}));

    // The remarks field: its own options only; the other program's element,
    // the comment before the item and the blanks are passed over.
    ifsNode* remarks = UFLDereference(form.Root(), "PAGE1.Remarks10", nullptr, UFL_ITEM_REFERENCE);
    ASSERT_NE(remarks, nullptr);
    EXPECT_EQ(Info(remarks).type, "field");
    EXPECT_EQ(Info(remarks).literal, std::nullopt);
    std::vector<std::string> options;
    for (ifsNode* o = UFLGetChildren(remarks); o != nullptr; o = UFLGetNext(o)) {
        EXPECT_EQ(Info(o).type, "option");
        options.push_back(*Info(o).identifier);
    }
    EXPECT_EQ(options, std::vector<std::string>{"value"});
    // Steps from the preceding item straight to the remarks field, which shows that siblings skip
    // other content just as children do.
    ifsNode* next = UFLGetNext(UFLDereference(form.Root(), "PAGE1.PaymMode_Paym10", nullptr, 0));
    EXPECT_EQ(next, remarks);

    ifsNode* format = UFLDereference(form.Root(), "PAGE1.Addr10.format", nullptr, UFL_OPTION_REFERENCE);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(Info(format).literal, std::nullopt);  // only array elements and the blanks between them
    std::vector<std::string> arguments;
    for (ifsNode* a = UFLGetChildren(format); a != nullptr; a = UFLGetNext(a)) {
        EXPECT_EQ(Info(a).type, "array");
        arguments.push_back(Info(a).literal.value_or("?"));
    }
    EXPECT_EQ(arguments, (std::vector<std::string>{"string", "mandatory"}));
}

TEST(IfsReferences, SyntaxAndResolution)
{
    CLoaded form(Fixture("Application.xfd"));
    ASSERT_NE(form.Root(), nullptr);
    // Short names keep the table readable. F is a modifier that is combined with O, not a kind of
    // reference of its own.
    constexpr unsigned long O = UFL_OPTION_REFERENCE, I = UFL_ITEM_REFERENCE, F = UFL_FOR_FORMULA;
    // Each row gives a reference, its flags and the node expected. A two-part reference is refused
    // under the option flag, while a three-part one resolves under either. The broken rows must
    // give null and leave the form usable for the rows after them.
    struct {
        const char* reference;
        unsigned long flags;
        const char* type;        // null: nothing is found
        const char* identifier;
    } cases[] = {
        {"PAGE1.Addr10", I, "popup", "Addr10"},
        {"PAGE1.Addr10", 0, "popup", "Addr10"},
        {"PAGE1.Addr10", O, nullptr, nullptr},            // an item is no option
        {"PAGE1.Addr10.value", O, "option", "value"},
        {"PAGE1.Addr10.value", I, "option", "value"},      // three parts under either flag
        {"PAGE1.Addr10.value", O | F, "option", "value"},
        {"PAGE1.Addr10.format[ae]", O, "array", "ae"},
        {"PAGE1.Addr10.value->odbc_value", O, "option", "odbc_value"},
        {"PAGE1.Addr10.value->group", O, "option", "group"},
        {"global.global.formid[title]", O, "array", "title"},
        {"global.global.vfd_date", I, "option", "vfd_date"},
        {"PAGE2.Member_Member_Name_QP10", I, "popup", "Member_Member_Name_QP10"},
        {"PAGE1.Addr10.nosuch", O, nullptr, nullptr},
        {"PAGE1.NoSuch10", I, nullptr, nullptr},
        {"PAGE9.Addr10", I, nullptr, nullptr},
        {"page1.addr10", I, nullptr, nullptr},             // identifiers keep their case
        {"PAGE1.Addr10.format[nosuch]", O, nullptr, nullptr},
        // Hostile or broken references.
        {"", I, nullptr, nullptr},
        {"PAGE1", I, nullptr, nullptr},
        {"PAGE1..value", O, nullptr, nullptr},
        {"..", I, nullptr, nullptr},
        {"PAGE1.Addr10..", O, nullptr, nullptr},
        {"PAGE1.Addr10.value.x", O, nullptr, nullptr},
        {"PAGE1.Addr10.format[ae", O, nullptr, nullptr},
        {"PAGE1.Addr10.format[", O, nullptr, nullptr},
        {"PAGE1.Addr10.format[]", O, nullptr, nullptr},
        {"PAGE1.Addr10.format]ae[", O, nullptr, nullptr},
        {"PAGE1.Addr10.format[ae]x", O, nullptr, nullptr},
        {"PAGE1.Addr10[ae]", I, nullptr, nullptr},
        {"PAGE1.Addr10.value->", O, nullptr, nullptr},
        {"PAGE1.Addr10.value->nosuch", O, nullptr, nullptr},
        {"PAGE1.Addr10.group->value", O, nullptr, nullptr},    // "agency" names no item
        {"PAGE1.Name_Applicant10.value->value", O, nullptr, nullptr},  // an empty literal names nothing
        {"PAGE1.Addr10->value", O, nullptr, nullptr},          // an item has no literal
        {"PAGE1.Addr10.value->a.b", O, nullptr, nullptr},
        {"->", I, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ifsNode* node = UFLDereference(form.Root(), c.reference, nullptr, c.flags);
        // Info needs a real node, so rows that expect nothing end here.
        if (c.type == nullptr) {
            EXPECT_EQ(node, nullptr) << c.reference;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.reference;
        EXPECT_EQ(Info(node).type, c.type) << c.reference;
        EXPECT_EQ(Info(node).identifier, c.identifier) << c.reference;
    }
    // An arrow takes the literal of the option before it as the name of an item.
    // PAGE1.Addr10.value holds "CELL2", so the step goes to item CELL2 and reads its odbc_value,
    // "SLA02".
    EXPECT_EQ(Literal(form.Root(), "PAGE1.Addr10.value->odbc_value"), "SLA02");
    EXPECT_EQ(Literal(form.Root(), "PAGE1.Remarks10.value"), "Line one\r\nLine two & three");
    // An option with no text has an empty literal, not an absent one, which the helper would
    // return as "<missing>".
    EXPECT_EQ(Literal(form.Root(), "PAGE1.Name_Applicant10.value"), "");
    EXPECT_EQ(Literal(form.Root(), "PAGE1.Addr10"), std::nullopt);
    EXPECT_EQ(UFLDereference(nullptr, "PAGE1.Addr10", nullptr, 0), nullptr);
    EXPECT_EQ(UFLDereference(form.Root(), nullptr, nullptr, 0), nullptr);
}

// Saves without any change and compares canonical forms, so a difference in layout of the XML
// declaration does not count but a lost node, attribute or blank does.
TEST(IfsForms, LoadAndSaveUnchangedIsTheSameDocument)
{
    CTempDir tmp;
    for (const char* name : {"Application.xfd", "StaleText.xfd"}) {
        CLoaded form(Fixture(name));
        ASSERT_NE(form.Root(), nullptr) << name;
        const fs::path copy = tmp / name;
        ASSERT_EQ(UFLWriteForm(form.Root(), copy.c_str(), nullptr, 0), IFS_OK);
        EXPECT_EQ(C14n(copy), C14n(Fixture(name))) << name;
    }
}

TEST(IfsForms, ChangesKeepEverythingElse)
{
    CTempDir tmp;
    const fs::path path = tmp / "form.xfd";
    // The test saves over its own input, so it works on a copy and leaves the fixture as it is.
    fs::copy_file(Fixture("Application.xfd"), path);
    {
        // The scope ends before the file is read back, so the later checks rest on what was
        // written and not on the form in memory.
        CLoaded form(path);
        ASSERT_NE(form.Root(), nullptr);
        // The literal holds markup characters and quotes, which have to be escaped on saving and
        // come back unchanged on loading.
        ASSERT_EQ(UFLSetLiteralByRef(form.Root(), "PAGE1.Name_Applicant10.value", nullptr, "Lim <&> \"Co\""), IFS_OK);
        ifsNode* remarks = UFLDereference(form.Root(), "PAGE1.Remarks10", nullptr, 0);
        // The type is null because an option is named by its identifier alone; here that becomes
        // the element <size>.
        ASSERT_NE(UFLCreate(remarks, UFL_APPEND_CHILD, nullptr, "a\r\nb", "x + 1", "size"), nullptr);
        ASSERT_EQ(UFLWriteForm(form.Root(), path.c_str(), nullptr, 0), IFS_OK);
    }
    const std::string saved = ReadFile(path);
    // These are searched for as exact text in the saved file: a processing instruction, a comment,
    // and elements, attributes and a namespace declaration of another program. The model does not
    // show them, so only the file can prove they survived.
    for (const char* kept : {"<?viewer-hint mode=\"edit\"?>", "<!-- A hand-written two-page form",
                             "xmlns:custom=\"urn:varnel:test:custom\"", "custom:origin=\"tests\"",
                             "<custom:note custom:id=\"n1\">A note of another program</custom:note>",
                             "<custom:extra>kept</custom:extra>", "custom:hint=\"free text\"",
                             "<custom:audit custom:kind=\"keep\">kept as it was</custom:audit>"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", path.string()}), 0);

    CLoaded again(path);
    ASSERT_NE(again.Root(), nullptr);
    EXPECT_EQ(Literal(again.Root(), "PAGE1.Name_Applicant10.value"), "Lim <&> \"Co\"");
    // An XML parser turns a raw CR LF into a single LF, so the CR comes back only if the save
    // wrote it as a character reference.
    EXPECT_EQ(Literal(again.Root(), "PAGE1.Remarks10.size"), "a\r\nb");
    EXPECT_EQ(Literal(again.Root(), "PAGE1.Remarks10.value"), "Line one\r\nLine two & three");
    EXPECT_EQ(Info(UFLDereference(again.Root(), "PAGE1.Remarks10.size", nullptr, 0)).formula, "x + 1");
    // The new option stands on its own line, indented as its neighbour.
    EXPECT_NE(saved.find("</custom:extra>\n         <size compute=\"x + 1\">"), std::string::npos);
}

TEST(IfsForms, CreateByPositionAndRefuseDuplicates)
{
    CLoaded form(Fixture("Application.xfd"));
    ifsNode* root = form.Root();
    ASSERT_NE(root, nullptr);
    // The third child of the root, after global and PAGE1.
    ifsNode* page2 = UFLGetNext(UFLGetNext(UFLGetChildren(root)));
    ifsNode* spacer = UFLDereference(root, "PAGE2.vfd_spacer", nullptr, 0);
    ifsNode* value = UFLDereference(root, "PAGE1.Addr10.value", nullptr, 0);
    ifsNode* menuless = UFLDereference(root, "global.global.vfd_date", nullptr, 0);

    // The rows share one form and run in order: "CELL8" is a duplicate in the third row only
    // because the second row made it. The position and the kind of node decide what is created:
    // after an option comes another option, under an option an array element. An item may have a
    // null or empty literal but no text.
    struct {
        const char* what;
        ifsNode* node;
        int position;
        const char* type;
        const char* literal;
        const char* identifier;
        bool made;
    } cases[] = {
        {"an item under a page", page2, UFL_APPEND_CHILD, "cell", nullptr, "CELL7", true},
        {"an item after an item", spacer, UFL_AFTER, "cell", "", "CELL8", true},
        {"the same sid again", spacer, UFL_AFTER, "cell", "", "CELL8", false},
        {"a sid of the page", page2, UFL_APPEND_CHILD, "field", nullptr, "Member_Tel_No_QP10", false},
        {"an item with a literal", spacer, UFL_AFTER, "cell", "text", "CELL9", false},
        {"an item without a type", spacer, UFL_AFTER, "", "", "CELL10", false},
        {"an item typed as a page", spacer, UFL_AFTER, "page", "", "CELL11", false},
        {"a sid with a point", spacer, UFL_AFTER, "cell", "", "CELL.12", false},
        {"a sid with an arrow", spacer, UFL_AFTER, "cell", "", "CELL->12", false},
        {"an option after an option", value, UFL_AFTER_SIBLING, nullptr, "x", "extra", true},
        {"an option name the item has", value, UFL_AFTER_SIBLING, nullptr, "x", "group", false},
        {"an option under an option", value, UFL_APPEND_CHILD, nullptr, "v", "inner", true},
        {"an array element under it", menuless, UFL_APPEND_CHILD, nullptr, "mail", "menu", true},
        {"a bad element name", value, UFL_AFTER_SIBLING, nullptr, "", "1st", false},
        {"a control character", value, UFL_AFTER_SIBLING, nullptr, "a\x01", "ctl", false},
        {"broken UTF-8", value, UFL_AFTER_SIBLING, nullptr, "\xC3", "utf", false},
        {"anything under the root", root, UFL_APPEND_CHILD, "page", nullptr, "PAGE3", false},
        {"a page after a page", page2, UFL_AFTER, "page", nullptr, "PAGE3", false},
        {"an unknown position", value, 7, nullptr, "", "seven", false},
        {"no identifier", value, UFL_AFTER_SIBLING, nullptr, "", nullptr, false},
    };
    for (const auto& c : cases) {
        // No row passes a formula, so each refusal comes from the position, type, literal or
        // identifier.
        ifsNode* made = UFLCreate(c.node, c.position, c.type, c.literal, nullptr, c.identifier);
        EXPECT_EQ(made != nullptr, c.made) << c.what;
    }
    // New items are found through the index at once.
    EXPECT_NE(UFLDereference(root, "PAGE2.CELL7", nullptr, 0), nullptr);
    EXPECT_EQ(Info(UFLDereference(root, "PAGE2.CELL8", nullptr, 0)).type, "cell");
    // Besides the position of CELL8, this shows that refused rows left nothing behind: CELL9 and
    // the others were also aimed at the place right after the spacer and would now stand between
    // the two.
    EXPECT_EQ(UFLGetNext(spacer), UFLDereference(root, "PAGE2.CELL8", nullptr, 0));
    EXPECT_EQ(Literal(root, "PAGE1.Addr10.extra"), "x");
    // An element made under an option is reached with brackets, not with another point.
    EXPECT_EQ(Literal(root, "PAGE1.Addr10.value[inner]"), "v");
    EXPECT_EQ(Literal(root, "PAGE1.Addr10.value"), "CELL2");  // the literal beside its new element
    EXPECT_EQ(Literal(root, "global.global.vfd_date[menu]"), "mail");
}

TEST(IfsForms, RemoveAndSetFormula)
{
    CLoaded form(Fixture("Application.xfd"));
    ifsNode* root = form.Root();
    ASSERT_NE(root, nullptr);
    ifsNode* cell = UFLDereference(root, "PAGE1.CELL1", nullptr, 0);
    ASSERT_EQ(UFLRemoveEnclosure(cell, nullptr), IFS_OK);
    // Looks the item up again by name, so a stale index entry that still held the removed node
    // would be caught here. The next line checks that its neighbour kept its own entry.
    EXPECT_EQ(UFLDereference(root, "PAGE1.CELL1", nullptr, 0), nullptr);
    EXPECT_NE(UFLDereference(root, "PAGE1.CELL2", nullptr, 0), nullptr);
    // An option removed through an item reference of three parts.
    ifsNode* group = UFLDereference(root, "PAGE1.CELL2.group", nullptr, UFL_ITEM_REFERENCE);
    ASSERT_EQ(UFLRemoveEnclosure(group, nullptr), IFS_OK);
    EXPECT_EQ(Literal(root, "PAGE1.CELL2.group"), std::nullopt);
    // The root is the handle of the whole form and goes only through UFLDestroy.
    EXPECT_NE(UFLRemoveEnclosure(root, nullptr), IFS_OK);

    ifsNode* value = UFLDereference(root, "PAGE1.Addr10.value", nullptr, UFL_OPTION_REFERENCE | UFL_FOR_FORMULA);
    EXPECT_EQ(UFLSetFormula(value, "toggle(a)"), IFS_OK);
    EXPECT_EQ(Info(value).formula, "toggle(a)");
    EXPECT_EQ(UFLSetFormula(value, ""), IFS_OK);
    // An empty formula takes the formula away altogether: the result is nullopt, not an empty
    // string.
    EXPECT_EQ(Info(value).formula, std::nullopt);
    EXPECT_NE(UFLSetFormula(root, "x"), IFS_OK);
    // XML 1.0 has no way to write this character, not even as a reference, so it is refused when
    // set and not first at the save.
    EXPECT_NE(UFLSetFormula(value, "\x02"), IFS_OK);
    EXPECT_NE(UFLSetLiteralByRef(root, "PAGE1.Addr10", nullptr, "x"), IFS_OK);  // an item has no literal
    EXPECT_NE(UFLSetLiteralByRef(root, "PAGE1.Addr10.value", nullptr, "\x1F"), IFS_OK);
}

// Guards the index of items: the first of two equal sids wins, and removing it must bring the
// second forward. Erasing the entry alone would make P.A unreachable while an item of that sid is
// still in the page.
TEST(IfsForms, DuplicateSidComesForwardWhenTheFirstGoes)
{
    CTempDir tmp;
    WriteFile(tmp / "dup.xfd", "<XFDL><page sid=\"P\"><field sid=\"A\"><value>one</value></field>"
                               "<field sid=\"A\"><value>two</value></field></page></XFDL>");
    CLoaded form(tmp / "dup.xfd");
    ASSERT_NE(form.Root(), nullptr);
    EXPECT_EQ(Literal(form.Root(), "P.A.value"), "one");
    ASSERT_EQ(UFLRemoveEnclosure(UFLDereference(form.Root(), "P.A", nullptr, 0), nullptr), IFS_OK);
    EXPECT_EQ(Literal(form.Root(), "P.A.value"), "two");
    EXPECT_EQ(UFLDestroy(form.Root()), IFS_OK);
    // The engine must recognise a root it has already released and answer with an error. The
    // destructor of the holder depends on the same answer, as it passes this root in once more.
    EXPECT_NE(UFLDestroy(form.Root()), IFS_OK);  // a root handed back twice
}

TEST(IfsForms, SaveKeepsModeAndAFailedSaveLeavesTheOldForm)
{
    CTempDir tmp;
    const fs::path path = tmp / "form.xfd";
    fs::copy_file(Fixture("Application.xfd"), path);
    // Mode 0640. A save that puts a new file in the old one's place has to carry the mode over,
    // which the last check verifies.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    const std::string before = ReadFile(path);
    CLoaded form(path);
    ASSERT_NE(form.Root(), nullptr);
    ASSERT_EQ(UFLSetLiteralByRef(form.Root(), "PAGE1.Name_Applicant10.value", nullptr, "changed"), IFS_OK);

    // The write stops midway: the file size limit is below the form's size.
    struct sigaction ignore {}, old {};
    // By default this signal ends the process when a write passes the size limit. Ignored, the
    // write fails with an error instead, which is the path to be tested.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit {}, saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int failed = UFLWriteForm(form.Root(), path.c_str(), nullptr, 0);
    // The limit holds for the whole process, so it is put back before any check runs; a report
    // written to a file could otherwise fail as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(failed, IFS_ERR_WRITE);
    EXPECT_EQ(ReadFile(path), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp.Path()))
        left.push_back(entry.path().filename().string());
    // Nothing but the form is left, so the partly written file was cleaned up.
    EXPECT_EQ(left, std::vector<std::string>{"form.xfd"});

    // The directory "no" does not exist, and a save does not create it.
    EXPECT_NE(UFLWriteForm(form.Root(), (tmp / "no" / "such.xfd").c_str(), nullptr, 0), IFS_OK);
    // The failed saves did not harm the form in memory: the same root is saved now, with its
    // change.
    ASSERT_EQ(UFLWriteForm(form.Root(), path.c_str(), nullptr, 0), IFS_OK);
    EXPECT_NE(ReadFile(path).find("changed"), std::string::npos);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A save writes UTF-8 whatever the form declared, and never puts output in the
// form's place that does not load again as the same document.
TEST(IfsForms, SavesInUtf8AndNeverReplacesAFormWithOneThatDoesNotLoad)
{
    CTempDir tmp;
    const std::string name = "PAGE1.Name_Applicant10";
    // Literals are given as UTF-8 bytes: C3 A9 is e with an acute accent and E2 82 AC the euro
    // sign. The "5" stands in a string of its own because a hex escape would take it as another
    // digit. The last row creates an option whose name is not ASCII: a name, unlike text, cannot
    // use character references, so it could not be saved under the declared encoding.
    const struct {
        const char* fixture;
        const char* option;   // an option made before the save, or null
        const char* literal;  // the value's literal before and after the save
    } cases[] = {
        {"DeclaredUtf7.xfd", nullptr, "Caf\xC3\xA9 & \xE2\x82\xAC" "5"},
        {"DeclaredHz.xfd", nullptr, "\xE4\xB8\xAD\xE6\x96\x87 text"},
        {"DeclaredAscii.xfd", "\xC3\xA9l", "plain"},
    };
    for (const auto& c : cases) {
        const fs::path path = tmp / c.fixture;
        fs::copy_file(Fixture(c.fixture), path);
        {
            CLoaded form(path);
            ASSERT_NE(form.Root(), nullptr) << c.fixture;
            // Checked before the save too, so that a wrong decoding on reading is not mistaken for
            // a fault in writing.
            EXPECT_EQ(Literal(form.Root(), name + ".value"), c.literal) << c.fixture;
            if (c.option != nullptr) {
                ASSERT_NE(UFLCreate(UFLDereference(form.Root(), name.c_str(), nullptr, 0), UFL_APPEND_CHILD, nullptr,
                                    "new", nullptr, c.option),
                          nullptr)
                    << c.fixture;
            }
            ASSERT_EQ(UFLWriteForm(form.Root(), path.c_str(), nullptr, 0), IFS_OK) << c.fixture;
        }
        const std::string saved = ReadFile(path);
        // Searching backwards from position 0 matches only at the very start, so the declaration
        // must open the file and name UTF-8 in place of the old encoding.
        EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << c.fixture;
        EXPECT_EQ(RunCommand({"xmllint", "--noout", path.string()}), 0) << c.fixture;
        CLoaded again(path);
        ASSERT_NE(again.Root(), nullptr) << c.fixture;
        EXPECT_EQ(Literal(again.Root(), name + ".value"), c.literal) << c.fixture;
        if (c.option != nullptr) {
            EXPECT_EQ(Literal(again.Root(), name + "." + c.option), "new") << c.fixture;
        }
    }

    // A form that would not load again is not written: a literal longer than
    // the reader takes, and a form of an encoding nobody knows, which is never
    // read in the first place.
    const fs::path path = tmp / "form.xfd";
    fs::copy_file(Fixture("DeclaredAscii.xfd"), path);
    const std::string before = ReadFile(path);
    {
        CLoaded form(path);
        ASSERT_NE(form.Root(), nullptr);
        // One character more than the ten million libxml2 takes in a text node by default. Setting
        // it succeeds, and only the save, which loads its own output again, finds the limit.
        const std::string tooLong(10000001, 'x');
        ASSERT_EQ(UFLSetLiteralByRef(form.Root(), (name + ".value").c_str(), nullptr, tooLong.c_str()), IFS_OK);
        EXPECT_EQ(UFLWriteForm(form.Root(), path.c_str(), nullptr, 0), IFS_ERR_WRITE);
    }
    EXPECT_EQ(ReadFile(path), before);
    const fs::path unknown = tmp / "unknown.xfd";
    std::string unknownText = before;
    // The count 8 is the length of "US-ASCII". If the fixture no longer contained it, replace
    // would throw and the test would fail rather than pass for nothing.
    unknownText.replace(unknownText.find("US-ASCII"), 8, "X-NO-SUCH-ENCODING");
    WriteFile(unknown, unknownText);
    EXPECT_EQ(UFLReadForm(unknown.c_str(), 0), nullptr);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp.Path()))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DeclaredAscii.xfd", "DeclaredHz.xfd", "DeclaredUtf7.xfd", "form.xfd",
                                              "unknown.xfd"}));
}

TEST(IfsForms, HostileFormsAreRefused)
{
    CTempDir tmp;
    // The file really exists, so the external entity below is not refused merely because its
    // target cannot be opened.
    WriteFile(tmp / "secret.txt", "secret");
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, c 1000, and h
    // 100 million, from a text of well under a thousand characters.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE XFDL [<!ENTITY a \"aaaaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                             "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                             "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                             "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                             "<XFDL><page sid=\"P\"><field sid=\"F\"><value>&h;</value></field></page></XFDL>";
    std::string deep = "<XFDL><page sid=\"P\"><field sid=\"F\"><value>";
    // With the four elements around them this makes a depth of 304, above the 256 that libxml2
    // allows by default.
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    deep += "</value></field></page></XFDL>";
    // A shift by 20 multiplies by 1048576, so this is a single text of 52428800 characters.
    const std::string huge =
        "<XFDL><page sid=\"P\"><field sid=\"F\"><value>" + std::string(50u << 20, 'x') + "</value></field></page></XFDL>";
    // Every row must give a null root. The gzip row passes its length of 8 because the text
    // contains zero bytes, at which a plain C string would end.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"external.xfd", "<?xml version=\"1.0\"?><!DOCTYPE XFDL [<!ENTITY x SYSTEM \"file://" +
                             (tmp / "secret.txt").string() +
                             "\">]><XFDL><page sid=\"P\"><field sid=\"F\"><value>&x;</value></field></page></XFDL>"},
        {"bomb.xfd", bomb},
        {"doctype.xfd", "<!DOCTYPE XFDL SYSTEM \"http://example.com/xfdl.dtd\"><XFDL/>"},
        {"deep.xfd", deep},
        {"huge.xfd", huge},
        {"undeclared.xfd", "<XFDL><page sid=\"P\"><field sid=\"F\"><value>&x;</value></field></page></XFDL>"},
        {"broken.xfd", "<XFDL><page sid=\"P\">"},
        {"empty.xfd", ""},
        {"gzip.xfd", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8)},
    };
    for (const auto& c : cases) {
        const fs::path path = tmp / c.name;
        WriteFile(path, c.text);
        // Taken before the read to show that reading, even when it fails, does not write to the
        // file.
        const auto modified = fs::last_write_time(path);
        ifsNode* root = UFLReadForm(path.c_str(), 0);
        EXPECT_EQ(root, nullptr) << c.name;
        EXPECT_EQ(fs::last_write_time(path), modified) << c.name;
        // Reached only when a form was wrongly accepted; it is released so that the remaining rows
        // still run.
        if (root != nullptr)
            UFLDestroy(root);
    }
    EXPECT_EQ(UFLReadForm((tmp / "missing.xfd").c_str(), 0), nullptr);
    // A directory can exist and be opened, yet it is refused like a path that leads nowhere.
    EXPECT_EQ(UFLReadForm(tmp.Path().c_str(), 0), nullptr);
    EXPECT_EQ(UFLReadForm(nullptr, 0), nullptr);

    // Depth within the parser's limit is a form like any other; a walk of it ends.
    std::string nested = "<XFDL><page sid=\"P\"><field sid=\"F\"><value>";
    // 200 elements and the four around them make 204, which stays below the limit the deeper form
    // exceeds.
    for (int i = 0; i < 200; ++i)
        nested += "<a>";
    for (int i = 0; i < 200; ++i)
        nested += "</a>";
    nested += "</value></field></page></XFDL>";
    WriteFile(tmp / "nested.xfd", nested);
    CLoaded form(tmp / "nested.xfd");
    ASSERT_NE(form.Root(), nullptr);
    int depth = 0;
    // Follows the first child downwards until a node has none, which counts the levels because
    // each node here has a single child.
    for (ifsNode* n = form.Root(); n != nullptr; n = UFLGetChildren(n))
        ++depth;
    EXPECT_EQ(depth, 204);  // root, page, item, value and 200 array elements
}
