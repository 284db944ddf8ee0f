#pragma once
// One loaded XFDL form of the engine: the libxml2 document as it was read, the
// node model over it (root, pages, items, options, array elements) and an index
// of pages and items, so that a reference is found without walking the form.

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xfdl {

enum class Kind { None, Root, Page, Item, Option, Array };

// A reference taken apart: "PAGE.ITEM[.option[a][b]]" and any "->option[a]" steps.
struct CRefStep {
    std::string name;
    std::vector<std::string> brackets;
};
struct CReference {
    std::string page;
    std::string item;
    std::optional<CRefStep> option;
    std::vector<CRefStep> arrows;
};
// False for anything but the syntax above (empty names, "..", an open "[",
// text after a "]", a "." after an arrow).
bool ParseReference(std::string_view text, CReference& reference);

// True when the text is UTF-8 made only of characters XML 1.0 allows.
bool IsXmlText(std::string_view text);
// True when the text can be an identifier of an item (a sid): not empty, XML
// text, no blanks or control characters, no "." "[" "]" and no "->".
bool IsValidSid(std::string_view text);

class CForm {
public:
    // Reads and parses the file: no network, no DTD, no entities; libxml2's
    // limits bound depth and text sizes. Null with a reason on failure.
    static CForm* Read(const std::string& path, std::string& error);
    ~CForm();
    CForm(const CForm&) = delete;
    CForm& operator=(const CForm&) = delete;

    xmlNodePtr Root() const { return m_root; }
    // The form a node belongs to (its document's), or null.
    static CForm* Of(xmlNodePtr node);

    Kind KindOf(xmlNodePtr node) const;
    // Node children and siblings of the model (other content is passed over).
    xmlNodePtr FirstChild(xmlNodePtr node) const;
    xmlNodePtr Next(xmlNodePtr node) const;

    std::string Type(xmlNodePtr node) const;
    std::optional<std::string> Identifier(xmlNodePtr node) const;
    std::optional<std::string> Literal(xmlNodePtr node) const;
    std::optional<std::string> Formula(xmlNodePtr node) const;

    bool SetLiteral(xmlNodePtr node, std::string_view text);
    // An empty formula removes it.
    bool SetFormula(xmlNodePtr node, std::string_view formula);

    // Null when the reference does not parse or names nothing; with the option
    // flag a reference must name an option or an array element.
    xmlNodePtr Dereference(std::string_view reference, unsigned long flags);

    xmlNodePtr Create(xmlNodePtr node, int position, const char* type, const char* literal, const char* formula,
                      const char* identifier);
    bool Remove(xmlNodePtr node);

    // The document as read, with every change, in UTF-8, written beside the
    // path and put in its place only when it loads again unchanged.
    bool Write(const std::string& path, std::string& error) const;

private:
    CForm(xmlDocPtr doc);
    std::optional<std::string> Serialize() const;

    struct CPageEntry {
        xmlNodePtr page = nullptr;
        bool built = false;
        std::unordered_map<std::string, xmlNodePtr> items;
    };

    bool InFormNamespace(xmlNodePtr node) const;
    Kind ChildKind(Kind parentKind, xmlNodePtr child) const;
    xmlNodePtr NextOfKind(xmlNodePtr from, Kind parentKind) const;
    xmlNodePtr FindNamedChild(xmlNodePtr parent, std::string_view name) const;
    xmlNodePtr FollowStep(xmlNodePtr node, const CRefStep& step) const;

    CPageEntry* FindPage(const std::string& sid);
    xmlNodePtr FindItem(CPageEntry& page, const std::string& sid);
    void BuildPages();
    void BuildItems(CPageEntry& page);
    CPageEntry* EntryOfPage(xmlNodePtr page);

    xmlDocPtr m_doc = nullptr;
    xmlNodePtr m_root = nullptr;
    bool m_pagesBuilt = false;
    std::unordered_map<std::string, CPageEntry> m_pages;
};

} // namespace xfdl
