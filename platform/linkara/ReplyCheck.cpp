#include "ReplyCheck.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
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

// The elements seen while the document is parsed. No tree is built: a sync
// file of many megabytes is checked at the cost of the parse alone.
struct CReplyState {
    xmlParserCtxtPtr ctxt = nullptr;
    int depth = 0;
    bool rootIsZuroot = false;
    bool hasError = false;
};

bool IsPlainName(const xmlChar* localname, const xmlChar* prefix, const char* name)
{
    return prefix == nullptr && localname != nullptr &&
           strcasecmp(reinterpret_cast<const char*>(localname), name) == 0;
}

void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**, int,
                  int, const xmlChar**)
{
    // The handlers get the parser's context (the document's declarations
    // need it); the state rides on it. Elements inside an entity's text are
    // not the document's own elements.
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = static_cast<CReplyState*>(ctxt->_private);
    if (state == nullptr || ctxt->depth > 0)
        return;
    if (state->depth == 0) {
        state->rootIsZuroot = IsPlainName(localname, prefix, "zuroot");
        if (!state->rootIsZuroot)
            xmlStopParser(state->ctxt);
    } else if (state->depth == 1 && IsPlainName(localname, prefix, "error")) {
        state->hasError = true;
    }
    ++state->depth;
}

void EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = static_cast<CReplyState*>(ctxt->_private);
    if (state != nullptr && ctxt->depth == 0)
        --state->depth;
}

// True when the whole input, fed by `read` in pieces, is a well-formed
// "zuroot" with an "error" element directly under it; stops early once the
// root is known not to be "zuroot".
template <typename Read>
bool Check(Read read)
{
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    // Only the element structure counts; the document's declarations are
    // still taken in, as a full reading would.
    sax.startElementNs = StartElement;
    sax.endElementNs = EndElement;
    sax.characters = nullptr;
    sax.ignorableWhitespace = nullptr;
    sax.cdataBlock = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    sax.serror = Quiet;
    CReplyState state;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (ctxt == nullptr)
        return false;
    state.ctxt = ctxt;
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt, kParseOptions);
    bool readFailed = false;
    char buffer[65536];
    for (;;) {
        const long n = read(buffer, sizeof buffer);
        if (n < 0) {
            readFailed = true;
            break;
        }
        if (n == 0 || xmlParseChunk(ctxt, buffer, static_cast<int>(n), 0) != 0 || ctxt->disableSAX)
            break;
    }
    if (!readFailed && !ctxt->disableSAX)
        xmlParseChunk(ctxt, nullptr, 0, 1);
    const bool wellFormed = !readFailed && ctxt->wellFormed;
    if (ctxt->myDoc != nullptr)
        xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    return wellFormed && state.rootIsZuroot && state.hasError;
}

} // namespace

bool IsErrorReply(const std::string& body)
{
    if (body.empty() || body.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    InitOnce();
    std::size_t offset = 0;
    return Check([&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, body.size() - offset);
        body.copy(buffer, n, offset);
        offset += n;
        return static_cast<long>(n);
    });
}

bool ReadErrorReplyFile(const std::string& path, std::string& body)
{
    InitOnce();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool isError = Check([fd](char* buffer, std::size_t size) {
        ssize_t n;
        do
            n = ::read(fd, buffer, size);
        while (n < 0 && errno == EINTR);
        return static_cast<long>(n);
    });
    ::close(fd);
    if (!isError)
        return false;
    std::ifstream in(path, std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

} // namespace linkara
