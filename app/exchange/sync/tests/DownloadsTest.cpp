// The downloads of the service: their URLs byte for byte, their wait
// messages, the names refused before anything is asked, the form placed
// read-only in its folder, and replies that arrive with success but are not
// what was asked for.
#include "ExchangeTestSupport.h"
#include "SyncTestSupport.h"

#include "sync/Downloads.h"
#include "sync/ProjectList.h"

#include <iostream>

namespace fs = std::filesystem;

namespace {

// Tail expected when another parameter stands before VERSION, hence the leading "&". With %3A
// decoded to a colon it ends in ALICE_09:05:07. Where VERSION comes straight after "?", the tests
// append the ALICE part alone.
constexpr char kUserTag[] = "&VERSION=2.4.1.0&ALICE_09%3A05%3A07";

// Fixture with a fresh service double, Temp folder and recording context per test. Tests change
// m_context or the double, call m_downloads, then compare what the double received with what the
// context recorded.
class DownloadRequestsTest : public ::testing::Test {
protected:
    // The base URL is read after Start() has succeeded, and the context gets it before a test
    // runs. Temp is made here, so the downloads find their target folder in place.
    void SetUp() override
    {
        m_service = std::make_unique<CServiceDouble>(m_dir / "service");
        m_service->AddUser(kSyncUser, kSyncPassword);
        ASSERT_TRUE(m_service->Start());
        m_context.m_server = m_service->BaseUrl();
        m_context.m_user = kSyncUser;
        fs::create_directories(m_dir / "Temp");
    }
    // Signs on through the static CClientConnect, whose m_bStatus of 1 means success. An empty
    // prefix gives "/QoVarnelLoginServlet", the prefix "app" gives "/app/QoVarnelLoginServlet".
    void Login(const std::string& prefix)
    {
        CClientConnect::RunServletExUsingPost(m_service->BaseUrl(),
                                              (prefix.empty() ? "" : "/" + prefix) + "/QoVarnelLoginServlet",
                                              "USERID=ALICE&PASSWORD=secret&VERSION=2.4.1.0&ALICE_09%3A00%3A00", 0);
        ASSERT_EQ(CClientConnect::m_bStatus, 1);
    }
    // Target of the latest recorded request, path and query as they were sent. It needs at least
    // one recorded request, since back() on an empty container is undefined.
    std::string LastTarget() const { return m_service->Requests().back().target; }

    // Members are built from top to bottom and destroyed in reverse, so the folder exists before
    // the members that use its path and goes after them. m_downloads must likewise stay below
    // m_context.
    CTempDir m_dir;
    std::unique_ptr<CServiceDouble> m_service;
    CRecordingContext m_context;
    // Built before SetUp runs, when the context has no server and Temp does not exist yet. The
    // tests therefore rely on it seeing later changes to m_context, such as the server and the
    // prefix, at the time of a call.
    CDownloadRequests m_downloads{m_context, m_dir / "Temp"};
};

// Runs a table of downloads and compares the last target as an exact string, so a change in
// parameter order, letter case or escaping fails the test even if a server would decode it to the
// same values.
TEST_F(DownloadRequestsTest, UrlsAreSentByteForByte)
{
    Login("");
    m_service->PutForm(345, "<XFDL version=\"7.5\"/>");
    m_service->PutCodeFile(7, "code");
    const fs::path file = m_dir / "Temp" / "file.xml";
    fs::path form;
    // A target here stops after VERSION, and the loop adds the user tag. The type is matched
    // without regard to case: "checklist" and "TemplateList" both find their servlets. A null wait
    // marks a download that shows a busy cursor instead of a message.
    const struct {
        const char* name;
        std::function<bool()> call;
        const char* target;
        const char* wait;
    } cases[] = {
        {"type in lower case, no date", [&] { return m_downloads.DownloadSyncFile("checklist", "", file); },
         "/QoChecklistSyncServlet?VERSION=2.4.1.0", "Synchronising check list.\nPlease wait..."},
        {"a date, encoded, before VERSION",
         [&] { return m_downloads.DownloadSyncFile("TemplateList", "05/01/2026 14:03:00", file); },
         "/QoFormTemplateAreaSyncServlet?LASTSYNCDATE=05%2F01%2F2026%2014%3A03%3A00&VERSION=2.4.1.0",
         "Synchronising template list.\nPlease wait..."},
        {"folders", [&] { return m_downloads.DownloadSyncFile("ZUFOLDER", "", file); },
         "/QoFolderSyncServlet?VERSION=2.4.1.0", "Downloading ZU_Folder information.\nPlease wait..."},
        {"code tables", [&] { return m_downloads.DownloadSyncFile("CodeTables", "25/12/2025 00:00:00", file); },
         "/QoCodeSyncServlet?LASTSYNCDATE=25%2F12%2F2025%2000%3A00%3A00&VERSION=2.4.1.0",
         "Downloading code table information.\nPlease wait..."},
        {"code files", [&] { return m_downloads.DownloadSyncFile("CODEFILES", "", file); },
         "/QoCodeFileSyncServlet?VERSION=2.4.1.0", "Downloading code file information.\nPlease wait..."},
        {"a form by its node id", [&] { return m_downloads.DownloadForm(345, "Permit A", "permit.xfdl", form); },
         "/QoFormDownloadServlet?FOLDERID=345&VERSION=2.4.1.0", "Downloading template Permit A.\nPlease wait..."},
        {"a code file by its id", [&] { return m_downloads.DownloadCodeFile(7, "calc.dll"); },
         "/QoCodeFileDownloadServlet?FILEID=7&VERSION=2.4.1.0", nullptr},
        {"the project list", [&] { return m_downloads.DownloadProjectList(PROJECT_LIST_FILE); },
         "/QoDownloadProjectListServlet?VERSION=2.4.1.0", "Downloading project list.\nPlease wait..."},
    };
    for (const auto& c : cases) {
        // Without this, front() and back() below could pick up events of the previous row.
        m_context.m_events.clear();
        EXPECT_TRUE(c.call()) << c.name;
        EXPECT_EQ(LastTarget(), std::string(c.target) + "&ALICE_09%3A05%3A07") << c.name;
        // The wait message must come first and its removal last, so the window does not stay open
        // after the call. A code file must produce exactly the two cursor events and nothing else.
        if (c.wait != nullptr) {
            EXPECT_EQ(m_context.m_events.front(), std::string("wait: ") + c.wait) << c.name;
            EXPECT_EQ(m_context.m_events.back(), "wait hidden") << c.name;
        } else {
            EXPECT_EQ(m_context.m_events, (std::vector<std::string>{"cursor", "cursor ended"})) << c.name;
        }
    }
    // A code file lands in Temp under the name passed in, while DownloadForm reports the full path
    // of its file through the last argument.
    EXPECT_EQ(ReadFile(m_dir / "Temp" / "calc.dll"), "code");
    EXPECT_EQ(form, m_dir / "Temp" / "permit.xfdl");

    // A reference with "&", "=", "#" and a blank stays one value; the service
    // has no such project.
    m_context.m_events.clear();
    EXPECT_FALSE(m_downloads.DownloadProjectProfile("P 1&2=#"));
    // The blank becomes %20, "&" %26, "=" %3D and "#" %23. Left raw, "&" would start a second
    // parameter and "#" would cut the query off. The wait message below shows the reference
    // unescaped.
    EXPECT_EQ(LastTarget(), std::string("/QoDownloadProjectProfileServlet?ProjectRefNo=P%201%262%3D%23") + kUserTag);
    EXPECT_EQ(m_context.m_events.front(), "wait: Downloading profile for project P 1&2=#.\nPlease wait...");

    // With the prefix app every URL begins with it.
    m_context.m_prefix = "app";
    // The login goes through the prefixed path too. The same m_downloads object then serves the
    // call, which shows that the prefix is taken from the context per call and not fixed at
    // construction.
    Login("app");
    EXPECT_TRUE(m_downloads.DownloadProjectList(PROJECT_LIST_FILE));
    EXPECT_EQ(LastTarget(), std::string("/app/QoDownloadProjectListServlet?VERSION=2.4.1.0&ALICE_09%3A05%3A07"));
}

// Checks refusal by counting requests: a false result alone could also come from a reply that
// failed, but an unchanged count shows that nothing was sent.
TEST_F(DownloadRequestsTest, NamesThatLeaveTheTempFolderAreNeverAskedFor)
{
    Login("");
    // Taken after the login, so that the login's own request does not count.
    const size_t nBefore = m_service->Requests().size();
    fs::path form;
    // Refused for its unknown type; the target file name is an ordinary one.
    EXPECT_FALSE(m_downloads.DownloadSyncFile("NOPE", "", m_dir / "Temp" / "x.xml"));
    // Covers the dot names, the empty name, both slash styles, a drive prefix and control
    // characters. The three download methods that take a file name must agree on them, so a new
    // rule belongs where all three reach it.
    for (const char* name : {"..", ".", "", "../calc.dll", "a/b", "a\\b", "c:calc.dll", "calc\t.dll", "calc\n.dll"}) {
        EXPECT_FALSE(m_downloads.DownloadCodeFile(7, name)) << name;
        EXPECT_FALSE(m_downloads.DownloadProjectList(name)) << name;
        EXPECT_FALSE(m_downloads.DownloadForm(1, "Form", name, form)) << name;
    }
    // Refusal is silent as well: no request goes out and no message is shown, so the false result
    // is the caller's only sign.
    EXPECT_EQ(m_service->Requests().size(), nBefore);
    EXPECT_TRUE(m_context.m_messages.empty());
}

// Places one good copy of both files, then makes the service fail in several ways and checks that
// both copies stay byte for byte the same.
TEST_F(DownloadRequestsTest, AListOrProfileIsPlacedOnlyWhenItIsAZurootDocument)
{
    Login("");
    // The type code "12abc" is deliberate: the list read at the end of this test must turn it into
    // 12.
    m_service->PutProject("PRJ000001", "ALICE", "12abc", "Building works", "<zuroot><project/></zuroot>");
    const fs::path list = m_dir / "Temp" / PROJECT_LIST_FILE;
    const fs::path profile = m_dir / "Temp" / PROFILE_FILE;
    ASSERT_TRUE(m_downloads.DownloadProjectList(PROJECT_LIST_FILE));
    ASSERT_TRUE(m_downloads.DownloadProjectProfile("PRJ000001"));
    const std::string listBefore = ReadFile(list);
    const std::string profileBefore = ReadFile(profile);

    // "<zuroot_x/>" is well-formed and its root merely begins with the right name, so a prefix
    // comparison would let it through. The last entry has the right root but declares a document
    // type, which is refused for that alone.
    for (const char* fault : {"html", "malformed", "reply <zuroot_x/>", "reply not xml", "lost", "drop", "error 500",
                              "reply <!DOCTYPE zuroot [<!ENTITY e \"x\">]><zuroot><project_group/>&e;</zuroot>"}) {
        // The first field of a fault names the servlet, and "*" there makes one setting hit both
        // downloads.
        ASSERT_TRUE(m_service->SetFaults(std::string("* * ") + fault));
        EXPECT_FALSE(m_downloads.DownloadProjectList(PROJECT_LIST_FILE)) << fault;
        EXPECT_FALSE(m_downloads.DownloadProjectProfile("PRJ000001")) << fault;
        EXPECT_EQ(ReadFile(list), listBefore) << fault;
        EXPECT_EQ(ReadFile(profile), profileBefore) << fault;
    }
    m_service->ClearFaults();
    // Nothing is left behind in the Temp folder.
    std::vector<std::string> names;
    // Directory iteration has no defined order, hence the sort before comparing. The expected list
    // is in sorted order and would need changing if either file constant were renamed past the
    // other.
    for (const auto& entry : fs::directory_iterator(m_dir / "Temp"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{PROFILE_FILE, PROJECT_LIST_FILE}));

    CProjectListArray entries;
    ASSERT_TRUE(ReadProjectListFile(list, &entries));
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].m_strProjectRef, "PRJ000001");
    // The leading digits of "12abc" are used and the rest is ignored. The code does not have to be
    // a clean number for the entry to be accepted.
    EXPECT_EQ(entries[0].m_nProjectTypeCode, 12);
    EXPECT_EQ(entries[0].m_strProjectTypeDesc, "Building works");
    EXPECT_EQ(entries[0].m_nSelected, 0);
}

// Feeds the reader small lists and checks both its result and what it adds to the caller's array.
// Element names match without regard to case, the first element of a name wins, and one bad entry
// refuses the whole file.
TEST(ProjectListFile, Reader)
{
    CScriptedPrompter prompter;
    CTempDir dir;
    // A reference stands as a folder name up to a length.
    const std::string longest(PROJECT_LIST_MAX_REF_BYTES, 'R');
    const auto entry = [](const std::string& ref) {
        return "<p><projectrefno>" + ref + "</projectrefno><project_type><type_code>1</type_code>"
               "<type_description>x</type_description></project_type></p>";
    };
    const auto list = [](const std::string& entries) {
        return "<zuroot><project_group>" + entries + "</project_group></zuroot>";
    };
    // Rows with bRead false expect no entries, including the one where a good reference precedes a
    // bad one: the reader may not hand over part of a list.
    const struct {
        const char* name;
        std::string content;
        bool bRead;
        std::vector<std::string> entries;  // "ref|code|description"
    } cases[] = {
        {"two projects", "<zuroot><project_group><a><projectrefno>P1</projectrefno><project_type><type_code>3</type_code>"
                         "<type_description>One</type_description></project_type></a><b><PROJECTREFNO>P2</PROJECTREFNO>"
                         "<Project_Type><TYPE_CODE> -4x</TYPE_CODE><Type_Description>Two</Type_Description>"
                         "</Project_Type></b></project_group></zuroot>",
         true, {"P1|3|One", "P2|-4|Two"}},
        {"empty group", "<zuroot><project_group/></zuroot>", true, {}},
        {"empty type code", "<zuroot><project_group><p><projectrefno>P1</projectrefno><project_type><type_code/>"
                            "<type_description/></project_type></p></project_group></zuroot>",
         true, {"P1|0|"}},
        {"no zuroot", "<root><project_group/></root>", false, {}},
        {"no group", "<zuroot/>", false, {}},
        {"no description", "<zuroot><project_group><p><projectrefno>P1</projectrefno><project_type><type_code>1"
                           "</type_code></project_type></p></project_group></zuroot>",
         false, {}},
        {"reference that leaves its folder", "<zuroot><project_group><p><projectrefno>../P1</projectrefno><project_type>"
                                             "<type_code>1</type_code><type_description>x</type_description>"
                                             "</project_type></p></project_group></zuroot>",
         false, {}},
        {"empty reference", "<zuroot><project_group><p><projectrefno/><project_type><type_code>1</type_code>"
                            "<type_description>x</type_description></project_type></p></project_group></zuroot>",
         false, {}},
        {"reference of the longest length", list(entry(longest)), true, {longest + "|1|x"}},
        {"reference one byte too long, after a good one", list(entry("P1") + entry(longest + "R")), false, {}},
        {"reference of 300 bytes", list(entry(std::string(300, 'R'))), false, {}},
        {"the first element of a name, its whole text",
         "<zuroot><project_group><p><projectrefno>P<b>1</b><![CDATA[A]]><!-- c --></projectrefno>"
         "<projectrefno>P2</projectrefno><project_type><type_code>1<i>2</i></type_code><type_code>3</type_code>"
         "<type_description>One &amp; <i>two</i></type_description></project_type><project_type><type_code>4"
         "</type_code><type_description>Four</type_description></project_type></p></project_group></zuroot>",
         true, {"P1A|12|One & two"}},
        {"laid out on lines", "<?xml version=\"1.0\"?>\n<!-- list -->\n<zuroot>\n  <project_group>\n    <p>\n"
                              "      <projectrefno>P1</projectrefno>\n      <project_type>\n"
                              "        <type_code>1</type_code>\n        <type_description>x</type_description>\n"
                              "      </project_type>\n    </p>\n  </project_group>\n</zuroot>\n",
         true, {"P1|1|x"}},
        {"only the first group", "<zuroot><project_group>" + entry("P1") + "</project_group><project_group>" +
                                     entry("P2") + "</project_group></zuroot>",
         true, {"P1|1|x"}},
        {"a group below another element", "<zuroot><x><project_group>" + entry("P1") + "</project_group></x></zuroot>",
         false, {}},
        {"a value under a prefix is another element",
         "<zuroot><project_group><p><a:projectrefno xmlns:a=\"urn:a\">P1</a:projectrefno><project_type>"
         "<type_code>1</type_code><type_description>x</type_description></project_type></p></project_group></zuroot>",
         false, {}},
        {"in UTF-16", [&] {
             // Builds the UTF-16 text by hand from UTF-8, as the source holds one character beyond
             // ASCII. The expected reference is UTF-8 again, so the reader has to convert what it
             // returns.
             const std::string text = list(entry("P\xC3\xBC"));
             // FF FE is the little-endian byte order mark, so the low byte of each unit comes
             // first below.
             std::string bytes = "\xFF\xFE";
             for (std::size_t i = 0; i < text.size(); ++i) {
                 // "ü" is the only character above ASCII here: U+00FC.
                 if (text.compare(i, 2, "\xC3\xBC") == 0) {
                     // The length 2 is needed because the unit FC 00 contains a zero byte; built
                     // from the bare literal the string would stop before it.
                     bytes += std::string("\xFC\0", 2);
                     // Steps over the second UTF-8 byte of the character, which has already been
                     // written as one UTF-16 unit.
                     ++i;
                 } else {
                     // Braces with two characters build a two-byte string, here the ASCII byte
                     // followed by its zero high byte.
                     bytes += std::string{text[i], '\0'};
                 }
             }
             return bytes;
         }(),
         true, {"P\xC3\xBC|1|x"}},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "list.xml", c.content);
        // The array starts with one entry to show that the reader appends and does not clear it
        // first. Comparison therefore starts at index 1, and a refused file must leave nothing
        // after the old entry.
        CProjectListArray entries{ProjectListEntry{"kept", 1, "kept", 0}};
        EXPECT_EQ(ReadProjectListFile(dir / "list.xml", &entries), c.bRead) << c.name;
        std::vector<std::string> read;
        for (size_t i = 1; i < entries.size(); ++i)
            read.push_back(entries[i].m_strProjectRef + "|" + std::to_string(entries[i].m_nProjectTypeCode) + "|" +
                           entries[i].m_strProjectTypeDesc);
        EXPECT_EQ(read, c.entries) << c.name;
    }
    // Holds after the refused rows too: a well-formed file with the wrong structure is turned down
    // without a message. The E8051 message belongs to files that cannot be loaded as XML, as
    // tested next.
    EXPECT_TRUE(prompter.Messages().empty());
    // A file that is not XML, or none at all.
    WriteFile(dir / "list.xml", "<html><body>Down");
    CProjectListArray entries;
    EXPECT_FALSE(ReadProjectListFile(dir / "list.xml", &entries));
    EXPECT_FALSE(ReadProjectListFile(dir / "missing.xml", &entries));
    // The service never sends a document type: one is refused before its
    // declarations are read, whatever they would make of the list.
    WriteFile(dir / "typed.xml", "<!DOCTYPE zuroot [<!ENTITY r \"P1\">]>" + list(entry("&r;")));
    // If the entity were expanded, the reference would be P1 and the list would pass, so the
    // refusal must come from the document type itself.
    EXPECT_FALSE(ReadProjectListFile(dir / "typed.xml", &entries));
    // UTF-16 whose text breaks off at a lone high surrogate, the list unclosed:
    // the parser halts there, which is no end of a document.
    std::string broken = "\xFF\xFE";
    // The string is ASCII, so adding a zero byte after each character gives valid little-endian
    // UTF-16.
    for (const char c : std::string("<zuroot><project_group>"))
        broken += std::string{c, '\0'};
    // 00 D8 is U+D800, a high surrogate that needs a low one after it, but 41 00 is the letter A.
    // The length 4 is explicit because the literal begins with a zero byte.
    broken += std::string("\x00\xD8\x41\x00", 4);
    WriteFile(dir / "broken.xml", broken);
    EXPECT_FALSE(ReadProjectListFile(dir / "broken.xml", &entries));
    EXPECT_TRUE(entries.empty());
    // One message per file that failed to load, in the order of the calls above. The earlier rows
    // added none, so this is the complete list.
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"E8051 - Unable to load xml file " + (dir / "list.xml").string() + " !",
                                        "E8051 - Unable to load xml file " + (dir / "missing.xml").string() + " !",
                                        "E8051 - Unable to load xml file " + (dir / "typed.xml").string() + " !",
                                        "E8051 - Unable to load xml file " + (dir / "broken.xml").string() + " !"}));
}

// A list within its download limit whose entries carry millions of elements
// the reader never looks at, beside the values and inside one: read whole
// into a tree it took some 150 MB. The memory follows the entries kept.
TEST(ProjectListFile, MemoryFollowsTheEntriesNotTheElementsOfTheFile)
{
    // Collects the messages shown while it exists; the last check expects that reading these large
    // lists showed none.
    CScriptedPrompter prompter;
    CTempDir dir;
    // "beside" goes in as a sibling before the reference, "inside" goes within the description
    // after its text. Together they cover elements the reader skips and elements inside a value it
    // is collecting.
    const auto entry = [](const std::string& ref, const std::string& beside, const std::string& inside) {
        return "<p>" + beside + "<projectrefno>" + ref + "</projectrefno><project_type><type_code>1</type_code>"
               "<type_description>x" + inside + "</type_description></project_type></p>";
    };
    std::string fill;
    // An "<a/>" takes 4 bytes, so a 4 MB limit gives roughly a million of them. The 1024 bytes
    // held back leave room for the two entries and the tags around them.
    for (long long n = 0; n < (PROJECT_LIST_MAX_BYTES - 1024) / 4; ++n)
        fill += "<a/>";
    const struct {
        const char* name;
        std::string beside;
        std::string inside;
    } cases[] = {
        {"beside the values", "<x>" + fill + "</x>", ""},
        {"inside a value", "", fill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // P2 follows the filled entry, so the reader must also find its way back to the right
        // depth after a long run of skipped elements.
        const std::string list = "<zuroot><project_group>" + entry("P1", c.beside, c.inside) + entry("P2", "", "") +
                                 "</project_group></zuroot>";
        // A list over the limit would no longer stand for a file the download lets through, so the
        // size is checked before measuring.
        ASSERT_LE(static_cast<long long>(list.size()), PROJECT_LIST_MAX_BYTES);
        WriteFile(dir / "list.xml", list);
        CProjectListArray entries;
        // Restarted after the list has been built and written, so the test's own large strings
        // belong to the starting value and not to the growth caused by the reader.
        const long nBefore = RestartPeakMemoryKiB();
        ASSERT_TRUE(ReadProjectListFile(dir / "list.xml", &entries));
        // VmHWM is the peak resident size that Linux keeps for the process. Reading it right after
        // the call keeps later allocations out of the figure.
        const long nPeak = ProcessStatusKiB("VmHWM");
        std::cout << "[ peak     ] a list of " << list.size() << " bytes, its elements " << c.name << ": "
                  << nBefore << " KiB before, peak " << nPeak << " KiB" << std::endl;
        // Both values are in KiB, so the allowance is 32 MiB: room for buffers and allocator
        // noise, yet far below what a tree of the whole file took.
        EXPECT_LE(nPeak - nBefore, 32 * 1024);
        ASSERT_EQ(entries.size(), 2U);
        EXPECT_EQ(entries[0].m_strProjectRef, "P1");
        EXPECT_EQ(entries[1].m_strProjectRef, "P2");
    }
    EXPECT_TRUE(prompter.Messages().empty());
}

// The form download of the document: into its folder, read-only, replacing the
// old copy only with a complete form.
class FormDownloadTest : public SyncTest {
protected:
    // The order matters: the base class prepares the database and document, the rows go in next,
    // and LoadAreas then reads them. Rows added after LoadAreas would not be in the loaded areas.
    void SetUp() override
    {
        SyncTest::SetUp();
        // The two FD rows are folders and the FL rows are the forms under them. Folder 2 is kept
        // apart for the test in which its directory cannot be created.
        Exec("INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, STATUS) VALUES "
             "(1, 0, 'Forms', 'FD', 'A'), (345, 1, 'Permit A', 'FL', 'A'), (346, 1, 'Permit B', 'FL', 'A'), "
             "(2, 0, 'Blocked', 'FD', 'A'), (347, 2, 'Permit C', 'FL', 'A')");
        // On disk a folder takes its name from FOLDER_NAME, not from NAME: node 1 appears as
        // "forms" even though its title is "Forms".
        Exec("INSERT INTO ZU_TemplateFolder (NODE_ID, FOLDER_NAME) VALUES (1, 'forms'), (2, 'blocked')");
        // The URI of 2 for form 345 differs from the 1 of the others, so the test can recognise it
        // when it turns up in ZU_LOCAL_FORM.
        Exec("INSERT INTO ZU_Form (FORM_NODEID, FILENAME, URI) VALUES (345, 'permit.xfdl', 2), (346, 'permit-b.xfdl', 1), "
             "(347, 'permit-c.xfdl', 1)");
        m_pDoc->LoadAreas();
    }
    fs::path Placed() const { return TemplateFolder() / "forms" / "permit.xfdl"; }
    // Gives the permission bits as decimal text: mode 0400 becomes "256". The struct is zeroed
    // first, so a path that cannot be examined gives "0" and fails the comparison.
    std::string Mode(const fs::path& path)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return std::to_string(st.st_mode & 0777);
    }
};

// Follows one form through a first download, a replacement and a series of bad replies, checking
// the file, its mode and its database row together.
TEST_F(FormDownloadTest, PlacedReadOnlyAndReplacedOnlyByAForm)
{
    // The folder does not exist yet: it is made.
    m_service->PutForm(345, FormContent(345, 1));
    ASSERT_TRUE(Form(345)->Download(CDateTime(2026, 1, 5, 14, 3, 0)));
    EXPECT_EQ(ReadFile(Placed()), FormContent(345, 1));
    // Mode 0400 lets the owner read and nobody write. The copy in Temp stays after the form has
    // been placed.
    EXPECT_EQ(Mode(Placed()), std::to_string(0400));
    EXPECT_TRUE(fs::exists(TempFolder() / "permit.xfdl"));

    m_service->PutForm(345, FormContent(345, 2));
    // The placed file is already read-only here, so replacing it must work without write
    // permission on the old copy, and the new one must get the same mode again.
    ASSERT_TRUE(Form(345)->Download(CDateTime(2026, 1, 6, 0, 0, 0)));
    EXPECT_EQ(ReadFile(Placed()), FormContent(345, 2));
    EXPECT_EQ(Mode(Placed()), std::to_string(0400));
    // One row after two downloads: the record is replaced, not added to. LAST_UPDATE is the time
    // handed to the second Download call.
    EXPECT_EQ(Rows("SELECT FORM_NODEID, FILENAME, URI, LAST_UPDATE FROM ZU_LOCAL_FORM"),
              "345|permit.xfdl|2|2026-01-06 00:00:00\n");
    EXPECT_TRUE(m_prompter.Messages().empty());

    // Replies that arrive with success but are no form leave the copy whole.
    const struct {
        const char* name;
        const char* fault;   // of the double ("" none)
        const char* served;  // the form the double holds
    } replies[] = {
        {"an HTML page", "html", nullptr},
        {"a zuroot document", "", "<zuroot><error/></zuroot>"},
        {"an empty body", "", ""},
        {"a broken form", "", "<XFDL version=\"7.5\">"},
        {"an error", "error 404 1005 No form", nullptr},
        {"a form that declares a document type", "", "<!DOCTYPE XFDL [<!ENTITY v \"7.5\">]><XFDL version=\"&v;\"/>"},
    };
    for (const auto& r : replies) {
        m_prompter.Clear();
        // A null "served" leaves the double's stored form as it is; those rows get their bad reply
        // from a fault instead.
        if (r.served != nullptr)
            m_service->PutForm(345, r.served);
        ASSERT_TRUE(m_service->SetFaults(*r.fault ? std::string("QoFormDownloadServlet * ") + r.fault : ""));
        EXPECT_FALSE(Form(345)->Download(CDateTime(2026, 2, 1, 0, 0, 0))) << r.name;
        EXPECT_EQ(ReadFile(Placed()), FormContent(345, 2)) << r.name;
        EXPECT_EQ(Mode(Placed()), std::to_string(0400)) << r.name;
        // Looks at the last message alone, because messages about the cause may come before it and
        // differ from reply to reply.
        EXPECT_EQ(m_prompter.Texts().back(), "E8351 - Unable to download file Permit A.") << r.name;
        // The January date must survive although the call passed one in February: a failed
        // download may not mark the form as updated.
        EXPECT_EQ(Rows("SELECT URI, LAST_UPDATE FROM ZU_LOCAL_FORM"), "2|2026-01-06 00:00:00\n") << r.name;
    }
    m_service->ClearFaults();
}

// Blocks first the folder and then the file, by putting the wrong kind of entry at each path. Here
// the reply itself is a good form, so the failure comes from placing it.
TEST_F(FormDownloadTest, FolderOrCopyThatCannotBeMade)
{
    // A file where the folder belongs: E8352 with the folder's path.
    WriteFile(TemplateFolder() / "blocked", "not a folder");
    m_service->PutForm(347, FormContent(347, 1));
    EXPECT_FALSE(Form(347)->Download(CDateTime(2026, 1, 5, 0, 0, 0)));
    // The precise cause is shown first and the general E8351 after it; the exact comparison fixes
    // both order and number.
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{"E8352 - Failed to create template folder " +
                                            (TemplateFolder() / "blocked").string() + ".",
                                        "E8351 - Unable to download file Permit C."}));

    // A folder where the form belongs: E8353 with file name and folder.
    m_prompter.Clear();
    // The inner folder makes "permit-b.xfdl" a directory with content, which a file can neither
    // replace nor delete as if it were empty.
    fs::create_directories(TemplateFolder() / "forms" / "permit-b.xfdl" / "inside");
    m_service->PutForm(346, FormContent(346, 1));
    EXPECT_FALSE(Form(346)->Download(CDateTime(2026, 1, 5, 0, 0, 0)));
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{"E8353 - Failed to copy template permit-b.xfdl into template folder " +
                                            (TemplateFolder() / "forms").string() + ".",
                                        "E8351 - Unable to download file Permit B."}));
    EXPECT_TRUE(fs::is_directory(TemplateFolder() / "forms" / "permit-b.xfdl" / "inside"));
    // Nothing half-written stays beside it.
    std::vector<std::string> names;
    // The blocked directory must be the sole entry, so a provisional copy made in this folder has
    // to be removed when placing it fails.
    for (const auto& entry : fs::directory_iterator(TemplateFolder() / "forms"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"permit-b.xfdl"});
}

// Every kind of download has a limit of its own, and a reply past it is stopped
// while it arrives: the double sends far more than the limit, padded after a
// document the kind would take, without announcing its length. The service
// can hand the connection no more than the client took plus what the two
// loopback sockets buffer (a few MB at most), so what it sent shows where the
// transfer stopped.
TEST_F(FormDownloadTest, EachKindIsStoppedAtItsOwnLimitWhileItArrives)
{
    // 96 MiB past the limit is far more than the 16 MiB granted for buffers, so a client that read
    // to the end and refused afterwards would be caught.
    constexpr std::uint64_t kBeyond = 96ULL << 20;
    constexpr std::uint64_t kSocketBuffers = 16ULL << 20;
    // The limit of sync files comes from the configuration, unlike the constants used for the
    // other kinds. Two MB keeps it different from their limits, so a mix-up between them shows.
    m_config.m_nMaxSyncFileBytes = 2LL << 20;  // SyncFile_MaxMB=2
    m_service->PutForm(345, FormContent(345, 1));
    m_service->PutProject("PRJ000001", "ALICE", "1", "Works", "<zuroot><project/></zuroot>");
    m_service->PutSyncFile("CHECKLIST", "", Fixture("checklist_full.xml"));
    // What each download would replace.
    ASSERT_TRUE(Form(345)->Download(CDateTime(2026, 1, 5, 0, 0, 0)));
    ASSERT_TRUE(m_pDoc->DownloadProjectList(PROJECT_LIST_FILE));
    ASSERT_TRUE(m_pDoc->DownloadProjectProfile("PRJ000001"));
    // Written by hand since no checklist run has taken place; its odd content makes an overwrite
    // obvious.
    WriteFile(TempFolder() / "ZU_Checklist.XML", "the file of the last run");

    // limitText is the wording the message must contain. The form limit of 10000000 is not a whole
    // number of MB and is shown in bytes, the others in MB.
    const struct {
        const char* name;
        const char* servlet;
        long long nLimit;
        const char* limitText;
        std::function<bool()> call;
        fs::path target;
        std::vector<std::string> kindMessages;  // shown after the connection's own
    } cases[] = {
        {"a form", "QoFormDownloadServlet", FORM_DOWNLOAD_MAX_BYTES, "10000000 bytes",
         [&] { return Form(345)->Download(CDateTime(2026, 2, 1, 0, 0, 0)); }, Placed(),
         {"E8351 - Unable to download file Permit A."}},
        {"a sync file", "QoChecklistSyncServlet", 2LL << 20, "2 MB", [&] { return Run(ESyncKind::Checklists); },
         TempFolder() / "ZU_Checklist.XML", {"E8207 - Unable to download checklist data file"}},
        {"the project list", "QoDownloadProjectListServlet", PROJECT_LIST_MAX_BYTES, "4 MB",
         [&] { return m_pDoc->DownloadProjectList(PROJECT_LIST_FILE); }, TempFolder() / PROJECT_LIST_FILE, {}},
        {"a profile", "QoDownloadProjectProfileServlet", PROFILE_MAX_BYTES, "4 MB",
         [&] { return m_pDoc->DownloadProjectProfile("PRJ000001"); }, TempFolder() / PROFILE_FILE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFile(c.target);
        // For the form row the target is the placed copy, so its copy in Temp needs a check of its
        // own. The other rows must leave that file alone too.
        const std::string tempCopy = ReadFile(TempFolder() / "permit.xfdl");
        m_prompter.Clear();
        // For the sync file this is 2097152 + 100663296 = 102760448 bytes. The count handed over
        // must then lie above 2097152 and at or below 18874368.
        const std::uint64_t nSent = c.nLimit + kBeyond;
        ASSERT_TRUE(m_service->SetFaults(std::string(c.servlet) + " * large " + std::to_string(nSent)));
        EXPECT_FALSE(c.call());
        const std::uint64_t nStreamed = m_service->StreamedBytes();
        std::cout << "[ limit    ] " << c.name << ": limit " << c.nLimit << " bytes, the service handed over "
                  << nStreamed << " of " << nSent << "; peak memory of the test process " << PeakMemory()
                  << std::endl;
        // Past the limit, or the client would not have stopped; near it, or
        // the transfer went on after it.
        EXPECT_GT(nStreamed, static_cast<std::uint64_t>(c.nLimit));
        EXPECT_LE(nStreamed, c.nLimit + kSocketBuffers);
        const std::vector<std::string> texts = m_prompter.Texts();
        // Stops here when there is no message, because front() and begin() + 1 below need at least
        // one.
        ASSERT_FALSE(texts.empty());
        // The connection reports the exceeded limit first; what follows must be exactly the
        // messages of the kind, which for the list and the profile means none.
        EXPECT_NE(texts.front().find("larger than " + std::string(c.limitText)), std::string::npos) << texts.front();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), c.kindMessages);
        EXPECT_EQ(ReadFile(c.target), before);
        EXPECT_EQ(ReadFile(TempFolder() / "permit.xfdl"), tempCopy);
        // A name starting with a dot would be a hidden leftover of the stopped transfer, so none
        // may remain in Temp.
        for (const auto& entry : fs::directory_iterator(TempFolder()))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
    // Of the four downloads the checklist run is the one that writes to this log, and it stops
    // after its opening line. The spelling is compared as the program writes it.
    EXPECT_EQ(m_strLog, "\nSychronize checklist begin\n");

    // A form of exactly the limit, of some two million elements, is taken
    // whole; its check reads it as a stream and holds none of them.
    m_service->ClearFaults();
    m_prompter.Clear();
    const std::string head = "<XFDL version=\"7.5\">";
    const std::string tail = "</XFDL>\n";
    std::string form = head;
    // Head and tail take 20 + 8 bytes, leaving 9999972. Divided by 5 that gives 1999994 elements,
    // or 9999970 bytes.
    for (std::size_t n = (FORM_DOWNLOAD_MAX_BYTES - head.size() - tail.size()) / 5; n > 0; --n)
        form += "<a/>\n";
    // Fills the remainder of the division, here two blanks, so that the form reaches the limit to
    // the byte.
    form.append(FORM_DOWNLOAD_MAX_BYTES - form.size() - tail.size(), ' ');
    form += tail;
    m_service->PutForm(345, form);
    EXPECT_TRUE(Form(345)->Download(CDateTime(2026, 2, 2, 0, 0, 0)));
    std::cout << "[ limit    ] a form of " << form.size() << " bytes placed; peak memory of the test process "
              << PeakMemory() << std::endl;
    // A form of exactly 10000000 bytes must pass, so the limit is inclusive and a reply is refused
    // from one byte more.
    EXPECT_EQ(fs::file_size(Placed()), static_cast<std::uintmax_t>(FORM_DOWNLOAD_MAX_BYTES));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// The program's form download is the one every document uses once installed.
TEST_F(FormDownloadTest, InstalledForEveryDocument)
{
    // Takes away the document's own downloader, and the first Download must fail. After the
    // install the same document succeeds, so the default is looked up at the time of the call and
    // not copied when a document is created.
    m_pDoc->SetTemplateFormDownloader({});
    m_service->PutForm(345, FormContent(345, 1));
    EXPECT_FALSE(Form(345)->Download(CDateTime(2026, 1, 5, 0, 0, 0)));
    InstallTemplateFormDownload();
    EXPECT_TRUE(Form(345)->Download(CDateTime(2026, 1, 5, 0, 0, 0)));
    // The default is shared by the documents of the process, so it is emptied again for later
    // tests. The checks before it are EXPECT and not ASSERT, so a failure does not skip this line.
    SetDefaultTemplateFormDownloader({});
    EXPECT_EQ(ReadFile(Placed()), FormContent(345, 1));
}

} // namespace
