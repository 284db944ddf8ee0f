/*
 * Checks the XML helpers on small documents parsed from text: lookups that ignore case, lenient
 * number reading, node creation, loading and saving, and the date in a server reply. Lookups
 * report success as a bool and fill an output argument, so several tests preset that argument to
 * see whether a failed lookup leaves it alone. The helper Parse supplies most of the documents,
 * and the file tests use a temporary folder.
 */
#include "XmlUtility.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Uses EXPECT because ASSERT does not compile in a function that returns a value. Broken text is
// reported as a failure, and the test then goes on with whatever document came out.
CXmlDocument Parse(const std::string& text)
{
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadMemory(text)) << doc.LastError().ToString();
    return doc;
}

} // namespace

TEST(XmlUtility, AttributesAreFoundWithoutRegardToCase)
{
    // XML itself is case-sensitive, so "Id" and "ID" may stand on one element. The lookup ignores
    // case and has to settle for one of them.
    CXmlDocument doc = Parse("<e Id=\"7 days\" ID=\"second\" count=\"-12x\" name=\"abc\" empty=\"\"/>");
    const CXmlNode e = doc.Root();

    std::string text = "untouched";
    EXPECT_TRUE(GetXmlAttribute(e, "id", text));
    EXPECT_EQ(text, "7 days") << "the first in document order";
    EXPECT_TRUE(GetXmlAttribute(e, "EMPTY", text));
    EXPECT_EQ(text, "");
    text = "untouched";
    EXPECT_FALSE(GetXmlAttribute(e, "missing", text));
    EXPECT_EQ(text, "untouched");
    // The element has no children, so this passes an empty node, which must give false and not
    // crash.
    EXPECT_FALSE(GetXmlAttribute(e.FirstChild(), "id", text));
    EXPECT_EQ(GetXmlAttribute(e, "ID"), "7 days");
    EXPECT_EQ(GetXmlAttribute(e, "missing"), "");

    struct Case { const char* name; bool found; int value; };
    // Leading digits count and the rest is ignored: "7 days" gives 7 and "-12x" gives -12. Text
    // without a number is found with value 0. For a missing attribute the output keeps its 99,
    // while the overload that returns the number gives 0.
    const Case cases[] = {{"ID", true, 7}, {"Count", true, -12}, {"name", true, 0}, {"empty", true, 0},
                          {"nothing", false, 99}};
    for (const Case& c : cases) {
        int value = 99;
        EXPECT_EQ(GetXmlAttributeInt(e, c.name, value), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(GetXmlAttributeInt(e, c.name), c.found ? c.value : 0) << c.name;
    }
}

TEST(XmlUtility, SettingAttributesTouchesOnlyElements)
{
    CXmlDocument doc = Parse("<r>text</r>");
    CXmlNode root = doc.Root();
    SetXmlAttribute(root, "owner", "O'Brien & Co");
    SetXmlAttributeLong(root, "min", INT32_MIN);
    SetXmlAttributeLong(root, "owner2", 42);
    // A text node and the document node cannot carry attributes. Both calls must do nothing, which
    // the search of the saved text confirms.
    SetXmlAttribute(root.FirstChild(), "ignored", "x");
    SetXmlAttribute(doc.DocumentNode(), "ignored", "x");
    EXPECT_EQ(root.GetAttribute("owner"), "O'Brien & Co");
    EXPECT_EQ(root.GetAttribute("min"), "-2147483648");
    EXPECT_EQ(root.GetAttribute("owner2"), "42");
    EXPECT_EQ(doc.SaveToString().find("ignored"), std::string::npos);
}

TEST(XmlUtility, NodeNameTextAndNumber)
{
    // The number follows a blank and is followed by letters, and the second element mixes text
    // with a child, so its text "acd" must be gathered through all levels.
    CXmlDocument doc = Parse("<r><n> 42abc</n><t>a<b>c</b>d</t><z>none</z><e/></r>");
    CXmlNode n, t, z, e;
    ASSERT_TRUE(FindXmlChild(doc.Root(), n, "N"));
    ASSERT_TRUE(FindXmlChild(doc.Root(), t, "t"));
    ASSERT_TRUE(FindXmlChild(doc.Root(), z, "z"));
    ASSERT_TRUE(FindXmlChild(doc.Root(), e, "e"));
    EXPECT_EQ(GetXmlNodeName(n), "n");
    EXPECT_EQ(GetXmlNodeInt(n), 42);
    EXPECT_EQ(GetXmlNodeText(t), "acd");
    EXPECT_EQ(GetXmlNodeInt(z), 0);
    EXPECT_EQ(GetXmlNodeText(e), "");
    EXPECT_EQ(GetXmlNodeName(t.FirstChild()), "#text");
}

TEST(XmlUtility, FindChildWalksEveryKindOfChild)
{
    // The document type has the same name as the root and comes first, so a search by name alone
    // would stop at the wrong node.
    CXmlDocument doc = Parse("<!DOCTYPE zuroot><zuroot>lead<!--note--><Item>1</Item><item>2</item></zuroot>");
    CXmlNode root;
    ASSERT_TRUE(FindXmlChild(doc.DocumentNode(), root, "ZUROOT"));
    EXPECT_TRUE(root.IsElement()) << "the element, not the document type";

    struct Case { const char* name; bool found; const char* text; };
    // Two children match "item" in some case, and the first one wins. Text and comments can be
    // found by their DOM names.
    const Case cases[] = {{"item", true, "1"},   {"ITEM", true, "1"},      {"#text", true, "lead"},
                          {"#comment", true, "note"}, {"missing", false, ""}};
    for (const Case& c : cases) {
        CXmlNode child;
        EXPECT_EQ(FindXmlChild(root, child, c.name), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(GetXmlNodeText(child), c.text) << c.name;
        }
    }
}

TEST(XmlUtility, FindChildByName)
{
    // The first entry has no name child and must be passed over, even when the name looked for is
    // empty. Names are compared whole, so "Road" finds neither road.
    CXmlDocument doc = Parse("<codes>"
                             "<code><value>0</value></code>"
                             "<code><name>Road A</name><value>1</value></code>"
                             "<code><NAME>road b</NAME><value>2</value></code>"
                             "</codes>");
    struct Case { const char* name; bool found; int value; };
    const Case cases[] = {{"ROAD A", true, 1}, {"Road B", true, 2}, {"Road", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        CXmlNode child;
        EXPECT_EQ(FindXmlChildByName(doc.Root(), c.name, child), c.found) << c.name;
        if (c.found) {
            CXmlNode value;
            ASSERT_TRUE(FindXmlChild(child, value, "value"));
            EXPECT_EQ(GetXmlNodeInt(value), c.value) << c.name;
        }
    }
}

TEST(XmlUtility, LoadOfAMissingOrBrokenFileGivesAnEmptyDocument)
{
    CTempDir tmp;
    WriteFile(tmp / "broken.xml", "<zuroot><a></zuroot>");
    // The document starts with a root, so the search afterwards proves that a failed load drops
    // the old content. The load still returns true, so callers have to look for the root to notice
    // the failure.
    for (const fs::path& path : {tmp / "missing.xml", tmp / "broken.xml"}) {
        CXmlDocument doc = Parse("<zuroot/>");
        EXPECT_TRUE(LoadXmlDocument(doc, path)) << path;
        CXmlNode root;
        EXPECT_FALSE(FindXmlChild(doc.DocumentNode(), root, "zuroot")) << path;
    }

    CXmlDocument doc;
    CXmlNode root = doc.DocumentNode().AppendChild(CreateXmlNode(doc, 1, "zuroot"));
    ASSERT_TRUE(root);
    // A created node belongs to no parent yet; attributes can be set first, and it enters the tree
    // with AppendChild.
    CXmlNode item = CreateXmlNode(doc, 1, "item");
    SetXmlAttributeLong(item, "id", 5);
    root.AppendChild(item);
    ASSERT_TRUE(SaveXmlDocument(doc, tmp / "saved.xml"));
    CXmlDocument back;
    ASSERT_TRUE(LoadXmlDocument(back, tmp / "saved.xml"));
    CXmlNode found;
    ASSERT_TRUE(FindXmlChild(back.Root(), found, "ITEM"));
    int id = 0;
    EXPECT_TRUE(GetXmlAttributeInt(found, "ID", id));
    EXPECT_EQ(id, 5);
}

TEST(XmlUtility, CreateNodeByDomType)
{
    CXmlDocument doc;
    // The numbers are the DOM node types: 1 element, 2 attribute, 3 text, 4 CDATA, 7 processing
    // instruction, 8 comment. Text, CDATA and comments have fixed names, so the given one is
    // ignored.
    struct Case { int type; const char* name; const char* domName; };
    const Case cases[] = {{1, "project", "project"}, {2, "id", "id"},           {3, "ignored", "#text"},
                          {4, "ignored", "#cdata-section"}, {7, "target", "target"}, {8, "ignored", "#comment"}};
    for (const Case& c : cases) {
        const CXmlNode node = CreateXmlNode(doc, c.type, c.name);
        ASSERT_TRUE(node) << c.type;
        EXPECT_EQ(GetXmlNodeName(node), c.domName);
        EXPECT_FALSE(node.Parent() == doc.DocumentNode()) << "not attached";
    }
    // Type 9 is the document itself, which cannot be created inside another, and a name with a
    // space is not valid in XML. Both give an empty node.
    EXPECT_FALSE(CreateXmlNode(doc, 9, "doc"));
    EXPECT_FALSE(CreateXmlNode(doc, 1, "two words"));
    EXPECT_FALSE(doc.Root());
}

TEST(XmlUtility, SyncDateOfAReply)
{
    struct Case { const char* reply; bool valid; };
    // The date is day first, with '/' or '-' between the parts. Element names may be in any case,
    // but the root must be the expected one: the same date below "reply" is invalid.
    const Case cases[] = {
        {"<zuroot><synchronization_date>31/12/2003 23:59:59</synchronization_date></zuroot>", true},
        {"<ZUROOT><Synchronization_Date>31-12-2003 23:59:59</Synchronization_Date></ZUROOT>", true},
        {"<zuroot><other/></zuroot>", false},
        {"<reply><synchronization_date>31/12/2003 23:59:59</synchronization_date></reply>", false},
        {"<zuroot><synchronization_date>soon</synchronization_date></zuroot>", false},
    };
    for (const Case& c : cases) {
        const CDateTime date = GetXmlSyncDate(Parse(c.reply));
        if (c.valid) {
            EXPECT_EQ(date, CDateTime(2003, 12, 31, 23, 59, 59)) << c.reply;
        } else {
            EXPECT_EQ(date.GetStatus(), CDateTime::Status::Invalid) << c.reply;
        }
    }
    EXPECT_EQ(GetXmlSyncDate(CXmlDocument()).GetStatus(), CDateTime::Status::Invalid);
}
