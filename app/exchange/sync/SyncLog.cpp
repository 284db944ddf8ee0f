#include "SyncLog.h"

#include "LogText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Writes all of the bytes, going on after a partial write or an interruption.
bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

// One value as printf writes it under its conversion (flags, width,
// precision, length and the conversion character).
template <typename T>
std::string FormatOne(const std::string& conversion, T value)
{
    const int n = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), conversion.c_str(), value);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The format with its values, a text value escaped before it takes its place.
// The conversions the program's lines use: flags, a width and a precision in
// digits, the length modifiers, and d i u o x X c s p f F e E g G a A %.
std::string FormatEscaped(const char* format, va_list args)
{
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const char* const start = p++;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        const char* const lengthStart = p;
        while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr)
            ++p;
        if (*p == '\0') {
            out.append(start);
            break;
        }
        const std::string length(lengthStart, p);
        const std::string flags(start, lengthStart);
        const std::string conversion(start, p + 1);
        switch (*p) {
        case '%':
            out.push_back('%');
            break;
        case 's': {
            const char* value = va_arg(args, const char*);
            out += FormatOne(flags + "s", EscapeLogText(value != nullptr ? value : "(null)").c_str());
            break;
        }
        case 'c':
            out += FormatOne(flags + "s", EscapeLogText(std::string(1, static_cast<char>(va_arg(args, int)))).c_str());
            break;
        case 'd':
        case 'i':
            if (length == "l")
                out += FormatOne(conversion, va_arg(args, long));
            else if (length == "ll" || length == "q")
                out += FormatOne(conversion, va_arg(args, long long));
            else if (length == "j")
                out += FormatOne(conversion, va_arg(args, intmax_t));
            else if (length == "z")
                out += FormatOne(conversion, va_arg(args, ssize_t));
            else if (length == "t")
                out += FormatOne(conversion, va_arg(args, ptrdiff_t));
            else
                out += FormatOne(conversion, va_arg(args, int));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (length == "l")
                out += FormatOne(conversion, va_arg(args, unsigned long));
            else if (length == "ll" || length == "q")
                out += FormatOne(conversion, va_arg(args, unsigned long long));
            else if (length == "j")
                out += FormatOne(conversion, va_arg(args, uintmax_t));
            else if (length == "z")
                out += FormatOne(conversion, va_arg(args, size_t));
            else if (length == "t")
                out += FormatOne(conversion, va_arg(args, ptrdiff_t));
            else
                out += FormatOne(conversion, va_arg(args, unsigned));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L")
                out += FormatOne(conversion, va_arg(args, long double));
            else
                out += FormatOne(conversion, va_arg(args, double));
            break;
        case 'p':
            out += FormatOne(conversion, va_arg(args, void*));
            break;
        default:
            // Not a conversion of the program's lines: written as it stands.
            out.append(conversion);
            break;
        }
    }
    return out;
}

} // namespace

CSyncLog::~CSyncLog()
{
    Close();
}

bool CSyncLog::Create(const std::filesystem::path& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat st {};
    // A file left by an earlier run keeps no wider mode, and only a plain file will do.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_nUsed = 0;
    m_bFailed = false;
    return true;
}

void CSyncLog::Write(const char* format, ...)
{
    if (m_fd < 0 || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatEscaped(format, args);
    va_end(args);
    WriteText(text);
}

void CSyncLog::WriteText(std::string_view text)
{
    if (m_fd < 0)
        return;
    while (!text.empty()) {
        if (m_nUsed == m_buffer.size())
            Flush();
        const std::size_t n = std::min(text.size(), m_buffer.size() - m_nUsed);
        std::memcpy(m_buffer.data() + m_nUsed, text.data(), n);
        m_nUsed += n;
        text.remove_prefix(n);
    }
}

bool CSyncLog::Flush()
{
    if (m_fd < 0)
        return false;
    if (m_nUsed > 0 && !WriteAll(m_fd, m_buffer.data(), m_nUsed))
        m_bFailed = true;
    m_nUsed = 0;
    return !m_bFailed;
}

bool CSyncLog::ReadLines(std::vector<std::string>& lines)
{
    if (!Flush() || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    std::string text;
    char chunk[BufferSize];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::lseek(m_fd, 0, SEEK_END);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool CSyncLog::Close()
{
    if (m_fd < 0)
        return true;
    const bool bFlushed = Flush();
    const bool bClosed = ::close(m_fd) == 0;
    m_fd = -1;
    return bFlushed && bClosed;
}

long long CSyncLog::Tell() const
{
    if (m_fd < 0)
        return 0;
    const off_t nWritten = ::lseek(m_fd, 0, SEEK_CUR);
    return nWritten < 0 ? 0 : static_cast<long long>(nWritten) + static_cast<long long>(m_nUsed);
}

bool CSyncLog::Rewind(long long nLength)
{
    if (!Flush() || nLength < 0 || ::ftruncate(m_fd, static_cast<off_t>(nLength)) != 0)
        return false;
    return ::lseek(m_fd, static_cast<off_t>(nLength), SEEK_SET) == static_cast<off_t>(nLength);
}
