#include "ReplyCheck.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <fcntl.h>
#include <unistd.h>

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

// Reads the whole document; stops early once the root is known not to be "zuroot".
bool Check(xmlTextReaderPtr reader)
{
    if (!reader)
        return false;
    xmlTextReaderSetStructuredErrorHandler(reader, Quiet, nullptr);
    bool rootIsZuroot = false;
    bool hasError = false;
    int ret;
    while ((ret = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const int depth = xmlTextReaderDepth(reader);
        const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        if (depth == 0) {
            rootIsZuroot = name && strcasecmp(name, "zuroot") == 0;
            if (!rootIsZuroot)
                break;
        } else if (depth == 1 && name && strcasecmp(name, "error") == 0) {
            hasError = true;
        }
    }
    xmlFreeTextReader(reader);
    return ret == 0 && rootIsZuroot && hasError;
}

} // namespace

bool IsErrorReply(const std::string& body)
{
    if (body.empty() || body.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    InitOnce();
    return Check(xmlReaderForMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                    kParseOptions));
}

bool ReadErrorReplyFile(const std::string& path, std::string& body)
{
    InitOnce();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool isError = Check(xmlReaderForFd(fd, nullptr, nullptr, kParseOptions));
    ::close(fd);
    if (!isError)
        return false;
    std::ifstream in(path, std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

} // namespace linkara
