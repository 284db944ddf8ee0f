#include "ReplyCheck.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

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

void QuietText(void*, const char*, ...) {}

// Errors the parser reports without its context: bytes that do not convert in
// the declared encoding. The parser may go on with what converted before them
// and only stop at the end, so each one marks the body as broken at once.
// Nothing of them reaches the standard error stream.
class CErrorScope {
public:
    explicit CErrorScope(bool& broken)
        : m_context(xmlStructuredErrorContext)
        , m_handler(xmlStructuredError)
        , m_textContext(xmlGenericErrorContext)
        , m_textHandler(xmlGenericError)
    {
        xmlSetStructuredErrorFunc(&broken, Note);
        xmlSetGenericErrorFunc(nullptr, QuietText);
    }
    ~CErrorScope()
    {
        xmlSetStructuredErrorFunc(m_context, m_handler);
        xmlSetGenericErrorFunc(m_textContext, m_textHandler);
    }
    CErrorScope(const CErrorScope&) = delete;
    CErrorScope& operator=(const CErrorScope&) = delete;

private:
    static void Note(void* broken, xmlErrorPtr error)
    {
        if (error != nullptr && error->level >= XML_ERR_ERROR)
            *static_cast<bool*>(broken) = true;
    }

    void* m_context;
    xmlStructuredErrorFunc m_handler;
    void* m_textContext;
    xmlGenericErrorFunc m_textHandler;
};

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Raw bytes still waiting for their conversion to UTF-8 once a piece was
// taken in: a character cut at the piece's end leaves a few. More are bytes
// that do not convert in the declared encoding, before which the parser waits
// without a word until the body ends.
constexpr std::size_t kUnconvertedMax = 32;

bool HasUnconverted(xmlParserCtxtPtr ctxt)
{
    const xmlParserInputPtr input = ctxt->input;
    return input != nullptr && input->buf != nullptr && input->buf->encoder != nullptr &&
           input->buf->raw != nullptr && xmlBufUse(input->buf->raw) > kUnconvertedMax;
}

bool IsPlainName(const xmlChar* localname, const xmlChar* prefix, const char* name)
{
    return prefix == nullptr && localname != nullptr &&
           strcasecmp(reinterpret_cast<const char*>(localname), name) == 0;
}

// A text kept up to the limit: the start of the real text, so once a
// character does not fit, nothing after it is kept.
struct CKeptText {
    std::string text;
    bool full = false;
};

// Appends as much of the text as the limit leaves room for, never half a
// UTF-8 sequence (the parser hands over whole characters).
void Keep(CKeptText& kept, const xmlChar* ch, int len)
{
    if (len <= 0 || kept.full)
        return;
    std::size_t n = std::min(static_cast<std::size_t>(len), ERROR_REPLY_MAX_BYTES - kept.text.size());
    if (n < static_cast<std::size_t>(len)) {
        kept.full = true;
        while (n > 0 && (ch[n] & 0xC0) == 0x80)
            --n;
    }
    kept.text.append(reinterpret_cast<const char*>(ch), n);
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
    bool broken = false;        // the parser did not accept the body (or its kind)
    int depth = 0;              // elements open
    bool rootIsZuroot = false;
    bool hasError = false;
    bool inError = false;       // inside the first "error" under the root
    enum class EText { None, Code, Description } text = EText::None;
    bool codeBegun = false;
    bool descriptionBegun = false;
    CKeptText code;
    CKeptText description;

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

    // The service's replies never declare a document type. One that does is
    // no error reply, and it is not read further: its entities' text would be
    // parsed again at every reference.
    static void DocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        static_cast<CState*>(ctxt->_private)->broken = true;
        xmlStopParser(ctxt);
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
    // Only the element structure and the error's texts count.
    sax.internalSubset = CState::DocumentType;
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
    const CErrorScope errors(m_state->broken);
    while (!m_state->done && size > 0) {
        const std::size_t n = std::min<std::size_t>(size, INT_MAX);
        // A document that is broken, or whose root is another, is no error
        // reply whatever follows: the parser then stops and is fed no more.
        // The parser's own flag is not enough: a parser halted on bytes that
        // do not convert keeps it set.
        if (xmlParseChunk(m_state->ctxt, data, static_cast<int>(n), 0) != 0 || m_state->ctxt->disableSAX ||
            !m_state->ctxt->wellFormed || HasUnconverted(m_state->ctxt))
            m_state->broken = true;
        if (m_state->broken)
            m_state->done = true;
        data += n;
        size -= n;
    }
}

bool CReplyWatch::ErrorSeen() const
{
    return m_state->hasError && !m_state->broken && m_state->ctxt != nullptr;
}

bool CReplyWatch::Finish()
{
    if (m_state->ctxt == nullptr)
        return false;
    if (!m_state->done) {
        const CErrorScope errors(m_state->broken);
        m_state->done = true;
        // Only a body the parser accepted to its end is an error reply.
        if (xmlParseChunk(m_state->ctxt, nullptr, 0, 1) != 0 || m_state->ctxt->disableSAX ||
            !m_state->ctxt->wellFormed)
            m_state->broken = true;
    }
    return !m_state->broken && m_state->rootIsZuroot && m_state->hasError;
}

std::string CReplyWatch::ShortReply() const
{
    std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot><error>";
    if (m_state->codeBegun)
        reply += "<code>" + Escaped(m_state->code.text) + "</code>";
    if (m_state->descriptionBegun)
        reply += "<description>" + Escaped(m_state->description.text) + "</description>";
    return reply + "</error></zuroot>\n";
}

} // namespace linkara
