#include "ReplyCheck.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <strings.h>

namespace linkara {
namespace {

// No network, no DTD, no entity substitution; errors stay quiet (a reply
// that is not XML is simply not an error reply).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void Quiet(void*, xmlErrorPtr) {}

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool IsPlainName(const xmlChar* localname, const xmlChar* prefix, const char* name)
{
    return prefix == nullptr && localname != nullptr &&
           strcasecmp(reinterpret_cast<const char*>(localname), name) == 0;
}

// Appends as much of the text as the limit leaves room for, never half a
// UTF-8 sequence (the parser hands over whole characters).
void Keep(std::string& text, const xmlChar* ch, int len)
{
    if (len <= 0 || text.size() >= ERROR_REPLY_MAX_BYTES)
        return;
    std::size_t n = std::min(static_cast<std::size_t>(len), ERROR_REPLY_MAX_BYTES - text.size());
    if (n < static_cast<std::size_t>(len))
        while (n > 0 && (ch[n] & 0xC0) == 0x80)
            --n;
    text.append(reinterpret_cast<const char*>(ch), n);
}

std::string Escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// The elements seen while the document is parsed, and the error's texts.
struct CReplyWatch::CState {
    xmlParserCtxtPtr ctxt = nullptr;
    bool done = false;          // fed no more: stopped, broken or finished
    int depth = 0;              // elements open
    bool rootIsZuroot = false;
    bool hasError = false;
    bool inError = false;       // inside the first "error" under the root
    enum class EText { None, Code, Description } text = EText::None;
    bool codeBegun = false;
    bool descriptionBegun = false;
    std::string code;
    std::string description;

    static CState* Of(void* ctx)
    {
        // The handlers get the parser's context (the document's declarations
        // need it); the state rides on it. What the parser reads inside an
        // entity's text is not the document's own content.
        const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        return ctxt->depth > 0 ? nullptr : static_cast<CState*>(ctxt->_private);
    }

    static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                             const xmlChar**, int, int, const xmlChar**)
    {
        CState* state = Of(ctx);
        if (state == nullptr)
            return;
        if (state->depth == 0) {
            state->rootIsZuroot = IsPlainName(localname, prefix, "zuroot");
            if (!state->rootIsZuroot)
                xmlStopParser(state->ctxt);
        } else if (state->depth == 1 && IsPlainName(localname, prefix, "error")) {
            // The readers take the first "error", and in it the first "code"
            // and "description".
            state->inError = !state->hasError;
            state->hasError = true;
        } else if (state->depth == 2 && state->inError) {
            if (!state->codeBegun && IsPlainName(localname, prefix, "code")) {
                state->codeBegun = true;
                state->text = EText::Code;
            } else if (!state->descriptionBegun && IsPlainName(localname, prefix, "description")) {
                state->descriptionBegun = true;
                state->text = EText::Description;
            }
        }
        ++state->depth;
    }

    static void EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        CState* state = Of(ctx);
        if (state == nullptr)
            return;
        --state->depth;
        if (state->depth <= 2)
            state->text = EText::None;
        if (state->depth <= 1)
            state->inError = false;
    }

    // The whole text of the element, as the readers take it: all text below it.
    static void Characters(void* ctx, const xmlChar* ch, int len)
    {
        CState* state = Of(ctx);
        if (state == nullptr || state->text == EText::None)
            return;
        Keep(state->text == EText::Code ? state->code : state->description, ch, len);
    }
};

CReplyWatch::CReplyWatch() : m_state(std::make_unique<CState>())
{
    InitOnce();
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    // Only the element structure and the error's texts count; the document's
    // declarations are still taken in, as a full reading would.
    sax.startElementNs = CState::StartElement;
    sax.endElementNs = CState::EndElement;
    sax.characters = CState::Characters;
    sax.ignorableWhitespace = CState::Characters;
    sax.cdataBlock = CState::Characters;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    sax.serror = Quiet;
    m_state->ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (m_state->ctxt == nullptr) {
        m_state->done = true;
        return;
    }
    m_state->ctxt->_private = m_state.get();
    xmlCtxtUseOptions(m_state->ctxt, kParseOptions);
}

CReplyWatch::~CReplyWatch()
{
    if (xmlParserCtxtPtr ctxt = m_state->ctxt) {
        if (ctxt->myDoc != nullptr)
            xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
}

void CReplyWatch::Feed(const char* data, std::size_t size)
{
    while (!m_state->done && size > 0) {
        const std::size_t n = std::min<std::size_t>(size, INT_MAX);
        // A document that is broken, or whose root is another, is no error
        // reply whatever follows: the parser then stops and is fed no more.
        if (xmlParseChunk(m_state->ctxt, data, static_cast<int>(n), 0) != 0 || m_state->ctxt->disableSAX)
            m_state->done = true;
        data += n;
        size -= n;
    }
}

bool CReplyWatch::ErrorSeen() const
{
    return m_state->hasError && m_state->ctxt != nullptr && m_state->ctxt->wellFormed && !m_state->ctxt->disableSAX;
}

bool CReplyWatch::Finish()
{
    if (m_state->ctxt == nullptr)
        return false;
    if (!m_state->done) {
        m_state->done = true;
        xmlParseChunk(m_state->ctxt, nullptr, 0, 1);
    }
    return m_state->ctxt->wellFormed && m_state->rootIsZuroot && m_state->hasError;
}

std::string CReplyWatch::ShortReply() const
{
    std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot><error>";
    if (m_state->codeBegun)
        reply += "<code>" + Escaped(m_state->code) + "</code>";
    if (m_state->descriptionBegun)
        reply += "<description>" + Escaped(m_state->description) + "</description>";
    return reply + "</error></zuroot>\n";
}

} // namespace linkara
