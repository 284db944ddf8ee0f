/*
 * Exercises CXmlDocument and CXmlNode end to end: documents are built or parsed, edited through
 * node handles, saved, and usually loaded into a second document to prove the output means the
 * same. Strings passed in and out are UTF-8, while the declaration decides the bytes of the saved
 * file. Refusals are seen as a false result or an empty node handle, with the reason in
 * LastError() of the document that was asked. Tests that touch the disk work inside their own
 * CTempDir, and the one on outside content also counts connections to a loopback listener.
 */
#include "XmlDocument.h"

#include "LoopbackListener.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The callers look for markers such as "<?xml", which cannot overlap themselves.
int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    // An empty part would match at every position and once at the end, giving the text's length
    // plus one; the loop still ends, because a search from beyond the end returns npos.
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

unsigned ModeOf(const fs::path& path)
{
    // Zeroed first, so a path that cannot be examined yields mode 0, which matches none of the
    // modes the tests expect.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits, leaving the permissions to compare with values such as
    // 0640.
    return st.st_mode & 0777;
}

} // namespace

TEST(XmlDocument, BuildSaveIndentedAndReadBack)
{
    CTempDir tmp;
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    CXmlNode root = doc.DocumentNode().AppendChild(doc.CreateElement("zuroot"));
    ASSERT_TRUE(root);
    // Holds both kinds of quote, an ampersand and angle brackets, so whichever quote the writer
    // puts round the attribute, something in the value needs escaping.
    const std::string awkward = "O'Brien & \"Sons\" <ltd>";
    ASSERT_TRUE(root.SetAttribute("owner", awkward));
    root.AppendElement("a", "1 < 2 & 3");
    // AppendElement returns the new element, so the chained call puts c inside b rather than
    // beside it.
    root.AppendElement("b").AppendElement("c", "deep");

    const std::string text = doc.SaveToString();
    // The declaration was given as an instruction, and a writer also puts one out by itself; the
    // count shows that the two do not add up to a second one.
    EXPECT_EQ(CountOf(text, "<?xml"), 1);
    EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos);
    // Four spaces for each level: a is one level below the root, and c, checked next, is two
    // levels down and so has eight. The text is escaped on the way out.
    EXPECT_NE(text.find("\n    <a>1 &lt; 2 &amp; 3</a>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n        <c>deep</c>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n</zuroot>"), std::string::npos) << text;

    const fs::path file = tmp / "out.xml";
    ASSERT_TRUE(doc.SaveFile(file)) << doc.LastError().ToString();
    std::string lint;
    // A separate parser judges the file, so a mistake shared by this class's writer and reader
    // would still show. With --noout it prints only its complaints, which become the failure
    // message.
    EXPECT_EQ(RunCommand({"xmllint", "--noout", file.string()}, &lint), 0) << lint;

    CXmlDocument back;
    ASSERT_TRUE(back.LoadFile(file)) << back.LastError().ToString();
    EXPECT_EQ(back.Root().GetName(), "zuroot");
    EXPECT_EQ(back.Root().GetAttribute("owner"), awkward);
    EXPECT_EQ(back.Root().FirstChildElement("a").GetText(), "1 < 2 & 3");
    // Indentation is layout only: it does not come back as text nodes.
    EXPECT_EQ(back.Root().Children().size(), 2u);
    // An element's text is that of its whole subtree joined in document order with no separator:
    // "1 < 2 & 3" from a, then "deep" from c inside b.
    EXPECT_EQ(back.Root().GetText(), "1 < 2 & 3deep");
}

TEST(XmlDocument, XmlInstructionBecomesTheDeclaration)
{
    CTempDir tmp;
    CXmlDocument doc;
    // Takes the two-step route, create and then append, where the previous test used
    // AddProcessingInstruction; both have to end up setting the declaration.
    CXmlNode pi = doc.CreateProcessingInstruction("xml", "version=\"1.0\" encoding=\"ISO-8859-1\"");
    ASSERT_TRUE(pi);
    ASSERT_TRUE(doc.DocumentNode().AppendChild(pi));
    EXPECT_EQ(doc.GetEncoding(), "ISO-8859-1");
    // It is the declaration, not a node of the tree.
    EXPECT_TRUE(doc.DocumentNode().Children().empty());
    // The two bytes C3 A9 are one accented letter in UTF-8. ISO-8859-1 writes that letter as the
    // single byte E9, which is what the saved file is searched for below.
    CXmlNode root = doc.DocumentNode().AppendElement("r", "caf\xC3\xA9");
    ASSERT_TRUE(root);
    // Given again (as some writers do), it still leaves one declaration.
    ASSERT_TRUE(doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"ISO-8859-1\""));

    const fs::path file = tmp / "latin.xml";
    ASSERT_TRUE(doc.SaveFile(file));
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(CountOf(bytes, "<?xml"), 1) << bytes;
    EXPECT_NE(bytes.find("encoding=\"ISO-8859-1\""), std::string::npos);
    EXPECT_NE(bytes.find("caf\xE9"), std::string::npos) << "written in the declared encoding";
    std::string lint;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", file.string()}, &lint), 0) << lint;

    CXmlDocument back;
    ASSERT_TRUE(back.LoadFile(file));
    // Loading converts back, so callers see UTF-8 whatever encoding the file has.
    EXPECT_EQ(back.Root().GetText(), "caf\xC3\xA9");
    EXPECT_EQ(CountOf(back.SaveToString(), "<?xml"), 1);
}

TEST(XmlDocument, XmlInstructionRules)
{
    CXmlDocument doc;
    CXmlNode root = doc.DocumentNode().AppendElement("r");
    // An encoding that is not known is refused when it is set, not later at save time, and the
    // reason is left in LastError().
    EXPECT_FALSE(doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"no-such-encoding\""));
    EXPECT_FALSE(doc.LastError().IsEmpty());
    EXPECT_FALSE(doc.AddProcessingInstruction("xml", "version=\"7.3\""));
    // Never inside an element, never another spelling of the reserved target.
    EXPECT_FALSE(root.AppendChild(doc.CreateProcessingInstruction("xml", "version=\"1.0\"")));
    EXPECT_FALSE(doc.CreateProcessingInstruction("XML", "version=\"1.0\""));
    // Other instructions are ordinary nodes.
    CXmlNode style = doc.AddProcessingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"v.xsl\"");
    ASSERT_TRUE(style);
    EXPECT_EQ(style.GetName(), "xml-stylesheet");
    // Searched by the full target, since "<?xml" alone would also match the start of this
    // instruction.
    EXPECT_EQ(CountOf(doc.SaveToString(), "<?xml-stylesheet"), 1);
}

// Each document here loads successfully, but what it refers to must stay out of the tree and out
// of the saved text. Refusing document types altogether is a separate option, tested next.
TEST(XmlDocument, NeverFetchesOrSubstitutesOutsideContent)
{
    CTempDir tmp;
    WriteFile(tmp / "secret.txt", "TOPSECRET");
    // Offers two ways in: a default attribute that would appear on r if the external DTD were
    // applied, and an entity that would put its marker into the text.
    WriteFile(tmp / "outer.dtd", "<!ATTLIST r extra CDATA \"FROMDTD\">\n<!ENTITY inner \"FROMDTD\">\n");
    // Has to exist before the cases are built, because their addresses come from it.
    CLoopbackListener listener;

    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"external entity to a local file",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + (tmp / "secret.txt").string() + "\">]><r>&e;</r>"},
        {"external DTD with defaults and entities",
         "<!DOCTYPE r SYSTEM \"file://" + (tmp / "outer.dtd").string() + "\"><r>&inner;</r>"},
        {"DTD on the network", "<!DOCTYPE r SYSTEM \"" + listener.Url("/d.dtd") + "\"><r>x</r>"},
        {"entity on the network",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + listener.Url("/e") + "\">]><r>&e;</r>"},
        {"parameter entity on the network",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + listener.Url("/p") + "\"> %p;]><r>x</r>"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadMemory(c.text)) << c.what << ": " << doc.LastError().ToString();
        ASSERT_TRUE(doc.Root()) << c.what;
        EXPECT_EQ(doc.Root().GetText().find("TOPSECRET"), std::string::npos) << c.what;
        // The saved text is searched as well as GetText(), since content could hang below an
        // entity reference or in the document type and show only when written out.
        EXPECT_EQ(doc.SaveToString().find("TOPSECRET"), std::string::npos) << c.what;
        EXPECT_EQ(doc.SaveToString().find("FROMDTD"), std::string::npos) << c.what;
        EXPECT_FALSE(doc.Root().HasAttribute("extra")) << c.what;
    }
    // Checked once after the loop, so a single connection made by whichever case fails the test.
    EXPECT_EQ(listener.Connections(), 0);
}

// Asked to, a load refuses a document that declares a document type, at the
// declaration itself (what follows it is not read: a broken declaration is
// not what is reported), and a scan of a file's beginning finds the same.
TEST(XmlDocument, ADocumentTypeIsRefusedWhenAsked)
{
    CTempDir tmp;
    // Little-endian UTF-16: the byte order mark FF FE, then each ASCII character followed by a
    // zero byte, so "<" becomes 3C 00. A plain byte search for "<!DOCTYPE" would miss it. The
    // string is built by appending because the zero bytes would cut short a literal read as a C
    // string.
    const std::string utf16 = [] {
        std::string text = "\xFF\xFE";
        for (const char c : std::string("<!DOCTYPE r><r>x</r>")) {
            text += c;
            text += '\0';
        }
        return text;
    }();
    const struct Case {
        const char* name;
        std::string text;
        bool declares;
    } cases[] = {
        {"the root's name alone", "<!DOCTYPE r><r>x</r>", true},
        {"an internal subset with an entity", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", true},
        {"an external document type", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>x</r>", true},
        {"a declaration whose subset is broken", "<!DOCTYPE r [<!ENTITY broken]><r>x</r>", true},
        {"after the declaration, a comment and an instruction",
         "<?xml version=\"1.0\"?>\n<!-- note -->\n<?filetype type=\"x\"?>\n<!DOCTYPE r>\n<r>x</r>", true},
        {"in UTF-16", utf16, true},
        {"none", "<?xml version=\"1.0\"?>\n<r>x</r>", false},
        {"the words in a comment", "<!-- <!DOCTYPE r> --><r>x</r>", false},
        {"the words in the root's text", "<r><![CDATA[<!DOCTYPE r>]]>&lt;!DOCTYPE r&gt;</r>", false},
    };
    // Each text goes through four entry points that have to agree: loading from memory, loading
    // from a file, and scanning by path and by descriptor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDocument doc;
        if (c.declares) {
            EXPECT_FALSE(doc.LoadMemory(c.text, CXmlDocument::kRefuseDocumentType));
            EXPECT_FALSE(doc.Root());
            EXPECT_NE(doc.LastError().message.find("document type"), std::string::npos) << doc.LastError().message;
            // The options are bits that combine; asking to keep blanks must not switch the refusal
            // off.
            EXPECT_FALSE(doc.LoadMemory(c.text, CXmlDocument::kKeepBlanks | CXmlDocument::kRefuseDocumentType));
        } else {
            EXPECT_TRUE(doc.LoadMemory(c.text, CXmlDocument::kRefuseDocumentType)) << doc.LastError().ToString();
            EXPECT_EQ(doc.Root().GetName(), "r");
        }
        const fs::path file = tmp / "doc.xml";
        WriteFile(file, c.text);
        EXPECT_EQ(XmlDeclaresDocumentType(file), c.declares);
        // The same document object is used again after a refused load, so a refusal must not
        // prevent later loads.
        EXPECT_EQ(doc.LoadFile(file, CXmlDocument::kRefuseDocumentType), !c.declares);
        // The descriptor's offset is where the caller had it.
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // An offset of 3 shows two things. The scan must start from the beginning of the file, as
        // from here "<!DOCTYPE" would read as "OCTYPE", and afterwards it must restore 3 rather
        // than rewind to 0 or stay where its reading stopped.
        ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
        EXPECT_EQ(XmlDeclaresDocumentType(fd), c.declares);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
        ::close(fd);
    }
    // Without the flag, a document type is read as before (and its entities left as references).
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadMemory("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>")) << doc.LastError().ToString();
    // A scan of the beginning reads no further than the root's start: what
    // follows it is the reader's to judge.
    WriteFile(tmp / "broken.xml", "<r><unclosed></r><!DOCTYPE r>");
    EXPECT_FALSE(XmlDeclaresDocumentType(tmp / "broken.xml"));
    // A file that cannot be opened also gives false, so false does not mean that the file exists
    // or can be parsed.
    EXPECT_FALSE(XmlDeclaresDocumentType(tmp / "missing.xml"));
}

TEST(XmlDocument, FailedLoadKeepsTheParserMessageAndLeavesTheDocumentEmpty)
{
    CTempDir tmp;
    CXmlDocument doc;
    // Loaded first so that the failing load has a tree to throw away; without it, the check for an
    // empty root would prove nothing.
    ASSERT_TRUE(doc.LoadMemory("<r><a/></r>"));
    EXPECT_FALSE(doc.LoadMemory("<r>\n<a></r>"));
    EXPECT_FALSE(doc.Root());
    EXPECT_EQ(doc.LastError().line, 2);
    EXPECT_NE(doc.LastError().message.find("mismatch"), std::string::npos) << doc.LastError().message;

    const fs::path missing = tmp / "missing.xml";
    EXPECT_FALSE(doc.LoadFile(missing));
    EXPECT_FALSE(doc.Root());
    // For a file that cannot be read, the message itself names the path. For one that is read but
    // malformed, the path is checked in the error's file field, below.
    EXPECT_NE(doc.LastError().message.find(missing.string()), std::string::npos);

    WriteFile(tmp / "broken.xml", "<r>");
    EXPECT_FALSE(doc.LoadFile(tmp / "broken.xml"));
    EXPECT_EQ(doc.LastError().file, (tmp / "broken.xml").string());
}

TEST(XmlDocument, BlankTextNodesAreDroppedUnlessAsked)
{
    // The root has three blank runs, before a, between a and b, and after b. With the two elements
    // that makes 5 children when blanks are kept and 2 when they are dropped.
    const std::string text = "<r>\n  <a>x</a>\n  <b> </b>\n</r>";
    CXmlDocument dropped;
    ASSERT_TRUE(dropped.LoadMemory(text));
    EXPECT_EQ(dropped.Root().Children().size(), 2u);
    CXmlDocument kept;
    ASSERT_TRUE(kept.LoadMemory(text, CXmlDocument::kKeepBlanks));
    EXPECT_EQ(kept.Root().Children().size(), 5u);
    // Saved without indentation, a document that kept its blanks repeats the source exactly. It is
    // searched for rather than compared whole, so anything written ahead of the root does not
    // matter.
    EXPECT_NE(kept.SaveToString(false).find(text), std::string::npos);
}

TEST(XmlDocument, XPathTakesValuesOnlyAsVariables)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<list xmlns:f=\"urn:f\">"
                               "<item name=\"plain\">1</item>"
                               "<item name=\"O'Brien &quot;Jr&quot;\">2</item>"
                               "<f:item name=\"plain\">3</f:item></list>"));
    // XPath 1.0 has no escape inside string literals, so a value holding both kinds of quote
    // cannot be written as one literal. Binding it to $n avoids building the expression from the
    // value.
    const std::string quoted = "O'Brien \"Jr\"";
    CXmlNode hit = doc.SelectSingleNode("//item[@name=$n]", {}, {{"n", quoted}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.GetText(), "2");
    // An injection attempt is just a value that matches nothing.
    EXPECT_TRUE(doc.SelectNodes("//item[@name=$n]", {}, {{"n", "x' or '1'='1"}}).empty());
    // An unprefixed name in XPath 1.0 means no namespace, so f:item is left out and 2 of the 3
    // items match.
    EXPECT_EQ(doc.SelectNodes("//item").size(), 2u);
    // A relative path starts from the node passed as context, here the root, whose children are
    // the items.
    EXPECT_EQ(doc.SelectNodes("item", doc.Root()).size(), 2u);
    // The prefix g is bound for this query alone and differs from the document's f; what has to
    // match is the address urn:f.
    EXPECT_EQ(doc.SelectNodes("//g:item[@name=$n]", {}, {{"n", "plain"}}, {{"g", "urn:f"}}).size(), 1u);
    // XPath positions start at 1, so this is the first item. The result is an attribute node,
    // which has a text of its own.
    CXmlNode attr = doc.SelectSingleNode("/list/item[1]/@name");
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr.GetType(), XmlNodeType::Attribute);
    EXPECT_EQ(attr.GetText(), "plain");
    // Namespace nodes are never handed out.
    EXPECT_TRUE(doc.SelectNodes("/list/namespace::*").empty());

    // A malformed expression gives the same empty result as one that matches nothing; LastError()
    // tells the two apart.
    EXPECT_TRUE(doc.SelectNodes("//item[").empty());
    EXPECT_FALSE(doc.LastError().IsEmpty());
    // A variable used without a value makes the query fail; it is not treated as an empty string.
    EXPECT_FALSE(doc.SelectSingleNode("//item[@name=$undefined]"));
}

TEST(XmlDocument, SaveReplacesThroughATemporaryFile)
{
    CTempDir tmp;
    CXmlDocument doc;
    doc.DocumentNode().AppendElement("r", "new");

    const fs::path fresh = tmp / "fresh.xml";
    ASSERT_TRUE(doc.SaveFile(fresh));
    // A newly created file is readable and writable by its owner alone, while a file being
    // replaced keeps the mode it had, 0640 below.
    EXPECT_EQ(ModeOf(fresh), 0600u);

    const fs::path shared = tmp / "shared.xml";
    WriteFile(shared, "<r>old</r>");
    ::chmod(shared.c_str(), 0640);
    ASSERT_TRUE(doc.SaveFile(shared));
    EXPECT_EQ(ModeOf(shared), 0640u);
    EXPECT_NE(ReadFile(shared).find("new"), std::string::npos);

    // A target that cannot be replaced stays as it was, with no temporary left behind.
    const fs::path folder = tmp / "taken";
    // The target is a folder with a file in it, which a rename cannot replace by a file, so the
    // save fails at its last step.
    WriteFile(folder / "inside.txt", "keep");
    EXPECT_FALSE(doc.SaveFile(folder));
    EXPECT_FALSE(doc.LastError().IsEmpty());
    EXPECT_EQ(ReadFile(folder / "inside.txt"), "keep");
    // Saving does not create the missing parent folder; it fails instead.
    EXPECT_FALSE(doc.SaveFile(tmp / "no-such-folder" / "x.xml"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp.Path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing. The full
    // list is compared, which would expose a leftover temporary under any name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fresh.xml", "shared.xml", "taken"}));
}

TEST(XmlDocument, NodeNamesFollowTheDom)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<?pi data?><r xmlns:p=\"urn:p\"><p:e p:a=\"1\">t<![CDATA[c]]><!--note--></p:e></r>"));
    // One row per kind of node, with the DOM name and text expected of it. Nodes without a name of
    // their own get a fixed one that starts with "#".
    struct Case { CXmlNode node; XmlNodeType type; const char* name; const char* text; };
    CXmlNode e = doc.Root().FirstChild();
    const Case cases[] = {
        {doc.DocumentNode(), XmlNodeType::Document, "#document", "tc"},
        {doc.DocumentNode().FirstChild(), XmlNodeType::ProcessingInstruction, "pi", "data"},
        {e, XmlNodeType::Element, "p:e", "tc"},
        {e.Attributes().at(0), XmlNodeType::Attribute, "p:a", "1"},
        {e.FirstChild(), XmlNodeType::Text, "#text", "t"},
        {e.FirstChild().NextSibling(), XmlNodeType::CData, "#cdata-section", "c"},
        {e.LastChild(), XmlNodeType::Comment, "#comment", "note"},
    };
    for (const Case& c : cases) {
        // Stops the test on an empty handle, so a wrong step through the siblings is reported by
        // name before the handle is asked for anything.
        ASSERT_TRUE(c.node) << c.name;
        EXPECT_EQ(c.node.GetType(), c.type) << c.name;
        EXPECT_EQ(c.node.GetName(), c.name);
        EXPECT_EQ(c.node.GetText(), c.text) << c.name;
    }
    // GetName() keeps the prefix, "p:e", whereas the local name and the namespace address are
    // given separately.
    EXPECT_EQ(e.GetLocalName(), "e");
    EXPECT_EQ(e.GetNamespaceUri(), "urn:p");
}

TEST(XmlDocument, TreeEditsKeepHandlesValid)
{
    CXmlDocument doc;
    CXmlNode root = doc.DocumentNode().AppendChild(doc.CreateNode(XmlNodeType::Element, "root"));
    ASSERT_TRUE(root);
    // Adjacent texts stay two nodes; both handles keep working.
    CXmlNode t1 = root.AppendText("one ");
    CXmlNode t2 = root.AppendChild(doc.CreateText("two"));
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(root.Children().size(), 2u);
    // Changes only the second node. Had the two texts been merged when appended, "one " would have
    // been lost and the text below would be "2".
    t2.SetText("2");
    EXPECT_EQ(root.GetText(), "one 2");

    // The DOM's refusals.
    EXPECT_FALSE(doc.DocumentNode().AppendChild(doc.CreateElement("second")));
    EXPECT_FALSE(doc.DocumentNode().AppendChild(doc.CreateText("loose")));
    CXmlNode child = root.AppendElement("child");
    // root is the parent of child, so this would make a cycle.
    EXPECT_FALSE(child.AppendChild(root));
    EXPECT_FALSE(doc.CreateElement("bad name"));
    CXmlDocument other;
    // A node belongs to the document that created it; it has to come through ImportNode, as
    // further down, before it can be attached here.
    EXPECT_FALSE(root.AppendChild(other.CreateElement("foreign")));

    // Moving, detaching, importing, attributes as nodes.
    CXmlNode moved = child.AppendChild(t1);
    EXPECT_EQ(moved, t1);
    EXPECT_EQ(root.GetText(), "2one ");
    // Detaching takes the node out with its subtree, so "one " leaves the root's text too, but the
    // handle stays usable and can be inserted again.
    CXmlNode detached = doc.Detach(child);
    EXPECT_FALSE(detached.Parent() == root);
    EXPECT_EQ(root.GetText(), "2");
    EXPECT_TRUE(root.InsertBefore(detached, t2));
    EXPECT_EQ(root.FirstChild(), child);
    CXmlNode attr = doc.CreateNode(XmlNodeType::Attribute, "id");
    attr.SetText("7");
    // An attribute node given to AppendChild joins the element's attributes, not its children.
    EXPECT_TRUE(root.AppendChild(attr));
    EXPECT_EQ(root.GetAttribute("id"), "7");
    // Appending a second attribute of the same name replaces the first: the value goes from 7 to 8
    // and the count stays 1.
    EXPECT_TRUE(root.AppendChild(doc.CreateAttribute("id", "8")));
    EXPECT_EQ(root.GetAttribute("id"), "8");
    EXPECT_EQ(root.Attributes().size(), 1u);
    EXPECT_TRUE(root.RemoveAttribute("id"));
    EXPECT_FALSE(root.HasAttribute("id"));

    CXmlDocument source;
    ASSERT_TRUE(source.LoadMemory("<s><deep a=\"1\"><x>y</x></deep></s>"));
    // The import copies the whole subtree with its attributes. The copy belongs to doc, and source
    // keeps its own.
    CXmlNode copy = root.AppendChild(doc.ImportNode(source.Root().FirstChild()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.FirstChildElement("x").GetText(), "y");
    EXPECT_EQ(copy.GetAttribute("a"), "1");

    // Created and never attached: freed with the document (the sanitizer checks).
    doc.CreateElement("orphan").AppendElement("kid", "text");
    doc.CreateAttribute("loose", "v");
    doc.CreateComment("c");
    child.Delete();
    // With child deleted, the imported deep is the one element left; the text node "2" is not
    // counted.
    EXPECT_EQ(root.ChildElements().size(), 1u);

    // Moving the document must not move its nodes: root was obtained from doc and still has to
    // compare equal to the new owner's root.
    CXmlDocument moveTarget = std::move(doc);
    EXPECT_EQ(moveTarget.Root(), root);
    EXPECT_NE(moveTarget.SaveToString().find("<x>y</x>"), std::string::npos);
}

TEST(XmlDocument, NamespacesSurviveDetachingFromTheirDeclaration)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<r><holder xmlns:p=\"urn:p\"><p:e>1</p:e></holder></r>"));
    // The prefix p is declared on holder, which is deleted next. The detached element has to carry
    // its own declaration, or its namespace would go away with holder.
    CXmlNode e = doc.Detach(doc.Root().FirstChild().FirstChild());
    doc.Root().FirstChild().Delete();
    ASSERT_TRUE(doc.Root().AppendChild(e));
    EXPECT_EQ(e.GetNamespaceUri(), "urn:p");
    // An imported namespaced attribute brings its declaration along.
    CXmlDocument source;
    ASSERT_TRUE(source.LoadMemory("<s xmlns:q=\"urn:q\" q:a=\"1\"/>"));
    ASSERT_TRUE(doc.Root().AppendChild(doc.ImportNode(source.Root().Attributes().at(0))));
    CXmlDocument back;
    // Reading the saved text back shows that the declarations were really written, not just
    // remembered by the handles.
    ASSERT_TRUE(back.LoadMemory(doc.SaveToString())) << back.LastError().ToString();
    EXPECT_EQ(back.Root().FirstChild().GetNamespaceUri(), "urn:p");
    // The declaration of q is not counted as an attribute, so q:a is the only one.
    ASSERT_EQ(back.Root().Attributes().size(), 1u);
    EXPECT_EQ(back.Root().Attributes().at(0).GetNamespaceUri(), "urn:q");
}

// Nothing set on a document may make its saved file unreadable: a comment
// holding "--", an instruction holding "?>", an encoding the writer cannot
// give back. A document read in such an encoding is written as UTF-8.
TEST(XmlDocument, ContentThatCouldNotBeReadBackIsRefused)
{
    CXmlDocument doc;
    doc.DocumentNode().AppendChild(doc.CreateElement("r"));
    // A single dash inside a comment is allowed, as is "? >" with a space in the instruction
    // below; the checks must refuse the exact sequences and no more.
    CXmlNode comment = doc.Root().AppendChild(doc.CreateComment("fine - one dash"));
    ASSERT_TRUE(comment);
    CXmlNode pi = doc.Root().AppendChild(doc.CreateProcessingInstruction("app", "data ? > apart"));
    ASSERT_TRUE(pi);
    // XML forbids "--" inside a comment, and a final dash would run into the closing mark and give
    // "--->".
    for (const char* text : {"a--b", "ends with a dash-", "--"}) {
        EXPECT_FALSE(doc.CreateComment(text)) << text;
        // An existing node has to refuse the same text as creation does, and keep what it had; the
        // last line of the test reads the comment back.
        EXPECT_FALSE(comment.SetText(text)) << text;
    }
    for (const char* data : {"a?>b", "?>"}) {
        EXPECT_FALSE(doc.CreateProcessingInstruction("app", data)) << data;
        EXPECT_FALSE(doc.AddProcessingInstruction("app", data)) << data;
        EXPECT_FALSE(pi.SetText(data)) << data;
    }
    // Accepting this would end the declaration early and leave "<x" as markup after it.
    EXPECT_FALSE(doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"?><x"));
    // Both ways of setting the declaration are tried, since each could let an encoding through by
    // itself.
    for (const char* encoding : {"UTF-7", "UTF-32", "UTF-32LE", "x-no-such-encoding"}) {
        EXPECT_FALSE(doc.SetDeclaration("1.0", encoding)) << encoding;
        EXPECT_FALSE(doc.AddProcessingInstruction("xml", std::string("version=\"1.0\" encoding=\"") + encoding + "\""))
            << encoding;
    }
    for (const char* encoding : {"UTF-8", "utf-8", "ISO-8859-1", "UTF-16", "US-ASCII", "windows-1252"}) {
        ASSERT_TRUE(doc.SetDeclaration("1.0", encoding)) << encoding;
        CXmlDocument back;
        // The saved string holds bytes in the declared encoding, so for UTF-16 it contains zero
        // bytes. LoadMemory has to use the string's full length and work out the encoding from the
        // content.
        EXPECT_TRUE(back.LoadMemory(doc.SaveToString())) << encoding;
        EXPECT_EQ(back.Root().GetName(), "r") << encoding;
    }
    // What was refused left the document as it was: it saves and reads back.
    doc.SetDeclaration("1.0", "UTF-8");
    CXmlDocument back;
    ASSERT_TRUE(back.LoadMemory(doc.SaveToString())) << doc.SaveToString();
    EXPECT_EQ(back.Root().FirstChild().GetText(), "fine - one dash");
}

TEST(XmlDocument, ADocumentReadInAnEncodingThatCannotBeWrittenIsSavedAsUtf8)
{
    CTempDir tmp;
    // A profile declaring UTF-7 (plain letters read the same in it).
    WriteFile(tmp / "MasterProfile.XML",
              "<?xml version=\"1.0\" encoding=\"UTF-7\"?><profile><address>Block 5</address></profile>");
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(tmp / "MasterProfile.XML"));
    // The switch to UTF-8 is already visible after loading, before anything is saved.
    EXPECT_EQ(doc.GetEncoding(), "UTF-8");
    // Adds a letter outside ASCII, so the saved bytes have to agree with the new declaration;
    // plain letters would read the same either way.
    doc.Root().AppendElement("location", "Lot 7 \xC3\xA9");
    // Saves over the file the document was loaded from, the usual cycle of read, change and write.
    ASSERT_TRUE(doc.SaveFile(tmp / "MasterProfile.XML"));
    const std::string saved = ReadFile(tmp / "MasterProfile.XML");
    EXPECT_NE(saved.find("encoding=\"UTF-8\""), std::string::npos) << saved;
    CXmlDocument back;
    ASSERT_TRUE(back.LoadFile(tmp / "MasterProfile.XML")) << back.LastError().message;
    EXPECT_EQ(back.SelectSingleNode("/profile/location").GetText(), "Lot 7 \xC3\xA9");
    EXPECT_EQ(back.SelectSingleNode("/profile/address").GetText(), "Block 5");
}
