/*
 * Wraps libxml2 trees in document and node objects and holds the helpers that parse, check and
 * save them. CXmlDocument owns a tree, while CXmlNode is a plain pointer into it that stops being
 * valid when its node or document is freed. Nodes created but not yet placed hang under a hidden
 * holder element, and Attach is the gate through which nodes enter the tree. Loading goes through
 * ParseBytes, where a CErrorScope directs libxml2's messages to a collector, and the outcome is
 * kept in m_lastError. Text that could not be read back after saving, such as an unknown encoding
 * or a comment with two hyphens, is refused when it is set.
 */
#include "XmlDocument.h"

#include "XmlInternal.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The pointer is valid as long as the string is. With a temporary, that means until the end of the
// full expression: fine as a call argument, not for keeping.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// libxml2 uses null for absent text; here null and empty both become an empty string.
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Exact case: this target stands for the XML declaration, while other spellings of it are merely
// reserved.
bool IsXmlTarget(std::string_view target) { return target == "xml"; }

// True for the three letters in upper or lower case, which XML reserves as a processing
// instruction target.
bool IsReservedTarget(std::string_view target)
{
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'X' is 0x58 and becomes 0x78,
    // 'x'.
    return target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
}

// Whether a document declared in this encoding, once written, can be read
// again: the writer knows it and the parser finds the declaration in what the
// writer made. UTF-7, UTF-32 and names the library does not know fail. The
// answer for each name is kept.
bool IsWritableEncoding(const std::string& encoding)
{
    // The cache is shared by the threads of the process and grows by one entry for each name asked
    // about.
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    // The key is the name in ASCII capitals, so "utf-8" and "UTF-8" share one entry.
    std::string key;
    for (const char c : encoding)
        key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // Held through the probe as well, so two threads cannot test the same name at once; the price
    // is that other names wait too.
    std::lock_guard lock(mutex);
    if (const auto it = known.find(key); it != known.end())
        return it->second;
    bool writable = false;
    // Takes the messages of the probe, so that a failed trial does not appear as an error in the
    // caller's own collector.
    xmlinternal::CErrorCollector quiet;
    xmlinternal::CErrorScope scope(quiet);
    // The handler is looked up just to learn whether the name is known, and is closed at once; the
    // writer finds its own.
    if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str())) {
        xmlCharEncCloseFunc(handler);
        xmlDocPtr probe = xmlNewDoc(X("1.0"));
        // The two bytes are the UTF-8 form of one accented letter, so the encoder has a character
        // beyond ASCII to deal with.
        xmlNodePtr root = xmlNewDocNode(probe, nullptr, X("probe"), X("text \xC3\xA9"));
        xmlDocSetRootElement(probe, root);
        xmlBufferPtr buffer = xmlBufferCreate();
        if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.c_str(), 0)) {
            const bool saved = xmlSaveDoc(save, probe) >= 0;
            // xmlSaveClose stands first in the condition so that it runs even after a failed save:
            // it flushes the output and frees the save context.
            if (xmlSaveClose(save) >= 0 && saved) {
                // No encoding is passed in, so the parser has to rely on the declaration in the
                // bytes, as it would with a saved file.
                xmlDocPtr back = xmlReadMemory(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                               xmlBufferLength(buffer), nullptr, nullptr,
                                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
                if (back != nullptr) {
                    xmlNodePtr backRoot = xmlDocGetRootElement(back);
                    writable = backRoot != nullptr && S(backRoot->name) == "probe";
                    xmlFreeDoc(back);
                }
            }
        }
        xmlBufferFree(buffer);
        xmlFreeDoc(probe);
    }
    // A negative answer is kept as well, so an unsupported name costs one probe.
    known[key] = writable;
    return writable;
}

// Text that a comment or processing instruction cannot hold: it would end the
// node early, and the saved file could not be read again.
bool IsCommentText(std::string_view text)
{
    // A final hyphen is refused because the closing mark follows it directly: "a-" would be
    // written with three hyphens in a row before the bracket.
    return text.find("--") == std::string_view::npos && (text.empty() || text.back() != '-');
}

bool IsPiData(std::string_view data)
{
    return data.find("?>") == std::string_view::npos;
}

// Accepts a name with at most one prefix, such as "a:b". xmlValidateQName gives 0 for a valid
// name, and its second argument 0 allows no blanks around it.
bool IsNameValid(std::string_view name)
{
    const std::string n(name);
    return !n.empty() && xmlValidateQName(X(n), 0) == 0;
}

// Links a node as a child without libxml2's text merging (xmlAddChild would
// free a text node that follows another, leaving the caller's handle dangling).
void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before)
{
    // The child must already be out of its old place and belong to the same document, and before,
    // when given, must be a child of this parent; the callers see to that. A null before means
    // appending.
    child->parent = parent;
    if (before) {
        child->next = before;
        child->prev = before->prev;
        if (before->prev)
            before->prev->next = child;
        else
            parent->children = child;
        before->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
}

// An element has no pointer to its last attribute, so the list is walked to its end, which keeps
// the attributes in the order they were added. Duplicates are not looked for here; Attach removes
// them first.
void LinkAttribute(xmlNodePtr element, xmlAttrPtr attr)
{
    attr->parent = element;
    attr->next = nullptr;
    attr->prev = nullptr;
    if (!element->properties) {
        element->properties = attr;
        return;
    }
    xmlAttrPtr last = element->properties;
    while (last->next)
        last = last->next;
    last->next = attr;
    attr->prev = last;
}

// A node leaving its place keeps the namespace declarations it uses (they may
// live on an ancestor that is freed later).
void Unlink(xmlNodePtr node)
{
    // Taken out first and reconciled afterwards: with its parent gone, declarations the element
    // needs have to be found or made inside its own subtree.
    xmlUnlinkNode(node);
    if (node->type == XML_ELEMENT_NODE)
        xmlDOMWrapReconcileNamespaces(nullptr, node, 0);
}

// Guards against cycles: an element put below itself or one of its descendants would cut the
// branch off from the tree and make walks endless.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node)
{
    for (xmlNodePtr n = node; n; n = n->parent) {
        if (n == candidate)
            return true;
        // The document is compared before the walk ends, so it can be a match itself.
        if (n->type == XML_DOCUMENT_NODE)
            break;
    }
    return false;
}

// Comments and processing instructions may stand before the root, so the first child is not
// necessarily the element.
xmlNodePtr RootElementOf(xmlNodePtr docNode)
{
    for (xmlNodePtr c = docNode->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

// Gives the name as written in the file, for example "xsl:template". An attribute set with a
// prefix but without a namespace has the prefix inside its name already and comes out the same
// way.
std::string QualifiedName(xmlNodePtr node)
{
    std::string name = S(node->name);
    if (node->ns && node->ns->prefix)
        return S(node->ns->prefix) + ":" + name;
    return name;
}

// The first attribute of an element with that qualified name, or null.
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name)
{
    // The prefix as text is compared, not the namespace behind it: two prefixes for one namespace
    // count as different names.
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return a;
    return nullptr;
}

// Frees the attribute together with its value; a CXmlNode that still points at it must not be used
// afterwards.
void DeleteAttribute(xmlAttrPtr attr)
{
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attr));
    xmlFreeProp(attr);
}

// Removes every child of a node and frees them.
void FreeChildren(xmlNodePtr node)
{
    // The list is cut off from the node before it is freed, so the node is a valid empty one in
    // the meantime. Handles to the former children or anything below them dangle afterwards.
    xmlNodePtr children = node->children;
    node->children = nullptr;
    node->last = nullptr;
    for (xmlNodePtr c = children; c; c = c->next)
        c->parent = nullptr;
    xmlFreeNodeList(children);
}

// Reads the pseudo-attributes of an "xml" or "xml-stylesheet" PI.
std::optional<std::string> PseudoAttribute(std::string_view data, std::string_view name)
{
    // Reads name="value" pairs from left to right until the wanted name turns up. With
    // version="1.0" encoding='UTF-8' and the name encoding, the first pair is read and passed over
    // and the second gives UTF-8.
    std::size_t i = 0;
    while (i < data.size()) {
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
            ++i;
        const std::size_t nameStart = i;
        while (i < data.size() && data[i] != '=' && data[i] != ' ' && data[i] != '\t')
            ++i;
        const std::string_view key = data.substr(nameStart, i - nameStart);
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t'))
            ++i;
        // A name without an equals sign ends the search with nothing, even if a proper pair
        // follows. Blanks at the very end of the data arrive here too, with an empty name.
        if (i >= data.size() || data[i] != '=')
            return std::nullopt;
        ++i;
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t'))
            ++i;
        if (i >= data.size() || (data[i] != '"' && data[i] != '\''))
            return std::nullopt;
        const char quote = data[i++];
        const std::size_t valueStart = i;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        while (i < data.size() && data[i] != quote)
            ++i;
        if (i >= data.size())
            return std::nullopt;
        const std::string_view value = data.substr(valueStart, i - valueStart);
        ++i;
        // Compared after the whole pair has been read, so a match implies a closed value; of two
        // pairs with the same name the first counts.
        if (key == name)
            return std::string(value);
    }
    return std::nullopt;
}

bool SetDocDeclaration(xmlDocPtr doc, std::string_view version, std::string_view encoding, CXmlError& error)
{
    // Only the versions a parser reads back: 1.0 and 1.1.
    if (version != "1.0" && version != "1.1") {
        error.message = "unsupported XML version \"" + std::string(version) + "\"";
        return false;
    }
    // An empty encoding is allowed and means that the document declares none.
    if (!encoding.empty()) {
        const std::string enc(encoding);
        if (!IsWritableEncoding(enc)) {
            error.message = "unsupported encoding \"" + enc + "\"";
            return false;
        }
    }
    // Reached after both values have been checked, so a refused call leaves the old declaration
    // whole. The strings are released and copied with libxml2's own functions because the document
    // frees them later.
    xmlFree(const_cast<xmlChar*>(doc->version));
    doc->version = xmlStrdup(X(std::string(version)));
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = encoding.empty() ? nullptr : xmlStrdup(X(std::string(encoding)));
    return true;
}

// The declaration rule: an "xml" PI given to the document becomes its declaration.
bool ApplyXmlPi(xmlDocPtr doc, xmlNodePtr pi, CXmlError& error)
{
    // The instruction is read, not linked or freed; it stays with the caller.
    const std::string data = S(pi->content);
    // A missing version counts as 1.0, and a missing encoding clears the one the document had, so
    // version="1.0" alone removes an earlier encoding.
    const std::string version = PseudoAttribute(data, "version").value_or("1.0");
    const std::string encoding = PseudoAttribute(data, "encoding").value_or("");
    if (!SetDocDeclaration(doc, version, encoding, error))
        return false;
    // Standalone changes just when it is named: "yes" gives 1, another value 0. This comes after
    // the rest was accepted.
    if (const auto standalone = PseudoAttribute(data, "standalone"))
        doc->standalone = *standalone == "yes" ? 1 : 0;
    return true;
}

// Moves a node to a new place and returns its handle, or an empty handle when the move is not
// allowed. The checks come before the node is unlinked, so a refused node stays where it was with
// the same owner.
CXmlNode Attach(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before)
{
    // Nodes do not move between documents, since their strings may belong to the dictionary of
    // their own; ImportNode makes a copy for that.
    if (!parent || !child || child->doc != parent->doc)
        return {};
    // The document node's doc field points at itself.
    if (parent->type == XML_DOCUMENT_NODE && child->doc != reinterpret_cast<xmlDocPtr>(parent))
        return {};
    if (before && before->parent != parent)
        return {};
    // Inserting a node before itself changes nothing. Going on would unlink the very node that
    // serves as the position.
    if (child == before)
        return CXmlNode(child);

    if (child->type == XML_ATTRIBUTE_NODE) {
        if (parent->type != XML_ELEMENT_NODE || before)
            return {};
        // Unlinked before the search below: otherwise an attribute appended again to its own
        // element would be found as the old one and freed.
        xmlUnlinkNode(child);
        // An element holds one attribute per name, so the newcomer replaces the old one, and
        // handles to the old one end here.
        if (xmlAttrPtr old = FindAttribute(parent, QualifiedName(child)))
            DeleteAttribute(old);
        LinkAttribute(parent, reinterpret_cast<xmlAttrPtr>(child));
        // A namespaced attribute may point at a declaration outside this tree.
        if (child->ns)
            xmlDOMWrapReconcileNamespaces(nullptr, parent, 0);
        return CXmlNode(child);
    }

    switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        break;
    default:
        return {};
    }
    if (IsAncestorOrSelf(child, parent))
        return {};

    if (parent->type == XML_DOCUMENT_NODE) {
        // The node itself does not enter the tree: its data becomes the declaration, and the
        // handle returned still points at the node in the holder.
        if (child->type == XML_PI_NODE && IsXmlTarget(S(child->name))) {
            // The reason for a refusal is dropped here; AddProcessingInstruction is the way that
            // reports it in the last error.
            CXmlError ignored;
            return ApplyXmlPi(reinterpret_cast<xmlDocPtr>(parent), child, ignored) ? CXmlNode(child) : CXmlNode();
        }
        if (child->type == XML_ELEMENT_NODE) {
            xmlNodePtr root = RootElementOf(parent);
            // A document has one root element. Moving the present root, say behind a comment, is
            // still allowed.
            if (root && root != child)
                return {};
        } else if (child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE) {
            return {};
        }
    } else if (parent->type != XML_ELEMENT_NODE) {
        return {};
    }
    // Under an element this refuses the reserved target in every spelling; under the document the
    // exact "xml" was dealt with above, which leaves "XML" and the like.
    if (child->type == XML_PI_NODE && IsReservedTarget(S(child->name)))
        return {};

    Unlink(child);
    LinkChild(parent, child, before);
    return CXmlNode(child);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared internals

namespace xmlinternal {

// Runs the parser's global set-up once per process, also when several threads arrive together; the
// others wait until it is done.
void EnsureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

namespace {
// The collector of the innermost CErrorScope on this thread, for callbacks that get a parser
// context instead of a collector.
thread_local CErrorCollector* g_collector = nullptr;

// Called by libxml2 with the pointer that CErrorScope registered.
void StructuredHandler(void* data, xmlErrorPtr err)
{
    auto* collector = static_cast<CErrorCollector*>(data);
    if (!collector || !err)
        return;
    collector->Add(*err);
}
} // namespace

void CErrorCollector::Add(const xmlError& err)
{
    CXmlError e;
    e.message = err.message ? err.message : "";
    // libxml2 ends its messages with a line break, which would disturb texts that are put together
    // from them.
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' '))
        e.message.pop_back();
    e.file = err.file ? err.file : "";
    e.line = err.line;
    // For parser errors, libxml2 keeps the column in int2.
    e.column = err.int2;
    // The first error is the one kept, because later ones are often its consequences. The first
    // warning is held apart and used if nothing better exists.
    if (err.level >= XML_ERR_ERROR) {
        if (m_first.IsEmpty())
            m_first = e;
    } else if (m_firstWarning.IsEmpty()) {
        m_firstWarning = e;
    }
}

void CErrorCollector::AddText(const std::string& text)
{
    // Pieces are joined as they come, since one message may arrive in several calls; Result trims
    // the end.
    m_text += text;
}

void CErrorCollector::AddError(const CXmlError& error)
{
    if (m_first.IsEmpty())
        m_first = error;
}

// Picks the best account available: the first error, then the collected text, then the first
// warning, then the fallback. Only the first of these brings a file and a position with it.
CXmlError CErrorCollector::Result(const std::string& fallback) const
{
    if (!m_first.IsEmpty())
        return m_first;
    CXmlError e;
    std::string text = m_text;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    e.message = !text.empty() ? text : (!m_firstWarning.IsEmpty() ? m_firstWarning.message : fallback);
    return e;
}

// The old handler, its context and the old collector are saved by the initialisers before the body
// installs the new ones, so scopes can be nested.
CErrorScope::CErrorScope(CErrorCollector& collector)
    : m_previousContext(xmlStructuredErrorContext)
    , m_previousHandler(reinterpret_cast<void*>(xmlStructuredError))
    , m_previousCollector(g_collector)
{
    // libxml2 keeps the bare address, so the collector has to outlive the scope; callers declare
    // it first.
    xmlSetStructuredErrorFunc(&collector, StructuredHandler);
    g_collector = &collector;
}

// Puts back what was found at the start. Nested scopes therefore have to end in the reverse order,
// on the thread that opened them.
CErrorScope::~CErrorScope()
{
    xmlSetStructuredErrorFunc(m_previousContext, reinterpret_cast<xmlStructuredErrorFunc>(m_previousHandler));
    g_collector = m_previousCollector;
}

// Null when no scope is open on this thread.
CErrorCollector* ActiveCollector() { return g_collector; }

std::optional<std::string> ReadPseudoAttribute(std::string_view data, std::string_view name)
{
    return PseudoAttribute(data, name);
}

namespace {

constexpr char kDocumentTypeRefused[] = "a document type declaration is not accepted";

// Called as the parser meets "<!DOCTYPE name", before the declarations that
// follow it: the document stops there and counts as not well-formed (a parser
// stopped by its handler keeps its flag as it was).
void RefuseDocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // ParseBytes looks at this flag to decide whether a tree may be handed out.
    ctxt->wellFormed = 0;
    if (CErrorCollector* collector = ActiveCollector()) {
        CXmlError error;
        error.message = kDocumentTypeRefused;
        // Position and message are recorded before the parser is stopped; as the first error
        // counts, a later one cannot displace this text.
        error.line = xmlSAX2GetLineNumber(ctx);
        error.column = xmlSAX2GetColumnNumber(ctx);
        collector->AddError(error);
    }
    xmlStopParser(ctxt);
}

} // namespace

// Returns a tree that the caller must free, or null, with the reasons in the collector as far as
// libxml2 gave any. A dictionary passed in stays the caller's; the context takes a reference of
// its own.
xmlDocPtr ParseBytes(std::string_view bytes, const std::string& url, int options, xmlDictPtr dict,
                     CErrorCollector& collector, bool refuseDocumentType)
{
    EnsureInitialised();
    CErrorScope scope(collector);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    // Replaces this one callback in the context's handler; the others go on building the tree as
    // usual.
    if (refuseDocumentType && ctxt->sax != nullptr)
        ctxt->sax->internalSubset = RefuseDocumentType;
    if (dict) {
        // Documents read for a stylesheet share its dictionary, as libxslt expects.
        if (ctxt->dict)
            xmlDictFree(ctxt->dict);
        // Freeing the context drops one reference, so one is taken here to leave the caller's
        // count as it was.
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    // The length is passed on as an int. Text over 2147483647 bytes ends here with no error
    // collected, so the caller's fallback message is what the user gets.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                      url.empty() ? nullptr : url.c_str(), nullptr, options);
    // With a recovering option set, libxml2 can return a tree for broken text; such a tree is
    // dropped here, so a non-null result means well-formed input.
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

} // namespace xmlinternal

using namespace xmlinternal;

// ---------------------------------------------------------------------------

std::string CXmlError::ToString() const
{
    std::string s;
    if (!file.empty())
        s += file + ":";
    if (line > 0) {
        s += std::to_string(line) + ":";
        if (column > 0)
            s += std::to_string(column) + ":";
    }
    if (!s.empty())
        s += " ";
    return s + message;
}

int SafeXmlParseOptions(unsigned flags)
{
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR, XML_PARSE_DTDVALID
    // or XML_PARSE_XINCLUDE: nothing outside the text is ever read.
    int options = XML_PARSE_NONET;
    // By default text that is nothing but blanks between elements is dropped, which lets a later
    // save indent the tree anew. kKeepBlanks keeps it.
    if (!(flags & CXmlDocument::kKeepBlanks))
        options |= XML_PARSE_NOBLANKS;
    return options;
}

namespace {

// What the scan of a document's beginning found.
struct CPrologScan {
    bool documentType = false;
    // A document type must come before the root element, so once this is set the answer is
    // settled.
    bool rootStarted = false;
};

// Works once _private has been set, which happens before the first bytes are parsed.
CPrologScan& ScanOf(void* ctx)
{
    return *static_cast<CPrologScan*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void ScanDocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    ScanOf(ctx).documentType = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void ScanRootStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                   const xmlChar**)
{
    ScanOf(ctx).rootStarted = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

} // namespace

// Tells whether a DOCTYPE stands before the root element, reading no further than needed. It gives
// false for input that cannot be read or breaks off earlier. The descriptor stays open and belongs
// to the caller.
bool XmlDeclaresDocumentType(int fd)
{
    EnsureInitialised();
    CErrorCollector quiet;
    CErrorScope scope(quiet);
    // Only the two events that end the scan; nothing is built.
    xmlSAXHandler sax{};
    // Without this mark libxml2 would treat the handler as the older kind and not call
    // startElementNs.
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = ScanDocumentType;
    sax.startElementNs = ScanRootStart;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (ctxt == nullptr)
        return false;
    CPrologScan scan;
    ctxt->_private = &scan;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    char buffer[4096];
    off_t offset = 0;
    while (!scan.documentType && !scan.rootStarted) {
        // pread takes its own offset, so the descriptor's position is unchanged and the caller can
        // still read from the start. On a pipe it fails, and the loop ends.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and read errors both end the scan with what is known so far.
        if (n <= 0)
            break;
        offset += n;
        // Stopping the parser from a callback sets disableSAX, so this also ends the loop after a
        // hit; malformed text ends it with the answer false.
        if (xmlParseChunk(ctxt, buffer, static_cast<int>(n), 0) != 0 || ctxt->disableSAX)
            break;
    }
    // Freeing the context does not free a document attached to it, so that is done first.
    if (ctxt->myDoc != nullptr)
        xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    return scan.documentType;
}

bool XmlDeclaresDocumentType(const fs::path& path)
{
    // Not blocking on a pipe: its reader is the one to deal with it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file that cannot be opened counts as one without a document type; whoever loads it next
    // meets the error.
    if (fd < 0)
        return false;
    const bool declared = XmlDeclaresDocumentType(fd);
    ::close(fd);
    return declared;
}

// Reads the whole file; bytes is assigned on success only, and error on failure.
bool ReadXmlFileBytes(const fs::path& path, std::string& bytes, CXmlError& error)
{
    std::error_code ec;
    // Opening a folder as a stream can succeed and fail later at the read, so it is caught here
    // with a clearer message.
    if (fs::is_directory(path, ec)) {
        error = CXmlError{"cannot read \"" + path.string() + "\": it is a folder", path.string()};
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = CXmlError{"cannot open \"" + path.string() + "\": " + std::strerror(errno), path.string()};
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // bad() is tested because an empty file merely sets the fail state of the string stream. It
    // passes as empty bytes, and the parser is the one to reject it.
    if (in.bad()) {
        error = CXmlError{"cannot read \"" + path.string() + "\"", path.string()};
        return false;
    }
    bytes = ss.str();
    return true;
}

// ---------------------------------------------------------------------------
// CXmlNode

XmlNodeType CXmlNode::GetType() const
{
    if (!m_node)
        return XmlNodeType::None;
    switch (m_node->type) {
    case XML_ELEMENT_NODE: return XmlNodeType::Element;
    case XML_ATTRIBUTE_NODE: return XmlNodeType::Attribute;
    case XML_TEXT_NODE: return XmlNodeType::Text;
    case XML_CDATA_SECTION_NODE: return XmlNodeType::CData;
    case XML_ENTITY_REF_NODE: return XmlNodeType::EntityReference;
    case XML_PI_NODE: return XmlNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return XmlNodeType::Comment;
    case XML_DOCUMENT_NODE: return XmlNodeType::Document;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE: return XmlNodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE: return XmlNodeType::DocumentFragment;
    default: return XmlNodeType::Other;
    }
}

// Follows the DOM names for nodes without one of their own. The default branch gives a processing
// instruction its target.
std::string CXmlNode::GetName() const
{
    if (!m_node)
        return {};
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return QualifiedName(m_node);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    default: return S(m_node->name);
    }
}

std::string CXmlNode::GetLocalName() const
{
    // Node kinds without a prefix give the same answer as GetName.
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE))
        return GetName();
    return S(m_node->name);
}

// Empty for a node without a namespace, which includes an attribute that SetAttribute created with
// a prefix in its name.
std::string CXmlNode::GetNamespaceUri() const
{
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE) || !m_node->ns)
        return {};
    return S(m_node->ns->href);
}

// Nodes that carry text return their own; elements, attributes and documents join the text found
// below them. With x, an element b holding y, and z inside one element, the result is "xyz";
// comments and processing instructions are passed over.
std::string CXmlNode::GetText() const
{
    if (!m_node)
        return {};
    switch (m_node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return S(m_node->content);
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: break;
    default: return {};
    }
    // Walked without recursion: a created tree may be deeper than the stack allows.
    std::string text;
    xmlNodePtr n = m_node->children;
    while (n) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content)
                text += reinterpret_cast<const char*>(n->content);
        } else if (n->type == XML_ELEMENT_NODE && n->children) {
            // Goes down into elements that have children; an entity reference is not entered, as
            // its children belong to the declaration.
            n = n->children;
            continue;
        }
        // At the end of a list, climbs until some ancestor has a next sibling. Reaching the start
        // node ends the walk, so its own siblings are not read.
        while (n && !n->next) {
            n = n->parent;
            if (n == m_node)
                return text;
        }
        if (n)
            n = n->next;
    }
    return text;
}

bool CXmlNode::SetText(std::string_view text)
{
    if (!m_node)
        return false;
    const std::string t(text);
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
        // Everything below goes, child elements included, and handles to it become invalid.
        FreeChildren(m_node);
        // An element with empty text is left without children, while an attribute still gets an
        // empty text node as its value.
        if (!t.empty() || m_node->type == XML_ATTRIBUTE_NODE) {
            // The text is taken literally: an ampersand is stored as it is and escaped when the
            // document is saved.
            xmlNodePtr textNode = xmlNewDocText(m_node->doc, X(t));
            if (!textNode)
                return false;
            LinkChild(m_node, textNode, nullptr);
        }
        return true;
    }
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        // Text that would end the node early is refused.
        if (m_node->type == XML_COMMENT_NODE ? !IsCommentText(t) : !IsPiData(t))
            return false;
        xmlNodeSetContent(m_node, X(t));
        return true;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        // Literal for these node types (no entity parsing).
        xmlNodeSetContent(m_node, X(t));
        return true;
    default: return false;
    }
}

// The parent of the root element is the document node. A node that was created but not yet placed
// gives the hidden holder element.
CXmlNode CXmlNode::Parent() const
{
    return m_node ? CXmlNode(m_node->parent) : CXmlNode();
}

CXmlNode CXmlNode::FirstChild() const
{
    // The child pointer of an entity reference leads to its declaration in the document type, so
    // the reference is treated as a leaf.
    if (!m_node || m_node->type == XML_ENTITY_REF_NODE)
        return {};
    return CXmlNode(m_node->children);
}

CXmlNode CXmlNode::LastChild() const
{
    if (!m_node || m_node->type == XML_ENTITY_REF_NODE)
        return {};
    return CXmlNode(m_node->last);
}

CXmlNode CXmlNode::NextSibling() const
{
    if (!m_node || m_node->type == XML_DOCUMENT_NODE)
        return {};
    return CXmlNode(m_node->next);
}

CXmlNode CXmlNode::PreviousSibling() const
{
    if (!m_node || m_node->type == XML_DOCUMENT_NODE)
        return {};
    return CXmlNode(m_node->prev);
}

// The list is made in advance, so the caller may move or delete its nodes while going through it.
std::vector<CXmlNode> CXmlNode::Children() const
{
    std::vector<CXmlNode> result;
    for (CXmlNode c = FirstChild(); c; c = c.NextSibling())
        result.push_back(c);
    return result;
}

// Looks at direct children only. An empty name accepts any element; otherwise the name is compared
// with its prefix.
CXmlNode CXmlNode::FirstChildElement(std::string_view name) const
{
    for (CXmlNode c = FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && (name.empty() || c.GetName() == name))
            return c;
    return {};
}

CXmlNode CXmlNode::NextSiblingElement(std::string_view name) const
{
    for (CXmlNode c = NextSibling(); c; c = c.NextSibling())
        if (c.IsElement() && (name.empty() || c.GetName() == name))
            return c;
    return {};
}

std::vector<CXmlNode> CXmlNode::ChildElements(std::string_view name) const
{
    std::vector<CXmlNode> result;
    for (CXmlNode c = FirstChildElement(name); c; c = c.NextSiblingElement(name))
        result.push_back(c);
    return result;
}

// Namespace declarations are not among these, because libxml2 keeps them in a separate list.
std::vector<CXmlNode> CXmlNode::Attributes() const
{
    std::vector<CXmlNode> result;
    if (!IsElement())
        return result;
    for (xmlAttrPtr a = m_node->properties; a; a = a->next)
        result.push_back(CXmlNode(reinterpret_cast<xmlNodePtr>(a)));
    return result;
}

// nullopt means that the attribute is missing; one that is present but empty gives an empty
// string.
std::optional<std::string> CXmlNode::GetAttribute(std::string_view name) const
{
    xmlAttrPtr attr = IsElement() ? FindAttribute(m_node, name) : nullptr;
    if (!attr)
        return std::nullopt;
    return CXmlNode(reinterpret_cast<xmlNodePtr>(attr)).GetText();
}

CXmlNode CXmlNode::SetAttribute(std::string_view name, std::string_view value)
{
    if (!IsElement() || !IsNameValid(name))
        return {};
    const std::string v(value);
    // An existing attribute keeps its node and its place, so handles to it stay valid; just the
    // value below it is exchanged.
    if (xmlAttrPtr existing = FindAttribute(m_node, name)) {
        CXmlNode attr(reinterpret_cast<xmlNodePtr>(existing));
        attr.SetText(v);
        return attr;
    }
    // A new attribute keeps its name as given (a prefix included), like the DOM.
    xmlAttrPtr attr = xmlNewProp(m_node, X(std::string(name)), X(v));
    return CXmlNode(reinterpret_cast<xmlNodePtr>(attr));
}

bool CXmlNode::RemoveAttribute(std::string_view name)
{
    xmlAttrPtr attr = IsElement() ? FindAttribute(m_node, name) : nullptr;
    if (!attr)
        return false;
    DeleteAttribute(attr);
    return true;
}

// Moves the child from wherever it is in this document; it is not copied.
CXmlNode CXmlNode::AppendChild(CXmlNode child)
{
    return Attach(m_node, child.m_node, nullptr);
}

CXmlNode CXmlNode::InsertBefore(CXmlNode child, CXmlNode reference)
{
    if (!reference)
        return AppendChild(child);
    return Attach(m_node, child.m_node, reference.m_node);
}

CXmlNode CXmlNode::AppendElement(std::string_view name, std::string_view text)
{
    if (!m_node || !IsNameValid(name))
        return {};
    // Built without a namespace, even when the name has a prefix or the parent has a default
    // namespace.
    xmlNodePtr element = xmlNewDocNode(m_node->doc, nullptr, X(std::string(name)), nullptr);
    if (!element)
        return {};
    if (!text.empty())
        CXmlNode(element).SetText(text);
    // The new element was not put into the holder, so nobody else would free it if the place is
    // refused, as for a second root.
    CXmlNode appended = Attach(m_node, element, nullptr);
    if (!appended)
        xmlFreeNode(element);
    return appended;
}

// The text becomes a node of its own even next to another text node. Under the document itself it
// is refused and freed again.
CXmlNode CXmlNode::AppendText(std::string_view text)
{
    if (!m_node)
        return {};
    xmlNodePtr node = xmlNewDocText(m_node->doc, X(std::string(text)));
    if (!node)
        return {};
    CXmlNode appended = Attach(m_node, node, nullptr);
    if (!appended)
        xmlFreeNode(node);
    return appended;
}

void CXmlNode::Delete()
{
    // The DTD is also referenced from the document and freed with it.
    if (!m_node || m_node->type == XML_DOCUMENT_NODE || m_node->type == XML_DTD_NODE)
        return;
    // Frees the node with all that is below it. This handle is emptied, but other copies of it are
    // not and must no longer be used.
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
}

// ---------------------------------------------------------------------------
// CXmlDocument

CXmlDocument::CXmlDocument()
{
    EnsureInitialised();
    Reset(xmlNewDoc(X("1.0")));
}

CXmlDocument::~CXmlDocument()
{
    Reset(nullptr);
}

// The tree itself does not move, so node handles stay valid and now belong to the new object. The
// source is left without a document, which the methods below check for.
CXmlDocument::CXmlDocument(CXmlDocument&& other) noexcept
    : m_doc(std::exchange(other.m_doc, nullptr))
    , m_holder(std::exchange(other.m_holder, nullptr))
    , m_lastError(std::move(other.m_lastError))
{
}

CXmlDocument& CXmlDocument::operator=(CXmlDocument&& other) noexcept
{
    if (this != &other) {
        // The trees held so far are freed before the other's are taken over; nodes handed out from
        // them end here.
        Reset(nullptr);
        m_doc = std::exchange(other.m_doc, nullptr);
        m_holder = std::exchange(other.m_holder, nullptr);
        m_lastError = std::move(other.m_lastError);
    }
    return *this;
}

// Takes ownership of doc, which may be null, and frees what was held before.
void CXmlDocument::Reset(xmlDocPtr doc)
{
    // The holder's nodes use the document's dictionary: free them first.
    if (m_holder)
        xmlFreeNode(m_holder);
    // The next created node gets a holder made for the new document.
    m_holder = nullptr;
    if (m_doc)
        xmlFreeDoc(m_doc);
    m_doc = doc;
}

void CXmlDocument::Clear()
{
    Reset(xmlNewDoc(X("1.0")));
}

// An element that belongs to the document but is not linked into it. Nodes created and not yet
// placed hang here: they are not saved, and Reset frees them if they are never used.
xmlNodePtr CXmlDocument::Holder()
{
    if (!m_holder && m_doc)
        m_holder = xmlNewDocNode(m_doc, nullptr, X("holder"), nullptr);
    return m_holder;
}

CXmlNode CXmlDocument::Root() const
{
    return m_doc ? CXmlNode(xmlDocGetRootElement(m_doc)) : CXmlNode();
}

bool CXmlDocument::Parse(std::string_view text, const std::string& url, unsigned flags)
{
    CErrorCollector collector;
    xmlDocPtr doc =
        ParseBytes(text, url, SafeXmlParseOptions(flags), nullptr, collector, (flags & kRefuseDocumentType) != 0);
    // A failed load leaves an empty document, not the earlier content, so handles into the old
    // tree are invalid in either case.
    if (!doc) {
        Clear();
        m_lastError = collector.Result("the text is not well-formed XML");
        // Errors without a file of their own are given the one being parsed.
        if (m_lastError.file.empty())
            m_lastError.file = url;
        return false;
    }
    // A document read in an encoding that cannot be written back is saved
    // as UTF-8, its declaration changed to say so.
    if (doc->encoding != nullptr && !IsWritableEncoding(S(doc->encoding))) {
        // Inside the tree the text is UTF-8 whatever the source was, so changing the name is
        // enough.
        xmlFree(const_cast<xmlChar*>(doc->encoding));
        doc->encoding = xmlStrdup(X("UTF-8"));
    }
    Reset(doc);
    m_lastError = {};
    return true;
}

bool CXmlDocument::LoadFile(const fs::path& path, unsigned flags)
{
    std::string bytes;
    CXmlError error;
    if (!ReadXmlFileBytes(path, bytes, error)) {
        Clear();
        m_lastError = error;
        return false;
    }
    // The path serves as the base address of the document and as the file name in error messages.
    return Parse(bytes, path.string(), flags);
}

bool CXmlDocument::LoadMemory(std::string_view text, unsigned flags, const std::string& baseUrl)
{
    return Parse(text, baseUrl, flags);
}

// Returns the bytes in the document's declared encoding, so the string is not necessarily UTF-8.
// It is empty when writing fails.
std::string CXmlDocument::SaveToString(bool indent) const
{
    if (!m_doc)
        return {};
    CErrorCollector collector;
    CErrorScope scope(collector);
    // The suite's files are indented by four blanks; the setting is per thread.
    const char* previousIndent = xmlTreeIndentString;
    // There is no return between here and the line that puts the previous value back; a new one
    // would leave the setting changed for the thread.
    xmlTreeIndentString = "    ";
    xmlBufferPtr buffer = xmlBufferCreate();
    // Grown by doubling: the library's default grows by what each write adds,
    // which copies a large document over and over.
    if (buffer != nullptr)
        xmlBufferSetAllocationScheme(buffer, XML_BUFFER_ALLOC_DOUBLEIT);
    const char* encoding = m_doc->encoding ? reinterpret_cast<const char*>(m_doc->encoding) : nullptr;
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, indent ? XML_SAVE_FORMAT : 0);
    std::string text;
    if (save) {
        const bool ok = xmlSaveDoc(save, m_doc) >= 0;
        // The save context has to be closed before the buffer is read, since closing flushes what
        // is still pending; the order in the condition ensures it.
        if (xmlSaveClose(save) >= 0 && ok)
            text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    xmlTreeIndentString = previousIndent;
    return text;
}

bool CXmlDocument::SaveFile(const fs::path& path, bool indent)
{
    if (!m_doc) {
        m_lastError = CXmlError{"no document", path.string()};
        return false;
    }
    const std::string text = SaveToString(indent);
    // A written document has at least its declaration, so empty text can only mean that saving
    // failed. The check comes before the file on disk is touched.
    if (text.empty()) {
        m_lastError = CXmlError{"the document could not be written", path.string()};
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(path, text, &error)) {
        m_lastError = CXmlError{error, path.string()};
        return false;
    }
    m_lastError = {};
    return true;
}

bool CXmlDocument::SetDeclaration(std::string_view version, std::string_view encoding)
{
    if (!m_doc)
        return false;
    CXmlError error;
    // On refusal the declaration stays as it was, and the last error says which value was not
    // accepted.
    if (!SetDocDeclaration(m_doc, version, encoding, error)) {
        m_lastError = error;
        return false;
    }
    return true;
}

std::string CXmlDocument::GetVersion() const
{
    return m_doc ? S(m_doc->version) : std::string();
}

std::string CXmlDocument::GetEncoding() const
{
    return m_doc ? S(m_doc->encoding) : std::string();
}

CXmlNode CXmlDocument::CreateElement(std::string_view name, std::string_view text)
{
    // Holder() is asked last, so no holder is made for a name that is refused.
    if (!m_doc || !IsNameValid(name) || !Holder())
        return {};
    xmlNodePtr element = xmlNewDocNode(m_doc, nullptr, X(std::string(name)), nullptr);
    if (!element)
        return {};
    // Linked before the text is set, so the element already has an owner whatever happens next.
    LinkChild(m_holder, element, nullptr);
    if (!text.empty())
        CXmlNode(element).SetText(text);
    return CXmlNode(element);
}

CXmlNode CXmlDocument::CreateText(std::string_view text)
{
    if (!m_doc || !Holder())
        return {};
    xmlNodePtr node = xmlNewDocText(m_doc, X(std::string(text)));
    if (!node)
        return {};
    LinkChild(m_holder, node, nullptr);
    return CXmlNode(node);
}

CXmlNode CXmlDocument::CreateCData(std::string_view text)
{
    if (!m_doc || !Holder())
        return {};
    const std::string t(text);
    // The length counts bytes, not characters, which is what size() gives for UTF-8.
    xmlNodePtr node = xmlNewCDataBlock(m_doc, X(t), static_cast<int>(t.size()));
    if (!node)
        return {};
    LinkChild(m_holder, node, nullptr);
    return CXmlNode(node);
}

CXmlNode CXmlDocument::CreateComment(std::string_view text)
{
    // Refuses two hyphens in a row and a hyphen at the end, as SetText does for existing comments.
    if (!m_doc || !IsCommentText(text) || !Holder())
        return {};
    xmlNodePtr node = xmlNewDocComment(m_doc, X(std::string(text)));
    if (!node)
        return {};
    LinkChild(m_holder, node, nullptr);
    return CXmlNode(node);
}

// The holder may have several waiting attributes of one name; duplicates are settled when one is
// appended to an element.
CXmlNode CXmlDocument::CreateAttribute(std::string_view name, std::string_view value)
{
    if (!m_doc || !IsNameValid(name) || !Holder())
        return {};
    // Held as an attribute of the holder until it is appended to an element.
    xmlAttrPtr attr = xmlNewProp(m_holder, X(std::string(name)), X(std::string(value)));
    return CXmlNode(reinterpret_cast<xmlNodePtr>(attr));
}

CXmlNode CXmlDocument::CreateProcessingInstruction(std::string_view target, std::string_view data)
{
    const std::string t(target);
    if (!m_doc || t.empty() || xmlValidateName(X(t), 0) != 0 || !IsPiData(data) || !Holder())
        return {};
    // The exact "xml" is let through, as appending it to the document turns it into the
    // declaration; "XML" or "Xml" could never be placed.
    if (IsReservedTarget(t) && !IsXmlTarget(t))
        return {};
    xmlNodePtr node = xmlNewDocPI(m_doc, X(t), X(std::string(data)));
    if (!node)
        return {};
    LinkChild(m_holder, node, nullptr);
    return CXmlNode(node);
}

// The name matters for elements, attributes and processing instructions and is ignored for the
// rest. An element or attribute with an invalid name gives an empty handle, as does a type not
// listed.
CXmlNode CXmlDocument::CreateNode(XmlNodeType type, std::string_view name)
{
    switch (type) {
    case XmlNodeType::Element: return CreateElement(name);
    case XmlNodeType::Attribute: return CreateAttribute(name);
    case XmlNodeType::Text: return CreateText({});
    case XmlNodeType::CData: return CreateCData({});
    case XmlNodeType::Comment: return CreateComment({});
    case XmlNodeType::ProcessingInstruction: return CreateProcessingInstruction(name, {});
    default: return {};
    }
}

// Copies a node, from another document or this one, and leaves the original untouched. The copy
// waits in the holder like a created node. Without deep, an element comes without its children and
// attributes.
CXmlNode CXmlDocument::ImportNode(CXmlNode node, bool deep)
{
    if (!m_doc || !node || !Holder())
        return {};
    switch (node.Get()->type) {
    case XML_ATTRIBUTE_NODE: {
        xmlAttrPtr copy = xmlCopyProp(m_holder, reinterpret_cast<xmlAttrPtr>(node.Get()));
        if (!copy)
            return {};
        // xmlCopyProp does not link the copy; hold it like a created attribute.
        LinkAttribute(m_holder, copy);
        return CXmlNode(reinterpret_cast<xmlNodePtr>(copy));
    }
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: {
        xmlNodePtr copy = xmlDocCopyNode(node.Get(), m_doc, deep ? 1 : 0);
        if (!copy)
            return {};
        LinkChild(m_holder, copy, nullptr);
        return CXmlNode(copy);
    }
    default: return {};
    }
}

// Takes a node out of the tree without freeing it: it moves to the holder, its handle stays valid,
// and it can be appended again. Nodes of another document, the document itself and its DTD are
// refused.
CXmlNode CXmlDocument::Detach(CXmlNode node)
{
    if (!m_doc || !node || node.Get()->doc != m_doc || node.Get()->type == XML_DOCUMENT_NODE || !Holder())
        return {};
    xmlNodePtr n = node.Get();
    if (n->type == XML_DTD_NODE)
        return {};
    // Attributes are in a list of their own, so they need the other linking function.
    if (n->type == XML_ATTRIBUTE_NODE) {
        xmlUnlinkNode(n);
        LinkAttribute(m_holder, reinterpret_cast<xmlAttrPtr>(n));
        return node;
    }
    Unlink(n);
    LinkChild(m_holder, n, nullptr);
    return node;
}

CXmlNode CXmlDocument::AddProcessingInstruction(std::string_view target, std::string_view data)
{
    if (!m_doc)
        return {};
    // The declaration is not a node in libxml2's tree. The data goes into the document's fields,
    // the temporary instruction is freed, and the document node is returned as a sign of success.
    if (IsXmlTarget(target)) {
        if (!IsPiData(data)) {
            m_lastError = CXmlError{"a processing instruction cannot hold \"?>\"", {}};
            return {};
        }
        CXmlError error;
        xmlNodePtr pi = xmlNewDocPI(m_doc, X(std::string(target)), X(std::string(data)));
        const bool ok = pi && ApplyXmlPi(m_doc, pi, error);
        if (pi)
            xmlFreeNode(pi);
        if (!ok) {
            m_lastError = error;
            return {};
        }
        return DocumentNode();
    }
    CXmlNode pi = CreateProcessingInstruction(target, data);
    if (!pi)
        return {};
    // Appended at the end, thus behind the root element if there is one; InsertBefore serves for a
    // place ahead of it.
    return DocumentNode().AppendChild(pi);
}

bool CXmlDocument::Select(std::string_view xpath, CXmlNode context, const XmlValues& variables,
                          const XmlNamespaces& namespaces, std::vector<CXmlNode>& result, bool firstOnly)
{
    result.clear();
    if (!m_doc)
        return false;
    CErrorCollector collector;
    CErrorScope scope(collector);
    xmlXPathContextPtr ctx = xmlXPathNewContext(m_doc);
    if (!ctx)
        return false;
    // Relative expressions start at the context node, or at the document when none is given.
    ctx->node = context ? context.Get() : reinterpret_cast<xmlNodePtr>(m_doc);
    // Prefixes declared in the document are not known to the expression; those it uses have to be
    // passed in.
    for (const auto& [prefix, uri] : namespaces)
        xmlXPathRegisterNs(ctx, X(prefix), X(uri));
    // Values are bound as strings and not written into the expression, so quotes in them need no
    // escaping. The context takes over the new object.
    for (const auto& [name, value] : variables)
        xmlXPathRegisterVariable(ctx, X(name), xmlXPathNewString(X(value)));
    const std::string expression(xpath);
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(expression), ctx);
    // An expression that evaluates to a number or a string, such as count(//a), counts as a
    // success with an empty result.
    bool ok = obj != nullptr;
    if (obj && obj->type == XPATH_NODESET && obj->nodesetval) {
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = obj->nodesetval->nodeTab[i];
            // Namespace nodes are copies owned by the result: never hand them out.
            if (!n || n->type == XML_NAMESPACE_DECL)
                continue;
            result.emplace_back(n);
            if (firstOnly)
                break;
        }
    }
    // Frees the result set, not the tree nodes it lists, so the handles collected above remain
    // valid.
    if (obj)
        xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    m_lastError = ok ? CXmlError{} : collector.Result("invalid XPath expression \"" + expression + "\"");
    return ok;
}

CXmlNode CXmlDocument::SelectSingleNode(std::string_view xpath, CXmlNode context, const XmlValues& variables,
                                        const XmlNamespaces& namespaces)
{
    std::vector<CXmlNode> result;
    // No match and an invalid expression both give an empty handle; the last error, which Select
    // clears on success, tells them apart.
    Select(xpath, context, variables, namespaces, result, true);
    return result.empty() ? CXmlNode() : result.front();
}

std::vector<CXmlNode> CXmlDocument::SelectNodes(std::string_view xpath, CXmlNode context, const XmlValues& variables,
                                                const XmlNamespaces& namespaces)
{
    std::vector<CXmlNode> result;
    // As with a single node, an empty list may mean an invalid expression, so the last error has
    // to be looked at.
    Select(xpath, context, variables, namespaces, result, false);
    return result;
}
