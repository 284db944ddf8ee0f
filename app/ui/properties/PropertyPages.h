#pragma once
// What the properties pane shows for a node, without a screen: for each kind of
// node of the Work Area and the Submitted Area the XML file it writes into the
// document's XML folder (a copy of a project's profile, or the node's summary
// page) and the HTML page of the same base name that shows it. The page always
// belongs to the node asked for: when its file cannot be written (a missing or
// unreadable profile, a reference that is no safe folder name, a failed save)
// or the node is of no known kind, the answer is "index.htm".

#include "XmlDocument.h"

#include <string>

class CNode;
class CPalodinDoc;

// The pages of the XML folder.
inline constexpr char PROPERTIES_INDEX_PAGE[] = "index.htm";

class CPropertyPages {
public:
    explicit CPropertyPages(CPalodinDoc& doc);

    // Writes the node's file and gives the full path of the page to show.
    std::string ShowWorkNodeProperties(CNode* pNode);
    std::string ShowSubmittedNodeProperties(CNode* pNode);

    std::string XmlFolder() const;
    std::string PagePath(const char* pszPage) const;
    std::string IndexPage() const { return PagePath(PROPERTIES_INDEX_PAGE); }

private:
    // Copies the project's profile over <xml name>; the HTML page on success.
    std::string ShowProfile(CNode* pNode, const char* pszXml, const char* pszHtml);
    // Saves the summary page the writer filled; the HTML page on success.
    std::string ShowSummary(const char* pszXml, const char* pszHtml);

    CPalodinDoc& m_doc;
    // All pages are built in one document, as the pane always did.
    CXmlDocument m_xml;
};
