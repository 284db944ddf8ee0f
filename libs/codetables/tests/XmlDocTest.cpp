// The library's XML document functions: layout of appended elements, load and
// save failures with their messages, the declaration, and safe parsing.

#include "XmlDoc.h"

#include "Golden.h"
#include "LogLines.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Golden(const std::string& name)
{
    return SourcePath("libs/codetables/tests/golden/" + name);
}

// Relies on xmllint's exit status, which is 0 for a file that parses. With --noout the document
// itself is not printed, so a failing test can show the output as the reason.
bool XmllintAccepts(const fs::path& file, std::string* output = nullptr)
{
    return RunCommand({"xmllint", "--noout", file.string()}, output) == 0;
}

// Follows the path or address in the message of a failed load. The tests expect the same ending
// for a missing file, a broken one, a folder, an empty path and a server that does not answer.
const std::string kNotFound = "  ----  file not found / parse error.";

// A document built only through the exports, as the registration program builds
// its profile.
CXmlDocument* BuildSample()
{
    // The caller takes over the document and has to release it, normally through
    // SaveXMLAndReleaseDoc with the last argument 1.
    CXmlDocument* doc = CreateXMLDoc();
    AddProcessingInstruction(doc, "xml", "version=\"1.0\" ");
    AddProcessingInstruction(doc, "xml-stylesheet", "type=\"text/xsl\" href=\"ZU_Project.xsl\"");
    // An empty node as parent means the document itself, so this element becomes the root.
    CXmlNode root = AddXMLLeafNode(doc, {}, "zuroot", "");
    AddXMLLeafNode(doc, root, "a", "1");
    AddXMLLeafNode(doc, root, "b", "2");
    AddXMLLeafNode(doc, root, "c", "3");
    CXmlNode group = AddXMLLeafNode(doc, root, "group", "");
    // The ampersand and the quote here, and the "<" in the item below, must be escaped on saving,
    // or xmllint would refuse the file.
    AddAttribute(doc, group, "kind", "k&\"q");
    AddXMLLeafNode(doc, group, "item", "x < y");
    AddXMLLeafNode(doc, group, "empty", "");
    return doc;
}

} // namespace

TEST(XmlDocTest, AppendedElementsAreIndentedAndSurviveSaveAndLoad)
{
    CScriptedPrompter prompter;
    CTempDir tmp;
    const fs::path first = tmp / "first.xml";
    // The last argument 1 releases the document as part of the call, so the pointer from
    // BuildSample need not be kept.
    ASSERT_EQ(SaveXMLAndReleaseDoc(BuildSample(), first.c_str(), 1), 0);
    EXPECT_TRUE(MatchesGolden(ReadFile(first), Golden("Indented.xml")));
    std::string lint;
    EXPECT_TRUE(XmllintAccepts(first, &lint)) << lint;

    // Loaded and saved unchanged: the same bytes.
    const fs::path second = tmp / "second.xml";
    // A failed load is caught here too: saving a null document returns -1, not 0.
    ASSERT_EQ(SaveXMLAndReleaseDoc(LoadXMLDoc(first.c_str()), second.c_str(), 1), 0);
    EXPECT_EQ(ReadFile(second), ReadFile(first));

    // Changed after loading: new elements line up with the loaded ones.
    CXmlDocument* doc = LoadXMLDoc(second.c_str());
    ASSERT_NE(doc, nullptr);
    // With 0 as the fourth argument GetNode only selects; the text in the last argument matters
    // only when a node is created.
    CXmlNode root = GetNode(doc, doc->DocumentNode(), "zuroot", 0, "");
    ASSERT_TRUE(root);
    EXPECT_EQ(SetNodeText(GetNode(doc, root, "b", 0, ""), "changed"), 0);
    CXmlNode added = GetNode(doc, root, "group", 0, "");
    EXPECT_TRUE(AddXMLLeafNode(doc, added, "added", "new"));
    // No "d" exists yet, so the flag 1 makes GetNode create it under the root with the text
    // "more".
    EXPECT_TRUE(GetNode(doc, root, "d", 1, "more"));
    const fs::path third = tmp / "third.xml";
    ASSERT_EQ(SaveXMLAndReleaseDoc(doc, third.c_str(), 1), 0);
    EXPECT_TRUE(MatchesGolden(ReadFile(third), Golden("Changed.xml")));
    EXPECT_TRUE(XmllintAccepts(third));
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST(XmlDocTest, IndentationFollowsDepthAndKeepsWhatTheParentHolds)
{
    CScriptedPrompter prompter;
    CXmlDocument* doc = CreateXMLDoc();
    CXmlNode root = AddXMLLeafNode(doc, {}, "r", "");
    // This element already holds text when it gets a child. The text must stay as it is, with the
    // line break and the indentation added behind it.
    CXmlNode words = AddXMLLeafNode(doc, root, "w", "some words");
    AddXMLLeafNode(doc, words, "x", "1");
    // The inner call runs first and returns "l1", which becomes the parent of "l2".
    CXmlNode deep = AddXMLLeafNode(doc, AddXMLLeafNode(doc, root, "l1", ""), "l2", "");
    CXmlNode leaf;
    // The flag 1 asks for indentation, and leaf receives the appended node. At four spaces a
    // level, "l3" stands three levels below the root and so gets twelve spaces.
    EXPECT_EQ(AddXMLAppendChild(doc, deep, doc->CreateElement("l3"), &leaf, 1), 0);
    EXPECT_EQ(GetNodeName(leaf), "l3");
    // Without the flag the child is appended as it is.
    EXPECT_EQ(AddXMLAppendChild(doc, root, doc->CreateElement("flat"), nullptr, 0), 0);
    // "flat" starts at the left margin because the line break before it was already written when
    // "l1" was appended. No break follows it, so the root's end tag stands on the same line.
    EXPECT_EQ(doc->SaveToString(),
              "<?xml version=\"1.0\"?>\n"
              "<r>\n"
              "    <w>some words\n"
              "        <x>1</x>\n"
              "    </w>\n"
              "    <l1>\n"
              "        <l2>\n"
              "            <l3/>\n"
              "        </l2>\n"
              "    </l1>\n"
              "<flat/></r>\n");
    // -1 is the expected answer here: an empty path writes no file, while the flag 1 still
    // releases the document.
    EXPECT_EQ(SaveXMLAndReleaseDoc(doc, "", 1), -1);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST(XmlDocTest, ChildOfAnotherDocumentIsCopiedOver)
{
    CScriptedPrompter prompter;
    CXmlDocument* source = CreateXMLDoc();
    CXmlNode member = AddXMLLeafNode(source, AddXMLLeafNode(source, {}, "members", ""), "member", "Tan");
    CXmlDocument* target = CreateXMLDoc();
    CXmlNode members = AddXMLLeafNode(target, {}, "members", "");
    CXmlNode copied;
    // member belongs to source, yet it is appended to target. The function has to bring over a
    // copy, since a node cannot simply hang in two documents.
    EXPECT_EQ(AddXMLAppendChild(target, members, member, &copied, 1), 0);
    EXPECT_EQ(GetNodeTextXPath(target, target->DocumentNode(), "/members/member", ""), "Tan");
    // The original still has its text, which shows that the node was copied and not moved.
    EXPECT_EQ(GetNodeText(member), "Tan");
    // Each document owns its own nodes, so the order of the two releases does not matter.
    SaveXMLAndReleaseDoc(source, "", 1);
    SaveXMLAndReleaseDoc(target, "", 1);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST(XmlDocTest, DeclarationComesFromTheXmlInstruction)
{
    CScriptedPrompter prompter;
    CTempDir tmp;
    CXmlDocument* doc = CreateXMLDoc();
    CXmlNode declaration = AddProcessingInstruction(doc, "xml", "version=\"1.0\" encoding=\"ISO-8859-1\"");
    // The caller gets a node back even though this instruction ends up as the declaration of the
    // saved file.
    EXPECT_TRUE(declaration);
    // The text is given in UTF-8, where the last letter takes the two bytes C3 A9. Saved as
    // ISO-8859-1 it must become the single byte E9, as expected below.
    AddXMLLeafNode(doc, {}, "zuroot", "caf\xc3\xa9");
    // Instructions after the root stand after it, in the order of the calls.
    EXPECT_TRUE(AddProcessingInstruction(doc, "filetype", "type=\"MasterProfile\""));
    const fs::path file = tmp / "declared.xml";
    ASSERT_EQ(SaveXMLAndReleaseDoc(doc, file.c_str(), 1), 0);
    const std::string text = ReadFile(file);
    // rfind with position 0 can match only at the start of the text, so this checks a prefix and
    // leaves open what follows the last instruction.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<zuroot>caf\xe9</zuroot>\n"
                         "<?filetype type=\"MasterProfile\"?>",
                         0),
              0u)
        << text;
    // The search starts at 1 to skip the declaration at position 0. A second "<?xml" would mean
    // that the instruction was written as a node as well, and the file would not be well-formed.
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos);
    std::string lint;
    EXPECT_TRUE(XmllintAccepts(file, &lint)) << lint;
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST(XmlDocTest, DomFailuresAreShownAndReturnNothing)
{
    struct Case {
        const char* name;
        std::function<bool(CXmlDocument*)> call;  // true when the result says failure
        const char* message;
    };
    // Several messages name an inner step and not the function called. GetNode, for instance,
    // creates a missing node through AddXMLLeafNode with the whole path as its name;
    // "missing/child" is no valid element name, so the message is the one for a bad name.
    const std::vector<Case> cases = {
        {"bad element name", [](CXmlDocument* d) { return !AddXMLLeafNode(d, d->Root(), "1bad", "t"); },
         "XML Error: Unable to createNode for AddXMLLeafNode."},
        {"path cannot be created",
         [](CXmlDocument* d) { return !GetNode(d, d->Root(), "missing/child", 1, "t"); },
         "XML Error: Unable to createNode for AddXMLLeafNode."},
        {"second root element", [](CXmlDocument* d) { return !AddXMLLeafNode(d, {}, "second", ""); },
         "XML Error: Unable to appendChild for AddXMLAppendChild."},
        {"append under a text node",
         [](CXmlDocument* d) {
             // The first child of the root is its text "words", and a text node cannot have
             // children.
             return AddXMLAppendChild(d, d->Root().FirstChild(), d->CreateElement("x"), nullptr, 0) == E_FAIL;
         },
         "XML Error: Unable to appendChild for AddXMLAppendChild."},
        {"bad attribute name", [](CXmlDocument* d) { return !AddAttribute(d, d->Root(), "a b", "v"); },
         "XML Error: Unable to createAttribute for AddAttribute."},
        {"attribute on no element", [](CXmlDocument* d) { return !AddAttribute(d, {}, "a", "v"); },
         "XML Error: Unable to appendChild attribute for AddAttribute."},
        {"declaration of another version",
         [](CXmlDocument* d) { return !AddProcessingInstruction(d, "xml", "version=\"2.0\""); },
         "XML Error: Unable to createProcessingInstruction for AddProcessingInstruction."},
        {"reserved target", [](CXmlDocument* d) { return !AddProcessingInstruction(d, "XML", "x"); },
         "XML Error: Unable to createProcessingInstruction for AddProcessingInstruction."},
        {"text of the document node", [](CXmlDocument* d) { return SetNodeText(d->DocumentNode(), "x") == E_FAIL; },
         "XML Error: Unable to put_text for SetNodeText."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompter for each case keeps the count below to the messages of that case alone.
        CScriptedPrompter prompter;
        CXmlDocument* doc = CreateXMLDoc();
        AddXMLLeafNode(doc, {}, "root", "words");
        EXPECT_TRUE(c.call(doc));
        // Has to be an ASSERT, because the next lines read the first message and there may be
        // none.
        ASSERT_EQ(prompter.Messages().size(), 1u);
        EXPECT_EQ(prompter.Messages()[0].text, c.message);
        // The mask keeps only the bits for the set of buttons, so an icon in the type does not
        // affect the comparison.
        EXPECT_EQ(prompter.Messages()[0].type & MB_TYPEMASK, unsigned(MB_OK));
        SaveXMLAndReleaseDoc(doc, "", 1);
    }
}

TEST(XmlDocTest, MissingDocumentOrNodeGivesNothingWithoutMessage)
{
    CScriptedPrompter prompter;
    CXmlDocument* doc = CreateXMLDoc();
    CXmlNode root = AddXMLLeafNode(doc, {}, "root", "");
    // A missing document or node counts as nothing to do, not as an XML error. The results say
    // failure, but no message may appear, which the last line of the test checks for all these
    // calls together.
    EXPECT_FALSE(AddXMLLeafNode(nullptr, root, "a", ""));
    EXPECT_FALSE(AddProcessingInstruction(nullptr, "pi", ""));
    EXPECT_FALSE(GetNode(nullptr, root, "a", 1, ""));
    EXPECT_EQ(AddXMLAppendChild(nullptr, root, root, nullptr, 1), -1);
    EXPECT_EQ(AddXMLAppendChild(doc, root, {}, nullptr, 1), -1);
    EXPECT_EQ(SetNodeText({}, "x"), -1);
    // The readers have no error value of their own: for an empty node they return an empty string,
    // the same as for an element without text.
    EXPECT_EQ(GetNodeText({}), "");
    EXPECT_EQ(GetNodeName({}), "");
    EXPECT_EQ(SaveXMLAndReleaseDoc(nullptr, "/tmp/never.xml", 1), -1);
    SaveXMLAndReleaseDoc(doc, "", 1);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST(XmlDocTest, GetNodeSelectsOrCreates)
{
    CScriptedPrompter prompter;
    CXmlDocument* doc = CreateXMLDoc();
    CXmlNode root = AddXMLLeafNode(doc, {}, "root", "");
    AddXMLLeafNode(doc, AddXMLLeafNode(doc, root, "a", ""), "b", "deep");
    AddXMLLeafNode(doc, root, "blank", "");
    // Kept as text to show that a lookup without the create flag leaves the whole document
    // unchanged, not only the root.
    const std::string before = doc->SaveToString();

    EXPECT_FALSE(GetNode(doc, root, "missing", 0, "t"));
    EXPECT_EQ(doc->SaveToString(), before);
    EXPECT_EQ(GetNodeText(GetNode(doc, root, "a/b", 0, "")), "deep");
    // An absolute path starts at the document whatever the context is, but a context node still
    // has to be given.
    EXPECT_EQ(GetNodeName(GetNode(doc, doc->DocumentNode(), "/root/a", 0, "")), "a");

    struct Case {
        CXmlNode context;
        const char* path;
        const char* defaultText;
        const char* expected;
    };
    // The default text stands in only when a search was possible and found nothing. A selected but
    // empty element gives its own empty text, and without a context node or a document the result
    // is empty, not the default.
    const Case cases[] = {
        {root, "a/b", "dflt", "deep"},
        {root, "blank", "dflt", ""},     // selected, empty
        {root, "nothing", "dflt", "dflt"},
        {root, "[bad", "dflt", "dflt"},  // an expression the parser refuses selects nothing
        {{}, "a/b", "dflt", ""},         // no context node
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNodeTextXPath(doc, c.context, c.path, c.defaultText), c.expected) << c.path;
    EXPECT_EQ(GetNodeTextXPath(nullptr, root, "a/b", "dflt"), "");

    CXmlNode made = GetNode(doc, root, "missing", 1, "made");
    EXPECT_EQ(GetNodeText(made), "made");
    EXPECT_EQ(made.Parent(), root);
    // The second call finds the node made by the first, so the flag 1 creates nothing and a
    // repeated call does not pile up elements.
    EXPECT_EQ(GetNode(doc, root, "missing", 1, "again"), made);
    SaveXMLAndReleaseDoc(doc, "", 1);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST(XmlDocTest, SaveFailsOrReleasesOnly)
{
    CScriptedPrompter prompter;
    CTempDir tmp;
    CXmlDocument* doc = CreateXMLDoc();
    AddXMLLeafNode(doc, {}, "root", "");
    // Without a path and without the release flag the call does nothing but return -1, and the
    // document stays usable for the steps below.
    EXPECT_EQ(SaveXMLAndReleaseDoc(doc, "", 0), -1);
    EXPECT_TRUE(prompter.Messages().empty());

    const fs::path nowhere = tmp / "no-such-folder" / "x.xml";
    // The parent folder does not exist, so the save itself fails. This gives E_FAIL and a message,
    // unlike the silent -1 for an empty path, and the flag 0 keeps the document alive.
    EXPECT_EQ(SaveXMLAndReleaseDoc(doc, nowhere.c_str(), 0), E_FAIL);
    // Both failure results are negative, so a caller can test for less than 0 without telling them
    // apart.
    EXPECT_LT(E_FAIL, 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"XML Error: Unable to save document."});
    EXPECT_FALSE(fs::exists(nowhere));

    // Kept after a save without the release flag; released with an empty path.
    const fs::path kept = tmp / "kept.xml";
    EXPECT_EQ(SaveXMLAndReleaseDoc(doc, kept.c_str(), 0), 0);
    // Reads the document after the save, which is allowed only because the flag was 0.
    EXPECT_EQ(GetNodeName(doc->Root()), "root");
    EXPECT_EQ(SaveXMLAndReleaseDoc(doc, "", 1), -1);
    EXPECT_EQ(fs::directory_iterator(tmp.Path())->path(), kept);
}

TEST(XmlDocTest, LoadFailuresNameThePath)
{
    CTempDir tmp;
    WriteFile(tmp / "broken.xml", "<zuroot><a></zuroot>\n");
    // A folder exists under its path, so a check for existence alone would let it through; it
    // still has to end as "not found".
    fs::create_directory(tmp / "folder.xml");
    struct Case {
        std::string path;
        // True where the text reaches the parser and is refused. Only then is a place in the file
        // written to standard error; the other cases must leave it empty.
        bool parseError;
    };
    const std::vector<Case> cases = {
        {(tmp / "missing.xml").string(), false},
        {(tmp / "broken.xml").string(), true},
        {(tmp / "folder.xml").string(), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CScriptedPrompter prompter;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadXMLDoc(c.path.c_str()), nullptr);
        // Ends the capture begun above. Google Test allows one capture of standard error at a
        // time, so each case has to finish its own before the next begins.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(prompter.Texts(), std::vector<std::string>{c.path + kNotFound});
        if (c.parseError)
            EXPECT_NE(err.find("Error on line 1, position "), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
}

TEST(XmlDocTest, RelativePathIsTakenFromTheCurrentFolder)
{
    CScriptedPrompter prompter;
    CTempDir tmp;
    WriteFile(tmp / "rel.xml", "<r>here</r>");
    const fs::path previous = fs::current_path();
    fs::current_path(tmp.Path());
    CXmlDocument* doc = LoadXMLDoc("rel.xml");
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which could otherwise leave the test early and strand later ones in a folder that is about
    // to be deleted.
    fs::current_path(previous);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(GetNodeText(doc->Root()), "here");
    delete doc;  // a caller may also release a document this way
}

TEST(XmlDocTest, ReportErrorWritesReasonAndPlace)
{
    struct Case {
        CXmlError error;
        std::string expected;
    };
    // The first reason has no line break and gets one before the place is added. The second brings
    // its own, which must not be doubled, and has no file or line, so no place is written.
    const std::vector<Case> cases = {
        {{"Premature end of data", "p.xml", 3, 7},
         "Premature end of data\nError on line 3, position 7 in \"p.xml\".\n"},
        {{"cannot read\n", "", 0, 0}, "cannot read\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReportError(&c.error), E_FAIL);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
}

// The place names a file from outside and the reason may quote the document:
// on standard error each stays one line, escaped as the logs escape.
TEST(XmlDocTest, ReportErrorEscapesTheNameAndTheReason)
{
    // Each entry pairs a raw text with the form in which it must be shown.
    for (const CHostileLogText& c : HostileLogTexts()) {
        SCOPED_TRACE(c.name);
        // The same text goes into the reason and into the file name, so escaping just one of them
        // fails. The line break at the end of the reason is not part of the raw text and must
        // still end the line.
        const CXmlError error{"Entity '" + c.text + "' not defined\n", "/home/u/" + c.text + ".xml", 1, 12};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReportError(&error), E_FAIL);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Entity '" + c.shown + "' not defined\nError on line 1, position 12 in \"/home/u/" + c.shown +
                      ".xml\".\n");
    }
}

// A document that declares a document type is refused as one that does not
// parse: nothing it names is fetched, and no text of it is read as nothing
// (an entity's text would be, and then saved so).
TEST(XmlDocTest, LoadFetchesNothingAndRefusesADocumentType)
{
    CScriptedPrompter prompter;
    CTempDir tmp;
    WriteFile(tmp / "secret.txt", "SECRET");
    const struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"outside DTD and entities",
         "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/never.dtd\" [\n"
         "  <!ENTITY leak SYSTEM \"file://" + (tmp / "secret.txt").string() + "\">\n"
         "  <!ENTITY inner \"INNER\">\n"
         "]>\n"
         "<r><a>&leak;</a><b>&inner;</b></r>\n"},
        {"an internal entity in a title",
         "<!DOCTYPE zuroot [<!ENTITY b \"x\">]><zuroot><project><profile><title>A&b;C</title></profile></project>"
         "</zuroot>"},
        {"the root's name alone", "<!DOCTYPE zuroot><zuroot/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter is shared by all cases, so earlier messages have to go before the next
        // load.
        prompter.Clear();
        const fs::path file = tmp / "hostile.xml";
        WriteFile(file, c.text);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadXMLDoc(file.c_str()), nullptr);
        // The reason must name the document type. An ordinary parse error would also return null
        // with the same message, and so would not show that the refusal came from the declaration.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("document type"), std::string::npos);
        EXPECT_EQ(prompter.Texts(), std::vector<std::string>{file.string() + kNotFound});
        // The refused file must be left as it was, byte for byte.
        EXPECT_EQ(ReadFile(file), c.text);
    }
}

namespace {

// A loopback server that answers every request with one body (or drops it).
class COneReplyServer {
public:
    explicit COneReplyServer(std::string reply) : m_reply(std::move(reply))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in addr is still 0, so the system picks a free one and runs do not collide on a
        // fixed number. getsockname then reads back which one it was.
        bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Listening starts before the thread does, so a client that connects early waits in the
        // queue until Serve accepts it and is not refused.
        listen(m_listen, 4);
        m_thread = std::thread([this] { Serve(); });
    }
    ~COneReplyServer()
    {
        m_stop = true;
        // On Linux, shutdown wakes an accept that is blocked in the other thread, while close
        // alone would not. accept then fails, Serve returns and the join can finish; destroying a
        // thread that was not joined would end the process.
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
    }
    int Port() const { return m_port; }
    std::string Request() const
    {
        // Serve writes the request on its own thread, so it is read under the lock and returned as
        // a copy.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_request;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            const int fd = accept(m_listen, nullptr, nullptr);
            // This is the normal way out: the destructor shuts the listening socket down and
            // accept reports an error.
            if (fd < 0)
                return;
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Stored before the reply goes out, so a client that has received its answer can
                // count on Request() holding what it sent.
                m_request.assign(buffer, static_cast<std::size_t>(n));
            }
            // The length is taken from the body, for example 39 for the document used below, so
            // the client knows where the body ends.
            const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                         std::to_string(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply;
            // MSG_NOSIGNAL turns a client that has already gone into an error result; otherwise
            // SIGPIPE could end the whole test process.
            send(fd, response.data(), response.size(), MSG_NOSIGNAL);
            close(fd);
        }
    }

    std::string m_reply;
    std::string m_request;
    mutable std::mutex m_mutex;
    int m_listen = -1;
    int m_port = 0;
    // Atomic because the destructor sets it while Serve reads it on the other thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST(XmlDocTest, WebAddressIsFetchedThroughTheServerConnection)
{
    CScriptedPrompter prompter;
    COneReplyServer server("<zuroot><project>P-1</project></zuroot>");
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/files/MasterProfile.XML?v=1";
    CXmlDocument* doc = LoadXMLDoc(address.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(GetNodeTextXPath(doc, doc->DocumentNode(), "/zuroot/project", ""), "P-1");
    // The request must carry the path with its upper-case letters and the query unchanged. The
    // space after "v=1" marks the end of the target, so nothing may be added to it.
    EXPECT_EQ(server.Request().rfind("GET /files/MasterProfile.XML?v=1 ", 0), 0u) << server.Request();
    SaveXMLAndReleaseDoc(doc, "", 1);
    EXPECT_TRUE(prompter.Messages().empty());

    // Nobody listening: the same message as for a missing file.
    const std::string closed = "http://127.0.0.1:9/none.xml";
    EXPECT_EQ(LoadXMLDoc(closed.c_str()), nullptr);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{closed + kNotFound});
}
