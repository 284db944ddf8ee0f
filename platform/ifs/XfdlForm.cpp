/*
 * Loads an XFDL form with libxml2, answers questions about its nodes, changes it and writes it
 * back. A CForm owns one document and hangs itself on it, so that a bare node leads back to its
 * form. The kind of a node is worked out from its place under the root each time, while pages and
 * items are indexed by sid at the first lookup; Create and Remove keep that index in step with the
 * tree. References are parsed into names first and then followed through the index and the
 * children. Write serialises the document, and the result must pass Read again before it replaces
 * the file.
 */
#include "XfdlForm.h"

#include "IfsApi.h"

#include "AtomicFile.h"
#include "WholeFile.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace xfdl {

namespace {

// X and C only change the pointer type between char and libxml2's xmlChar; nothing is copied or
// converted.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Counts the four blanks of XML only, so a no-break space is text. A null or empty content is
// blank too.
bool IsBlank(const xmlChar* s)
{
    if (s == nullptr)
        return true;
    for (; *s != 0; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

bool IsTextNode(xmlNodePtr n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

// Counts elements of any namespace, not only nodes of the form: a foreign element inside an option
// also makes Literal trim its text and SetLiteral keep the blanks.
bool HasElementChild(xmlNodePtr node)
{
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

std::string TrimBlanks(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    // Without this exit a text of blanks alone would leave b at npos, and substr would throw.
    if (b == std::string::npos)
        return {};
    const std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Links without libxml2's merging of neighbouring text nodes, so that a text
// the engine adds stays one node of its own.
void LinkAfter(xmlNodePtr ref, xmlNodePtr node)
{
    // ref->next is still needed for the neighbour's back link, so it is overwritten last. When ref
    // was the last child, the parent's last pointer moves to the new node.
    node->parent = ref->parent;
    node->prev = ref;
    node->next = ref->next;
    if (ref->next != nullptr)
        ref->next->prev = node;
    else if (ref->parent != nullptr)
        ref->parent->last = node;
    ref->next = node;
}

// Mirror of LinkAfter: a node put before the first child becomes the parent's first child.
void LinkBefore(xmlNodePtr ref, xmlNodePtr node)
{
    node->parent = ref->parent;
    node->next = ref;
    node->prev = ref->prev;
    if (ref->prev != nullptr)
        ref->prev->next = node;
    else if (ref->parent != nullptr)
        ref->parent->children = node;
    ref->prev = node;
}

// Expects a node that is linked nowhere, as the links of an old parent would not be mended.
void LinkLast(xmlNodePtr parent, xmlNodePtr node)
{
    if (parent->last != nullptr) {
        LinkAfter(parent->last, node);
        return;
    }
    node->parent = parent;
    node->prev = node->next = nullptr;
    parent->children = parent->last = node;
}

// Puts a new element after `ref` with the blanks that stand before `ref`, so
// that the new line is indented as its neighbour.
void InsertAfterIndented(xmlNodePtr ref, xmlNodePtr node)
{
    // The node goes in first and the copied blanks then between it and ref, giving ref, "\n   ",
    // node and whatever followed ref before. A CDATA section of blanks is content and is not
    // copied.
    LinkAfter(ref, node);
    xmlNodePtr before = ref->prev;
    if (before != nullptr && before->type == XML_TEXT_NODE && IsBlank(before->content)) {
        xmlNodePtr indent = xmlNewDocText(ref->doc, before->content);
        if (indent != nullptr)
            LinkBefore(node, indent);
    }
}

// The blanks that stand before a node on its line ("\n" and the indent), or "".
std::string IndentOf(xmlNodePtr node)
{
    if (node == nullptr || node->prev == nullptr || node->prev->type != XML_TEXT_NODE || !IsBlank(node->prev->content))
        return {};
    const std::string text = C(node->prev->content);
    // Only the part from the last line break on counts: "\n\n   " gives "\n   ". Blanks without a
    // line break mean that the node shares its line with a neighbour, and give an empty indent.
    const std::size_t line = text.rfind('\n');
    return line == std::string::npos ? std::string() : text.substr(line);
}

// Makes the first child of an empty element, on a line of its own one step
// further in than the element, when the element stands on a line of its own.
void AppendFirstIndented(xmlNodePtr parent, xmlNodePtr node)
{
    const std::string outer = IndentOf(parent);
    if (outer.empty()) {
        LinkLast(parent, node);
        return;
    }
    const std::string grand = IndentOf(parent->parent);
    // The step is the difference to the indent one level up, or 3 when that cannot be told. For an
    // element at 6 spaces under one at 3, the sizes with the line break are 7 and 4, so the step
    // is 3 and the child gets 9 spaces.
    const std::size_t step = !grand.empty() && outer.size() > grand.size() ? outer.size() - grand.size() : 3;
    const std::string inner = outer + std::string(step, ' ');
    xmlNodePtr before = xmlNewDocText(parent->doc, X(inner.c_str()));
    xmlNodePtr after = xmlNewDocText(parent->doc, X(outer.c_str()));
    // One of the two may exist without the other; xmlFreeNode accepts null. The node is then
    // linked without layout.
    if (before == nullptr || after == nullptr) {
        xmlFreeNode(before);
        xmlFreeNode(after);
        LinkLast(parent, node);
        return;
    }
    LinkLast(parent, before);
    LinkLast(parent, node);
    // These blanks put the closing tag of the parent on a line of its own, in the column of its
    // opening tag.
    LinkLast(parent, after);
}

// Must come before xmlFreeNode, which frees a node without taking it out of the links of its
// parent and neighbours.
void Unlink(xmlNodePtr node)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (node->parent != nullptr)
        node->parent->children = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else if (node->parent != nullptr)
        node->parent->last = node->prev;
    node->parent = node->prev = node->next = nullptr;
}

// IsXmlText comes first because it rejects broken UTF-8 and a zero byte, at which the C string
// given to libxml2 would end early. The 0 forbids blanks around the name.
bool IsNcName(std::string_view name)
{
    if (name.empty() || !IsXmlText(name))
        return false;
    const std::string n(name);
    return xmlValidateNCName(X(n.c_str()), 0) == 0;
}

// Gathers libxml2's messages of one parse instead of printing them.
struct CParseErrors {
    std::string first;
    static void Handler(void* data, xmlErrorPtr error)
    {
        auto* self = static_cast<CParseErrors*>(data);
        // Warnings do not count, and once first is filled later errors are dropped, since they
        // tend to follow from the first.
        if (self == nullptr || error == nullptr || error->level < XML_ERR_ERROR || !self->first.empty())
            return;
        std::string text = error->message != nullptr ? error->message : "parse error";
        // libxml2 ends its messages with a line break, which would split the error text.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        self->first = "line " + std::to_string(error->line) + ": " + text;
    }
};

// xmlInitParser sets up libxml2's global state and should have run before several threads parse.
std::once_flag g_parserInit;

// The longest text a node may hold: libxml2's own limit, which it does not
// apply to every text of a document read from memory.
constexpr std::size_t kMaxText = XML_MAX_TEXT_LENGTH;

// Siblings are walked in the loop and only children and attributes recurse, so the stack grows
// with the depth of the form, which the parser limits, and not with the number of nodes. Comments
// and processing instructions are measured too.
bool TextsWithinLimit(xmlNodePtr node)
{
    for (; node != nullptr; node = node->next) {
        if (node->content != nullptr && xmlStrlen(node->content) > static_cast<int>(kMaxText))
            return false;
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next)
                if (!TextsWithinLimit(a->children))
                    return false;
        }
        // What hangs below an entity reference is the entity's declaration, not a part of this
        // tree.
        if (node->children != nullptr && node->type != XML_ENTITY_REF_NODE && !TextsWithinLimit(node->children))
            return false;
    }
    return true;
}

} // namespace

// Decodes the UTF-8 byte by byte and accepts only characters that XML allows, so that no text gets
// into a form which the parser would refuse on reading it back. An empty text passes.
bool IsXmlText(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned cp = 0;
        int extra = 0;
        const unsigned char c = p[i];
        // The leading byte tells how many bytes follow and gives the top bits. For C3 A9, cp
        // starts as 3 with one byte to come, and the loop below makes it (3 << 6) | 0x29 = 0xE9.
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The sequence must end inside the text. With n = 2, the lead of a three-byte form at i =
        // 0 gives 0 + 2 >= 2 and is refused before p[2] is read.
        if (i + static_cast<std::size_t>(extra) >= n && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000))
            return false;
        // Control characters other than tab, line feed and carriage return fall out here, a zero
        // byte among them.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed)
            return false;
        i += 1 + static_cast<std::size_t>(extra);
    }
    return true;
}

// Refuses blanks, control characters and whatever has a meaning in a reference. ParseReference
// would split a sid such as "A.B" at its dot, and the item could not be reached.
bool IsValidSid(std::string_view text)
{
    if (text.empty() || !IsXmlText(text))
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '.' || c == '[' || c == ']' || c == 0x7F)
            return false;
    return text.find("->") == std::string_view::npos;
}

namespace {

// An arrow needs no test here, because ParseReference has split the text at each "->" before.
bool IsPlainName(std::string_view s)
{
    return !s.empty() && s.find_first_of("[].") == std::string_view::npos;
}

// Splits "format[a][b]" into the name "format" and the brackets "a" and "b". The brackets must
// follow one another up to the end, so "x[a]b", "x[a" and "x[]" fail. On failure step may be
// partly filled.
bool ParseStep(std::string_view text, CRefStep& step)
{
    const std::size_t open = text.find('[');
    // Without a bracket, open is npos: substr then takes the whole text and the loop below is
    // skipped.
    step.name = std::string(text.substr(0, open));
    step.brackets.clear();
    if (!IsPlainName(step.name))
        return false;
    std::size_t i = open;
    while (i != std::string_view::npos && i < text.size()) {
        if (text[i] != '[')
            return false;
        const std::size_t close = text.find(']', i + 1);
        if (close == std::string_view::npos)
            return false;
        const std::string_view name = text.substr(i + 1, close - i - 1);
        if (!IsPlainName(name))
            return false;
        step.brackets.emplace_back(name);
        i = close + 1;
    }
    return true;
}

} // namespace

// Splits at the arrows first, then at the dots of the first segment, then at the brackets. When
// the answer is false, reference may hold the parts read so far and must not be used.
bool ParseReference(std::string_view text, CReference& reference)
{
    reference = CReference{};
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t arrow = text.find("->", start);
        segments.push_back(text.substr(start, arrow == std::string_view::npos ? std::string_view::npos : arrow - start));
        if (arrow == std::string_view::npos)
            break;
        start = arrow + 2;
    }
    const std::string_view base = segments[0];
    const std::size_t dot1 = base.find('.');
    if (dot1 == std::string_view::npos)
        return false;
    // In "PAGE1.CHECK3.value" the dots stand at 5 and 12, so the item is substr(6, 6), "CHECK3".
    // Without a second dot the item runs to the end.
    const std::size_t dot2 = base.find('.', dot1 + 1);
    reference.page = std::string(base.substr(0, dot1));
    reference.item = std::string(base.substr(dot1 + 1, dot2 == std::string_view::npos ? std::string_view::npos
                                                                                        : dot2 - dot1 - 1));
    if (!IsPlainName(reference.page) || !IsPlainName(reference.item))
        return false;
    if (dot2 != std::string_view::npos) {
        const std::string_view option = base.substr(dot2 + 1);
        // A third dot has no meaning, as array elements are named in brackets.
        if (option.find('.') != std::string_view::npos)
            return false;
        CRefStep step;
        if (!ParseStep(option, step))
            return false;
        reference.option = std::move(step);
    }
    for (std::size_t s = 1; s < segments.size(); ++s) {
        CRefStep step;
        // After an arrow comes an option, with brackets or without; the page stays the one named
        // at the start, so a dot is refused.
        if (segments[s].find('.') != std::string_view::npos || !ParseStep(segments[s], step))
            return false;
        reference.arrows.push_back(std::move(step));
    }
    return true;
}

// ---------------------------------------------------------------------------

CForm::CForm(xmlDocPtr doc) : m_doc(doc), m_root(xmlDocGetRootElement(doc))
{
    // The back pointer by which Of gets from a node to its form. The object must keep its address
    // as long as the document lives.
    m_doc->_private = this;
}

// Frees the whole tree, so node pointers taken from the form are invalid afterwards.
CForm::~CForm()
{
    m_doc->_private = nullptr;
    xmlFreeDoc(m_doc);
}

// Returns a new form that the caller must delete, or null with error set. The refusals after
// parsing free the document themselves, because no CForm owns it yet.
CForm* CForm::Read(const std::string& path, std::string& error)
{
    std::string bytes;
    if (path.empty() || !ReadWholeFile(path, bytes)) {
        error = "cannot read the file";
        return nullptr;
    }
    // xmlCtxtReadMemory takes the size as an int, which a larger file would overflow.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "the file is too large";
        return nullptr;
    }
    std::call_once(g_parserInit, [] { xmlInitParser(); });

    CParseErrors errors;
    // The error handler is part of libxml2's global state, and its context is about to point at a
    // local variable. The previous pair is saved so that it can be put back before this function
    // returns.
    void* previousContext = xmlStructuredErrorContext;
    const xmlStructuredErrorFunc previousHandler = xmlStructuredError;
    xmlSetStructuredErrorFunc(&errors, &CParseErrors::Handler);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    xmlDocPtr doc = nullptr;
    bool wellFormed = false;
    if (ctxt != nullptr) {
        // The suite's parser rules: nothing outside the text is read, no entity
        // is substituted, and libxml2's limits on depth and text sizes hold.
        // Blanks are kept so that a form is written back as it was read.
        doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET);
        // Must be read before the context is freed.
        wellFormed = ctxt->wellFormed != 0;
        xmlFreeParserCtxt(ctxt);
    }
    // Reached when parsing failed as well; otherwise the next libxml2 error would write into the
    // errors variable of a call that has ended.
    xmlSetStructuredErrorFunc(previousContext, previousHandler);

    if (doc != nullptr && !wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (doc == nullptr) {
        error = errors.first.empty() ? "the file is not well-formed XML" : errors.first;
        return nullptr;
    }
    // Forms are plain XML: a document type (and with it every entity and
    // outside reference) is refused.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        xmlFreeDoc(doc);
        error = "a form may not carry a document type declaration";
        return nullptr;
    }
    if (xmlDocGetRootElement(doc) == nullptr) {
        xmlFreeDoc(doc);
        error = "the file has no root element";
        return nullptr;
    }
    // Comes after the document type check, because the walk reads each sibling as an ordinary
    // node, which a document type node is not.
    if (!TextsWithinLimit(doc->children)) {
        xmlFreeDoc(doc);
        error = "a text of the form is longer than " + std::to_string(kMaxText) + " bytes";
        return nullptr;
    }
    return new CForm(doc);
}

// Goes through the document, so the cost does not depend on how deep the node lies. The node
// itself is read and must not have been freed.
CForm* CForm::Of(xmlNodePtr node)
{
    if (node == nullptr || node->doc == nullptr)
        return nullptr;
    return static_cast<CForm*>(node->doc->_private);
}

// Compares namespace names and not prefixes, so the same namespace under another prefix still
// counts. When the root has no namespace, only elements without one belong to the form.
bool CForm::InFormNamespace(xmlNodePtr node) const
{
    if (node->type != XML_ELEMENT_NODE)
        return false;
    const xmlNs* mine = m_root->ns;
    const xmlNs* theirs = node->ns;
    if (mine == nullptr || mine->href == nullptr)
        return theirs == nullptr || theirs->href == nullptr;
    return theirs != nullptr && theirs->href != nullptr && xmlStrEqual(mine->href, theirs->href);
}

// One step of the node model: the parent's kind decides, together with the element name under the
// root and the sid under a page. Under a parent of kind None nothing is a node.
Kind CForm::ChildKind(Kind parentKind, xmlNodePtr child) const
{
    if (!InFormNamespace(child))
        return Kind::None;
    switch (parentKind) {
    case Kind::Root:
        return xmlStrEqual(child->name, X("page")) || xmlStrEqual(child->name, X("globalpage")) ? Kind::Page
                                                                                               : Kind::None;
    case Kind::Page:
        // The null namespace asks for a plain sid attribute; one with a prefix does not make an
        // item.
        return xmlHasNsProp(child, X("sid"), nullptr) != nullptr ? Kind::Item : Kind::None;
    case Kind::Item:
        return Kind::Option;
    case Kind::Option:
    case Kind::Array:
        return Kind::Array;
    default:
        return Kind::None;
    }
}

// Climbs to the root and classifies on the way back. For an option the answers are Root, Page,
// Item, Option; a None on the way makes everything below it None. A node of another form is None
// too.
Kind CForm::KindOf(xmlNodePtr node) const
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->doc != m_doc)
        return Kind::None;
    if (node == m_root)
        return Kind::Root;
    if (node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE)
        return Kind::None;
    return ChildKind(KindOf(node->parent), node);
}

// Tests from itself first, so a caller that wants to move on must pass the next pointer of its
// node.
xmlNodePtr CForm::NextOfKind(xmlNodePtr from, Kind parentKind) const
{
    for (xmlNodePtr n = from; n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE && ChildKind(parentKind, n) != Kind::None)
            return n;
    return nullptr;
}

xmlNodePtr CForm::FirstChild(xmlNodePtr node) const
{
    const Kind kind = KindOf(node);
    if (kind == Kind::None)
        return nullptr;
    return NextOfKind(node->children, kind);
}

xmlNodePtr CForm::Next(xmlNodePtr node) const
{
    const Kind kind = KindOf(node);
    if (kind == Kind::None || kind == Kind::Root)
        return nullptr;
    // Siblings are judged by the parent's kind, not by the node's own.
    return NextOfKind(node->next, KindOf(node->parent));
}

// A globalpage also answers "page"; only items show their element name.
std::string CForm::Type(xmlNodePtr node) const
{
    switch (KindOf(node)) {
    case Kind::Root:
        return "form";
    case Kind::Page:
        return "page";
    case Kind::Item:
        return C(node->name);
    case Kind::Option:
        return "option";
    case Kind::Array:
        return "array";
    default:
        return {};
    }
}

std::optional<std::string> CForm::Identifier(xmlNodePtr node) const
{
    switch (KindOf(node)) {
    case Kind::Page:
    case Kind::Item: {
        // xmlGetNoNsProp returns a copy that must be released with xmlFree, hence the detour
        // through s.
        xmlChar* sid = xmlGetNoNsProp(node, X("sid"));
        if (sid == nullptr)
            return std::nullopt;
        std::string s = C(sid);
        xmlFree(sid);
        return s;
    }
    case Kind::Option:
    case Kind::Array:
        return std::string(C(node->name));
    default:
        return std::nullopt;
    }
}

// Joins the element's own text and CDATA pieces, so "ab", a comment and "cd" give "abcd". Texts
// inside array elements are left out.
std::optional<std::string> CForm::Literal(xmlNodePtr node) const
{
    const Kind kind = KindOf(node);
    if (kind != Kind::Option && kind != Kind::Array)
        return std::nullopt;
    std::string text;
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
        if (IsTextNode(c) && c->content != nullptr)
            text += C(c->content);
    // An empty option without child elements has the literal "", which is not the same as having
    // none.
    if (!HasElementChild(node))
        return text;
    // Beside array elements the blanks that lay them out are no part of the literal.
    text = TrimBlanks(text);
    // Only layout was found, so there is no literal at all.
    if (text.empty())
        return std::nullopt;
    return text;
}

// Keeps a missing compute attribute (no value) apart from an empty one (""). Root and pages have
// no formula here even if they carry the attribute.
std::optional<std::string> CForm::Formula(xmlNodePtr node) const
{
    const Kind kind = KindOf(node);
    if (kind != Kind::Item && kind != Kind::Option && kind != Kind::Array)
        return std::nullopt;
    xmlChar* value = xmlGetNoNsProp(node, X("compute"));
    if (value == nullptr)
        return std::nullopt;
    std::string s = C(value);
    xmlFree(value);
    return s;
}

bool CForm::SetLiteral(xmlNodePtr node, std::string_view text)
{
    const Kind kind = KindOf(node);
    // The text is checked before anything is removed, so a refused one leaves the old literal in
    // place.
    if ((kind != Kind::Option && kind != Kind::Array) || !IsXmlText(text))
        return false;
    const bool mixed = HasElementChild(node);
    for (xmlNodePtr c = node->children; c != nullptr;) {
        xmlNodePtr next = c->next;
        // Beside child elements the blank pieces stay, because they are the indenting. Comments
        // and elements are kept in either case. The next pointer was saved above since c is freed
        // here.
        if (IsTextNode(c) && (!mixed || !IsBlank(c->content))) {
            Unlink(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    if (text.empty())
        return true;
    const std::string value(text);
    // The text is stored as it is; characters such as & and < are escaped when the form is
    // written.
    xmlNodePtr t = xmlNewDocTextLen(m_doc, X(value.c_str()), static_cast<int>(value.size()));
    if (t == nullptr)
        return false;
    // Put in front, the literal stays on the line of the opening tag, and blanks after it still
    // indent the first array element.
    if (mixed && node->children != nullptr)
        LinkBefore(node->children, t);
    else
        LinkLast(node, t);
    return true;
}

bool CForm::SetFormula(xmlNodePtr node, std::string_view formula)
{
    const Kind kind = KindOf(node);
    if (kind != Kind::Item && kind != Kind::Option && kind != Kind::Array)
        return false;
    if (formula.empty()) {
        // Removing succeeds even when there was no formula.
        xmlUnsetNsProp(node, nullptr, X("compute"));
        return true;
    }
    if (!IsXmlText(formula))
        return false;
    const std::string value(formula);
    return xmlSetNsProp(node, nullptr, X("compute"), X(value.c_str())) != nullptr;
}

// ---------------------------------------------------------------------------
// Index of pages and items

void CForm::BuildPages()
{
    m_pages.clear();
    for (xmlNodePtr p = FirstChild(m_root); p != nullptr; p = NextOfKind(p->next, Kind::Root)) {
        const std::optional<std::string> sid = Identifier(p);
        // No reference can name a page without a sid.
        if (!sid)
            continue;
        // The first page of a sid wins, as a walk would find it.
        if (m_pages.find(*sid) == m_pages.end())
            m_pages[*sid].page = p;
    }
    m_pagesBuilt = true;
}

void CForm::BuildItems(CPageEntry& entry)
{
    entry.items.clear();
    for (xmlNodePtr i = NextOfKind(entry.page->children, Kind::Page); i != nullptr;
         i = NextOfKind(i->next, Kind::Page)) {
        xmlChar* sid = xmlGetNoNsProp(i, X("sid"));
        if (sid != nullptr) {
            // emplace leaves an existing key alone, so of two items with the same sid the first in
            // the document is found.
            entry.items.emplace(C(sid), i);
            xmlFree(sid);
        }
    }
    entry.built = true;
}

// The pointer leads into m_pages and is good only until the index is cleared, as Remove does for a
// page.
CForm::CPageEntry* CForm::FindPage(const std::string& sid)
{
    if (!m_pagesBuilt)
        BuildPages();
    const auto it = m_pages.find(sid);
    return it == m_pages.end() ? nullptr : &it->second;
}

xmlNodePtr CForm::FindItem(CPageEntry& page, const std::string& sid)
{
    // Items are indexed page by page at the first lookup, and again after Remove has reset built.
    if (!page.built)
        BuildItems(page);
    const auto it = page.items.find(sid);
    return it == page.items.end() ? nullptr : it->second;
}

// Null for a page without a sid and for one hidden behind an earlier page of the same sid. Without
// the comparison of nodes, Create would check and fill the index of the wrong page.
CForm::CPageEntry* CForm::EntryOfPage(xmlNodePtr page)
{
    const std::optional<std::string> sid = Identifier(page);
    if (!sid)
        return nullptr;
    CPageEntry* entry = FindPage(*sid);
    return entry != nullptr && entry->page == page ? entry : nullptr;
}

// Compares the name without its prefix and takes the first match; NextOfKind has already stepped
// over foreign elements of the same name.
xmlNodePtr CForm::FindNamedChild(xmlNodePtr parent, std::string_view name) const
{
    const Kind kind = KindOf(parent);
    for (xmlNodePtr c = NextOfKind(parent->children, kind); c != nullptr; c = NextOfKind(c->next, kind))
        if (name == C(c->name))
            return c;
    return nullptr;
}

// Each bracket goes one level deeper: "format[a][b]" is the child b of the child a of format.
xmlNodePtr CForm::FollowStep(xmlNodePtr node, const CRefStep& step) const
{
    node = FindNamedChild(node, step.name);
    for (const std::string& name : step.brackets) {
        if (node == nullptr)
            return nullptr;
        node = FindNamedChild(node, name);
    }
    return node;
}

// For "P1.MENU.value->label" with the literal "CELL2" in value, the loop looks up CELL2 in page P1
// and ends at its label option. A name that is not found gives null.
xmlNodePtr CForm::Dereference(std::string_view text, unsigned long flags)
{
    CReference ref;
    if (!ParseReference(text, ref))
        return nullptr;
    // An arrow satisfies the flag as well, since its step ends on an option or deeper.
    if ((flags & UFL_OPTION_REFERENCE) != 0 && !ref.option && ref.arrows.empty())
        return nullptr;
    CPageEntry* page = FindPage(ref.page);
    if (page == nullptr)
        return nullptr;
    xmlNodePtr node = FindItem(*page, ref.item);
    if (node != nullptr && ref.option)
        node = FollowStep(node, *ref.option);
    // An arrow right after an item finds nothing, because items have no literal. The loop runs
    // once for each arrow written, so items that name each other cannot keep it going.
    for (const CRefStep& step : ref.arrows) {
        if (node == nullptr)
            return nullptr;
        // The literal names an item of the same page.
        const std::optional<std::string> target = Literal(node);
        if (!target || target->empty())
            return nullptr;
        xmlNodePtr item = FindItem(*page, *target);
        if (item == nullptr)
            return nullptr;
        node = FollowStep(item, step);
    }
    return node;
}

// ---------------------------------------------------------------------------
// Changes

xmlNodePtr CForm::Create(xmlNodePtr node, int position, const char* type, const char* literal, const char* formula,
                         const char* identifier)
{
    const Kind kind = KindOf(node);
    // The checks come before the new element is linked, so a refusal leaves the form as it was. An
    // identifier is required for each kind: the sid of an item, the element name of the others.
    if (kind == Kind::None || identifier == nullptr)
        return nullptr;
    const std::string_view lit = literal != nullptr ? literal : "";
    const std::string_view form = formula != nullptr ? formula : "";
    if (!IsXmlText(lit) || !IsXmlText(form))
        return nullptr;

    xmlNodePtr parent = nullptr;
    Kind newKind = Kind::None;
    if (position == UFL_APPEND_CHILD) {
        parent = node;
        // Page leads to item, item to option, option and array to array. The root gives None, so
        // no page can be made here.
        newKind = kind == Kind::Page ? Kind::Item
                  : kind == Kind::Item ? Kind::Option
                  : (kind == Kind::Option || kind == Kind::Array) ? Kind::Array
                                                                   : Kind::None;
    } else if (position == UFL_AFTER_SIBLING || position == UFL_AFTER) {
        parent = node->parent;
        // A sibling gets the kind of the given node; the root and pages are refused.
        newKind = (kind == Kind::Item || kind == Kind::Option || kind == Kind::Array) ? kind : Kind::None;
    }
    if (newKind == Kind::None)
        return nullptr;

    xmlNodePtr element = nullptr;
    if (newKind == Kind::Item) {
        const std::string_view itemType = type != nullptr ? type : "";
        // An item has no literal of its own, and an item named like a page
        // would read back as something else.
        if (!IsNcName(itemType) || itemType == "page" || itemType == "globalpage" || !IsValidSid(identifier) ||
            !lit.empty())
            return nullptr;
        // Sids must be unique within a page, not across the form. FindItem also builds the item
        // index of the page if needed.
        CPageEntry* page = EntryOfPage(parent);
        if (page == nullptr || FindItem(*page, identifier) != nullptr)
            return nullptr;
        const std::string name(itemType);
        // Sharing the parent's namespace makes the new element a node of the form; with another
        // one KindOf would answer None.
        element = xmlNewDocNode(m_doc, parent->ns, X(name.c_str()), nullptr);
        if (element == nullptr)
            return nullptr;
        xmlSetNsProp(element, nullptr, X("sid"), X(identifier));
    } else {
        // Options and array elements are found by name and the first match wins, so a second one
        // of the same name could not be reached.
        if (!IsNcName(identifier) || FindNamedChild(parent, identifier) != nullptr)
            return nullptr;
        // The content stays null and the literal is added below as a raw text node, because
        // xmlNewDocNode would look for entity references in it and misread an &.
        element = xmlNewDocNode(m_doc, parent->ns, X(identifier), nullptr);
        if (element == nullptr)
            return nullptr;
        if (!lit.empty()) {
            const std::string value(lit);
            xmlNodePtr t = xmlNewDocTextLen(m_doc, X(value.c_str()), static_cast<int>(value.size()));
            if (t != nullptr)
                LinkLast(element, t);
        }
    }
    if (!form.empty()) {
        const std::string value(form);
        xmlSetNsProp(element, nullptr, X("compute"), X(value.c_str()));
    }

    if (position == UFL_APPEND_CHILD) {
        xmlNodePtr lastElement = nullptr;
        for (xmlNodePtr c = parent->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                lastElement = c;
        // Going behind the last element, and not the last child, leaves the blanks before the
        // parent's closing tag at the end. A parent with only text, such as an option with a
        // literal, gets the element without added blanks.
        if (lastElement != nullptr)
            InsertAfterIndented(lastElement, element);
        else if (parent->children == nullptr)
            AppendFirstIndented(parent, element);
        else
            LinkLast(parent, element);
    } else {
        InsertAfterIndented(node, element);
    }

    if (newKind == Kind::Item) {
        // The item index was built by the check above and knows nothing of the new element.
        // Without this entry Dereference would miss it, and a second Create could use the sid
        // again.
        CPageEntry* page = EntryOfPage(parent);
        if (page != nullptr && page->built)
            page->items.emplace(identifier, element);
    }
    return element;
}

bool CForm::Remove(xmlNodePtr node)
{
    const Kind kind = KindOf(node);
    // The root cannot go while the form lives, as m_root and the root handle point at it.
    if (kind == Kind::None || kind == Kind::Root)
        return false;
    // The index points into the page that is about to be freed, so it is dropped first and rebuilt
    // at the next lookup.
    if (kind == Kind::Page) {
        m_pagesBuilt = false;
        m_pages.clear();
    } else if (kind == Kind::Item) {
        // Rebuilt at the next lookup: another item of the same sid may come forward.
        if (CPageEntry* page = EntryOfPage(node->parent))
            page->built = false;
    }
    // Takes the node's line away with it: of A, blanks, B, blanks, C the removal of B leaves A,
    // blanks, C.
    xmlNodePtr before = node->prev;
    if (before != nullptr && before->type == XML_TEXT_NODE && IsBlank(before->content)) {
        Unlink(before);
        xmlFreeNode(before);
    }
    Unlink(node);
    // Frees everything below the node too, so pointers to its children die with it.
    xmlFreeNode(node);
    return true;
}

// Forms are written in UTF-8 whatever they declared: every character and name
// a form can hold has a form there, and the parser reads it back. Some other
// encodings cannot stand for every name, and some (UTF-7, encodings only an
// outside converter knows) come out in a form that no longer loads. A form
// declaring no encoding keeps its declaration; UTF-8 is then implied.
std::optional<std::string> CForm::Serialize() const
{
    const char* declared = m_doc->encoding != nullptr ? C(m_doc->encoding) : nullptr;
    // A form declared as "utf-8" keeps that spelling, while one declared as "ISO-8859-1" is
    // written and declared as UTF-8.
    const char* encoding = declared == nullptr ? nullptr
                           : xmlStrcasecmp(m_doc->encoding, X("UTF-8")) == 0 ? declared
                                                                             : "UTF-8";
    xmlChar* memory = nullptr;
    int size = 0;
    // As read: no indenting.
    xmlDocDumpMemoryEnc(m_doc, &memory, &size, encoding);
    if (memory == nullptr)
        return std::nullopt;
    std::string bytes(C(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    return bytes;
}

bool CForm::Write(const std::string& path, std::string& error) const
{
    if (path.empty()) {
        error = "no path";
        return false;
    }
    const std::optional<std::string> bytes = Serialize();
    if (!bytes) {
        error = "the form cannot be serialised";
        return false;
    }
    // The written file replaces the form only when it loads again as this very
    // document: a save never leaves a form that cannot be opened.
    auto loadsAgain = [&bytes](const std::filesystem::path& written, std::string& why) {
        std::string readError;
        // The form read back serves only this comparison and is freed when the check returns.
        const std::unique_ptr<CForm> again(Read(written.string(), readError));
        if (!again) {
            why = "the written form does not load again: " + readError;
            return false;
        }
        // Compares bytes and not trees: text nodes that SetLiteral or Create left side by side
        // come back from the parser as one, although the written form is the same.
        if (again->Serialize() != bytes) {
            why = "the written form does not load again as it was";
            return false;
        }
        return true;
    };
    return WriteFileAtomicallyChecked(path, *bytes, loadsAgain, &error);
}

} // namespace xfdl
