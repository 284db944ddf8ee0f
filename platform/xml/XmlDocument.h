#pragma once
// The suite's XML layer over libxml2: an owning document and non-owning node
// handles with the DOM's names and rules, so that every module reads, edits,
// queries and saves XML the same way and with the same safe parser settings.
//
// Parsing never touches the network, never loads a DTD and never substitutes
// entities: an external entity or DTD reference in a file stays a reference.
// The parser's message is kept for the caller (LastError) and not printed.
//
// Ownership: CXmlDocument owns the tree and every node created through it.
// A CXmlNode is a plain pointer wrapper; it stays valid while its node is in
// the document (or held detached by it) and the document lives. Nodes created
// but never attached, and nodes detached from the tree, are freed with the
// document.

#include "AtomicFile.h"

#include <libxml/tree.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// DOM node type numbers (the same values libxml2 uses).
enum class XmlNodeType {
    None = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityReference = 5,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Other = 99,
};

// Name/value pairs: XPath variables, XSLT parameters (always string values).
using XmlValues = std::vector<std::pair<std::string, std::string>>;
// Prefix/URI pairs for XPath expressions that use namespace prefixes.
using XmlNamespaces = std::vector<std::pair<std::string, std::string>>;

// A failure of the layer: the parser's or processor's message, with its place.
struct CXmlError {
    std::string message;
    std::string file;
    int line = 0;
    int column = 0;

    bool IsEmpty() const { return message.empty(); }
    // "file:line:column: message" with the parts that are known.
    std::string ToString() const;
};

class CXmlNode {
public:
    CXmlNode() = default;
    explicit CXmlNode(xmlNodePtr node) : m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool IsNull() const { return m_node == nullptr; }
    xmlNodePtr Get() const { return m_node; }
    bool operator==(const CXmlNode& other) const { return m_node == other.m_node; }

    XmlNodeType GetType() const;
    bool IsElement() const { return GetType() == XmlNodeType::Element; }

    // The DOM node name: the qualified name of an element or attribute, the
    // target of a processing instruction, "#text", "#comment",
    // "#cdata-section", "#document" for the others.
    std::string GetName() const;
    std::string GetLocalName() const;
    std::string GetNamespaceUri() const;

    // The DOM text: of an element or document, the text and CDATA of all its
    // descendants joined; of an attribute, its value; of a text, comment or
    // processing instruction, its content. "" for a null handle.
    std::string GetText() const;
    // Replaces an element's children (or an attribute's value, or a text or
    // comment's content) with the text taken literally. Handles to the old
    // children become invalid. False when the node cannot hold text.
    bool SetText(std::string_view text);

    CXmlNode Parent() const;
    CXmlNode FirstChild() const;
    CXmlNode LastChild() const;
    CXmlNode NextSibling() const;
    CXmlNode PreviousSibling() const;
    std::vector<CXmlNode> Children() const;
    // Child elements, optionally only those of the given qualified name
    // (compared exactly).
    CXmlNode FirstChildElement(std::string_view name = {}) const;
    CXmlNode NextSiblingElement(std::string_view name = {}) const;
    std::vector<CXmlNode> ChildElements(std::string_view name = {}) const;

    // Attributes of an element in document order (namespace declarations are
    // not attributes here). Names are compared exactly.
    std::vector<CXmlNode> Attributes() const;
    std::optional<std::string> GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const { return GetAttribute(name).has_value(); }
    // Sets (or adds) the attribute with the value taken literally; the
    // attribute node, or null when this is not an element or the name is bad.
    CXmlNode SetAttribute(std::string_view name, std::string_view value);
    bool RemoveAttribute(std::string_view name);

    // Appends a node of the same document, moving it from wherever it is.
    // Adjacent text nodes are never merged, so the handle stays valid. An
    // attribute node becomes an attribute of this element (an old one of the
    // same name is detached). Appending an "xml" processing instruction to the
    // document sets the document's declaration instead (see CXmlDocument).
    // Returns the appended node, or null when the DOM does not allow it (a
    // second root element, text at document level, a node into itself, a node
    // of another document).
    CXmlNode AppendChild(CXmlNode child);
    CXmlNode InsertBefore(CXmlNode child, CXmlNode reference);
    // Creates and appends an element (with its text when not empty) / a text.
    CXmlNode AppendElement(std::string_view name, std::string_view text = {});
    CXmlNode AppendText(std::string_view text);

    // Unlinks the node and frees it with everything below it. Every handle to
    // it or its descendants becomes invalid.
    void Delete();

private:
    xmlNodePtr m_node = nullptr;
};

class CXmlDocument {
public:
    enum ParseFlags : unsigned {
        // Drop text nodes made only of white space between elements (as the
        // suite's original parser did by default).
        kDropBlanks = 0,
        // Keep every white-space text node (documents whose layout must survive).
        kKeepBlanks = 1,
        // Refuse a document that declares a document type, before anything
        // of its declarations is read: what the service sends never has one,
        // and each reference to an entity costs the parser more than its size.
        kRefuseDocumentType = 2,
    };

    // An empty document (no root element, version "1.0").
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(CXmlDocument&& other) noexcept;
    CXmlDocument& operator=(CXmlDocument&& other) noexcept;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Loads a file / a text. On failure the document is left empty and
    // LastError tells why (a file that cannot be read, or the parse error with
    // its line and column).
    bool LoadFile(const std::filesystem::path& path, unsigned flags = kDropBlanks);
    bool LoadMemory(std::string_view text, unsigned flags = kDropBlanks, const std::string& baseUrl = {});

    // Writes the document with its declaration, indented by four blanks per
    // level where an element holds only elements. The file is written beside
    // the target and renamed over it, so a failed save leaves the old file; a
    // new file gets mode 0600, a replaced one keeps its mode.
    bool SaveFile(const std::filesystem::path& path, bool indent = true);
    std::string SaveToString(bool indent = true) const;

    xmlDocPtr Get() const { return m_doc; }
    // The document node (parent of the root element, comments and PIs).
    CXmlNode DocumentNode() const { return CXmlNode(reinterpret_cast<xmlNodePtr>(m_doc)); }
    CXmlNode Root() const;
    // Empties the document (no root, no declaration other than version 1.0).
    void Clear();

    // The declaration written on save. The encoding must be one the library
    // can write (UTF-8, ISO-8859-1, ...); empty means UTF-8 without naming it.
    bool SetDeclaration(std::string_view version, std::string_view encoding);
    std::string GetVersion() const;
    std::string GetEncoding() const;

    // New nodes, not attached anywhere; attach them with AppendChild.
    CXmlNode CreateElement(std::string_view name, std::string_view text = {});
    CXmlNode CreateText(std::string_view text);
    CXmlNode CreateCData(std::string_view text);
    CXmlNode CreateComment(std::string_view text);
    CXmlNode CreateAttribute(std::string_view name, std::string_view value = {});
    // Target "xml" gives a PI that, appended to the document, becomes its
    // declaration; any other spelling of "xml" is refused.
    CXmlNode CreateProcessingInstruction(std::string_view target, std::string_view data);
    // Creates a node by its DOM type number (element, attribute, text, CDATA,
    // processing instruction, comment); null for other types or a bad name.
    CXmlNode CreateNode(XmlNodeType type, std::string_view name);
    // A deep (or shallow) copy of a node of any document, not attached.
    CXmlNode ImportNode(CXmlNode node, bool deep = true);
    // Takes a node out of the tree; the handle stays valid until the document
    // goes (it can be appended again).
    CXmlNode Detach(CXmlNode node);

    // Creates and appends a processing instruction to the document. Target
    // "xml" sets the declaration from its version/encoding pseudo-attributes
    // (so a saved file never holds two) and returns the document node.
    CXmlNode AddProcessingInstruction(std::string_view target, std::string_view data);

    // XPath. Values reach the expression only as variables ($name), never as
    // pasted text. The context is the document when none is given. A bad
    // expression gives null / an empty list, with LastError set. Namespace
    // nodes are not returned.
    CXmlNode SelectSingleNode(std::string_view xpath, CXmlNode context = {}, const XmlValues& variables = {},
                              const XmlNamespaces& namespaces = {});
    std::vector<CXmlNode> SelectNodes(std::string_view xpath, CXmlNode context = {}, const XmlValues& variables = {},
                                      const XmlNamespaces& namespaces = {});

    const CXmlError& LastError() const { return m_lastError; }
    void SetLastError(CXmlError error) { m_lastError = std::move(error); }

private:
    void Reset(xmlDocPtr doc);
    xmlNodePtr Holder();
    bool Parse(std::string_view text, const std::string& url, unsigned flags);
    bool Select(std::string_view xpath, CXmlNode context, const XmlValues& variables,
                const XmlNamespaces& namespaces, std::vector<CXmlNode>& result, bool firstOnly);

    xmlDocPtr m_doc = nullptr;
    // Holds created and detached nodes until they are attached or the
    // document goes; never part of the tree.
    xmlNodePtr m_holder = nullptr;
    CXmlError m_lastError;
};

// Safe parser options of the suite (no network, no DTD, no entity
// substitution); for modules that must call libxml2 directly.
int SafeXmlParseOptions(unsigned flags = CXmlDocument::kDropBlanks);

// Whether the document in the file declares a document type, for readers that
// stream a file and so cannot refuse one before the parser has read past it.
// Read from the start (the descriptor's offset is left as it is) no further
// than the root element's start tag. A file that cannot be read, or whose
// beginning is no XML, gives false: its reader finds what is wrong with it.
bool XmlDeclaresDocumentType(int fd);
bool XmlDeclaresDocumentType(const std::filesystem::path& path);

// Reads a whole file; false with a message when it cannot be read.
bool ReadXmlFileBytes(const std::filesystem::path& path, std::string& bytes, CXmlError& error);
