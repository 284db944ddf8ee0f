/*
 * Runs stylesheets through TransformXml and checks both the output and what a stylesheet is kept
 * from reaching. The fixture loads a small list and makes two sibling folders, of which only BIN
 * is passed as allowed. Each test writes its stylesheets there or outside, runs them, and looks at
 * the result, the output text and the error together. The last test needs no fixture: it checks
 * how a document's own instruction is turned into a stylesheet path.
 */
#include "XmlTransform.h"

#include "LoopbackListener.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The start tag is left open so that Sheet() can add namespace declarations before closing it; a
// caller using it directly has to supply the ">".
const char* const kHead = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

std::string Sheet(const std::string& body, const std::string& extraNamespaces = {})
{
    // xsl:import must come first, so the output element follows the body.
    return std::string(kHead) + extraNamespaces + ">\n" + body + "\n<xsl:output method=\"html\"/>\n</xsl:stylesheet>\n";
}

class XmlTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_sheets);
        fs::create_directories(m_outside);
        ASSERT_TRUE(m_source.LoadMemory("<list><item>A</item><item>B</item></list>"));
    }

    bool Run(const fs::path& sheet, std::string& output, CXmlError& error, const XmlValues& params = {})
    {
        // The allowed list holds m_sheets alone, so m_outside is out of bounds although it sits in
        // the same temporary folder.
        return TransformXml(m_source, sheet, {m_sheets}, output, params, &error);
    }

    // Has to stay the first member: members are initialised in the order they are declared, and
    // the two paths below are built from it.
    CTempDir m_tmp;
    fs::path m_sheets = m_tmp / "BIN";
    fs::path m_outside = m_tmp / "outside";
    CXmlDocument m_source;
};

} // namespace

TEST_F(XmlTransformTest, TransformsWithStringParameters)
{
    WriteFile(m_sheets / "list.xsl",
              Sheet("<xsl:param name=\"title\"/>\n"
                    "<xsl:template match=\"/\"><html><body><h1><xsl:value-of select=\"$title\"/></h1><ul>"
                    "<xsl:for-each select=\"list/item\"><li><xsl:value-of select=\".\"/></li></xsl:for-each>"
                    "</ul></body></html></xsl:template>"));
    std::string html;
    CXmlError error;
    // The value has both kinds of quote, so it must arrive as a plain string and not be evaluated
    // as an XPath expression.
    ASSERT_TRUE(Run(m_sheets / "list.xsl", html, error, {{"title", "It's \"ours\""}})) << error.ToString();
    // If A is missing, find returns npos, the largest value, and this fails. If B is missing it
    // would pass, which is why B is checked by itself next.
    EXPECT_LT(html.find("<li>A</li>"), html.find("<li>B</li>")) << html;
    EXPECT_NE(html.find("<li>B</li>"), std::string::npos) << html;
    EXPECT_NE(html.find("It's \"ours\""), std::string::npos) << html;
}

TEST_F(XmlTransformTest, ImportsAndDocumentsInsideTheAllowedFoldersWork)
{
    // Both the import and document() name their file relatively, so they are resolved against
    // main.xsl's folder and then found inside the allowed one.
    WriteFile(m_sheets / "common.xsl", Sheet("<xsl:template name=\"mark\">[common]</xsl:template>"));
    WriteFile(m_sheets / "data.xml", "<d>extra</d>");
    WriteFile(m_sheets / "main.xsl",
              Sheet("<xsl:import href=\"common.xsl\"/>\n"
                    "<xsl:template match=\"/\"><p><xsl:call-template name=\"mark\"/>"
                    "<xsl:value-of select=\"document('data.xml')/d\"/></p></xsl:template>"));
    std::string html;
    CXmlError error;
    ASSERT_TRUE(Run(m_sheets / "main.xsl", html, error)) << error.ToString();
    EXPECT_NE(html.find("<p>[common]extra</p>"), std::string::npos) << html;
}

TEST_F(XmlTransformTest, StylesheetsOutsideTheAllowedFoldersAreRefused)
{
    const std::string plain = Sheet("<xsl:template match=\"/\"><p>ran</p></xsl:template>");
    WriteFile(m_outside / "plain.xsl", plain);
    WriteFile(m_outside / "data.xml", "<d>outside</d>");
    // Makes a path that reads as if it were inside the allowed folder but leads out of it, so
    // comparing the path's text is not enough; the link has to be followed.
    fs::create_directory_symlink(m_outside, m_sheets / "link");
    WriteFile(m_sheets / "imports-outside.xsl",
              Sheet("<xsl:import href=\"../outside/plain.xsl\"/>\n<xsl:template match=\"/\"><p>x</p></xsl:template>"));
    WriteFile(m_sheets / "reads-outside.xsl",
              Sheet("<xsl:template match=\"/\"><p><xsl:value-of select=\"document('../outside/data.xml')/d\"/>"
                    "</p></xsl:template>"));

    // The first three cases are refused for where the stylesheet itself lies. The last two start
    // from an allowed stylesheet that reaches out, one by an import while it is being loaded, the
    // other by document() while it runs.
    struct Case { const char* what; fs::path sheet; };
    const Case cases[] = {
        {"a stylesheet outside", m_outside / "plain.xsl"},
        {"through a link out of the folder", m_sheets / "link" / "plain.xsl"},
        {"with .. out of the folder", m_sheets / ".." / "outside" / "plain.xsl"},
        {"importing one outside", m_sheets / "imports-outside.xsl"},
        {"reading a document outside", m_sheets / "reads-outside.xsl"},
    };
    for (const Case& c : cases) {
        std::string html;
        CXmlError error;
        EXPECT_FALSE(Run(c.sheet, html, error)) << c.what;
        EXPECT_FALSE(error.IsEmpty()) << c.what;
        EXPECT_EQ(html.find("outside"), std::string::npos) << c.what;
        // "ran" is what plain.xsl would output and "outside" is the content of data.xml, so
        // neither its execution nor its data may show, even in partial output.
        EXPECT_EQ(html.find("ran"), std::string::npos) << c.what;
    }
    // No allowed folder at all: nothing runs.
    std::string html;
    EXPECT_FALSE(TransformXml(m_source, m_sheets / "imports-outside.xsl", {}, html));
}

TEST_F(XmlTransformTest, StylesheetsCannotWriteFilesOrUseTheNetwork)
{
    CLoopbackListener listener;
    // Declaring the prefix as an extension makes the processor treat exsl:document as an
    // instruction; otherwise it would be copied to the output as an ordinary element and test
    // nothing.
    const std::string exsl = " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"";
    struct Case { const char* what; std::string sheet; fs::path mustNotExist; };
    const Case cases[] = {
        {"exsl:document to a file",
         Sheet("<xsl:template match=\"/\"><exsl:document href=\"" + (m_outside / "written.txt").string() +
                   "\" method=\"text\">leak</exsl:document><p>done</p></xsl:template>",
               exsl),
         m_outside / "written.txt"},
        {"exsl:document into a new folder",
         Sheet("<xsl:template match=\"/\"><exsl:document href=\"" + (m_outside / "made" / "w.txt").string() +
                   "\" method=\"text\">leak</exsl:document></xsl:template>",
               exsl),
         m_outside / "made"},
        {"exsl:document beside the stylesheet",
         Sheet("<xsl:template match=\"/\"><exsl:document href=\"near.txt\" method=\"text\">leak</exsl:document>"
               "</xsl:template>",
               exsl),
         m_sheets / "near.txt"},
        {"document() from the network",
         Sheet("<xsl:template match=\"/\"><p><xsl:value-of select=\"document('" + listener.Url("/d.xml") +
               "')\"/></p></xsl:template>"),
         {}},
        {"xsl:import from the network",
         Sheet("<xsl:import href=\"" + listener.Url("/i.xsl") + "\"/><xsl:template match=\"/\"/>"), {}},
    };
    for (const Case& c : cases) {
        WriteFile(m_sheets / "bad.xsl", c.sheet);
        std::string html;
        CXmlError error;
        // A forbidden access has to fail the whole transformation, not just be skipped, even where
        // the template has other output such as "done".
        EXPECT_FALSE(Run(m_sheets / "bad.xsl", html, error)) << c.what;
        EXPECT_FALSE(error.IsEmpty()) << c.what;
        // The network cases have an empty path here; for them the connection count after the loop
        // is the proof.
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.what;
        }
    }
    EXPECT_EQ(listener.Connections(), 0);
}

TEST_F(XmlTransformTest, BrokenStylesheetsReportTheirError)
{
    // The four names fail at different stages: this one is not well-formed XML, the next lacks the
    // select that xsl:value-of requires, the third stops itself while running, and missing.xsl is
    // never written.
    WriteFile(m_sheets / "malformed.xsl", std::string(kHead) + "><xsl:template match=\"/\">");
    WriteFile(m_sheets / "invalid.xsl", Sheet("<xsl:template match=\"/\"><xsl:value-of/></xsl:template>"));
    WriteFile(m_sheets / "terminates.xsl",
              Sheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop</xsl:message></xsl:template>"));
    for (const char* name : {"malformed.xsl", "invalid.xsl", "terminates.xsl", "missing.xsl"}) {
        std::string html;
        CXmlError error;
        EXPECT_FALSE(Run(m_sheets / name, html, error)) << name;
        EXPECT_FALSE(error.IsEmpty()) << name;
        // Output must stay empty on failure, so a caller cannot mistake part of a page for a
        // result.
        EXPECT_TRUE(html.empty()) << name;
    }
}

TEST(XmlStylesheet, FoundFromTheDocumentsInstruction)
{
    struct Case { const char* pi; std::optional<fs::path> expected; };
    // The attributes may come in either order and with either quote. A relative href is resolved
    // against the document's folder, so "../BIN/view.xsl" from /app/XML/page.xml gives
    // /app/BIN/view.xsl, and a file address has its %20 decoded to a space. A type other than XSL,
    // an http address or no instruction gives no path.
    const Case cases[] = {
        {"<?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?>", fs::path("/app/XML/view.xsl")},
        {"<?xml-stylesheet href='../BIN/view.xsl' type='text/xsl'?>", fs::path("/app/BIN/view.xsl")},
        {"<?xml-stylesheet type=\"text/xsl\" href=\"file:///app/BIN/a%20b.xsl\"?>", fs::path("/app/BIN/a b.xsl")},
        {"<?xml-stylesheet type=\"text/css\" href=\"view.css\"?>", std::nullopt},
        {"<?xml-stylesheet type=\"text/xsl\" href=\"http://example.invalid/v.xsl\"?>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadMemory(std::string(c.pi) + "<r/>")) << c.pi;
        EXPECT_EQ(FindDocumentStylesheet(doc, "/app/XML/page.xml"), c.expected) << c.pi;
    }
}
