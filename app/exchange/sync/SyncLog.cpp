/*
 * Puts log lines together in memory, collects them in a buffer and sends them to one file
 * descriptor, from which they can also be read back. WriteFormatted builds a line from its format
 * and values, WriteText copies it into the buffer, and Flush hands the buffer to the file. Reading
 * back, rewinding and closing flush first, so that they cover the bytes still waiting in memory.
 * While m_fd is negative there is no file and writes do nothing. A refused write is remembered in
 * m_bFailed until the next Create.
 */
#include "SyncLog.h"

#include "LogText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Writes all of the bytes, going on after a partial write or an interruption.
bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            // Nothing was written when the call was interrupted, so the same bytes are tried
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // If 1000 of 4096 bytes were taken, the next round starts at byte 1000 with 3096 left.
        p += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

// One value as printf writes it under a conversion of its own type.
template <typename... T>
std::string FormatOne(const std::string& conversion, T... values)
{
    // The first call only measures. The second needs one byte more for the terminating null, which
    // the resize then cuts off.
    const int n = std::snprintf(nullptr, 0, conversion.c_str(), values...);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), conversion.c_str(), values...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// A "*" width or precision as printf takes it: an int.
int StarValue(const synclogformat::CValue& value)
{
    return static_cast<int>(std::clamp<long long>(value.nSigned, INT_MIN, INT_MAX));
}

} // namespace

// The result of Close is lost here; a caller that must know whether the file took everything calls
// Close itself.
CSyncLog::~CSyncLog()
{
    Close();
}

bool CSyncLog::Create(const std::filesystem::path& path)
{
    Close();
    // The mode given here applies only to a newly created file, hence the fchmod below for one
    // that already existed.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat st {};
    // A file left by an earlier run keeps no wider mode, and only a plain file will do.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return false;
    }
    // Set only after every check has passed: a failed Create leaves the log closed, and GetPath
    // still gives the earlier path.
    m_fd = fd;
    m_path = path;
    m_nUsed = 0;
    m_bFailed = false;
    return true;
}

void CSyncLog::WriteFormatted(std::string_view format, std::span<const synclogformat::CValue> values)
{
    using synclogformat::CValue;
    using synclogformat::EValue;
    if (m_fd < 0)
        return;
    std::string out;
    std::size_t nNext = 0;
    // The format was checked against its values when it was compiled; a value
    // missing all the same ends the line there.
    const auto next = [&]() -> const CValue* { return nNext < values.size() ? &values[nNext++] : nullptr; };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        const synclogformat::CConversion conversion = synclogformat::ReadConversion(format.substr(i + 1));
        // Moves to the last character of the conversion, and the loop's own step goes past it: for
        // "%-5d" nSize is 3 and i lands on the "d".
        i += conversion.nSize;
        const char c = conversion.cConversion;
        if (c == '%') {
            out.push_back('%');
            continue;
        }
        // Taken in printf's order of arguments, width, precision, value: "%*.*f" with 8, 2 and
        // 3.14159 gives "3.14" after four blanks.
        const CValue* pWidth = conversion.width == "*" ? next() : nullptr;
        const CValue* pPrecision = conversion.precision == "*" ? next() : nullptr;
        const CValue* pValue = next();
        if (pValue == nullptr || c == '\0')
            break;
        const CValue& value = *pValue;
        // The width stays in the conversion, a "*" with its value first; a
        // negative precision counts as none, as in printf.
        const std::string spec = "%" + std::string(conversion.flags) + std::string(conversion.width);
        // -1 stands for no precision. It also remains when the digits are too large for an int,
        // since from_chars then leaves the number unchanged.
        int nPrecision = -1;
        if (pPrecision != nullptr)
            nPrecision = StarValue(*pPrecision);
        else if (!conversion.precision.empty())
            std::from_chars(conversion.precision.data(), conversion.precision.data() + conversion.precision.size(),
                            nPrecision);
        const std::string precision = nPrecision >= 0 ? "." + std::to_string(nPrecision) : std::string();
        const auto put = [&](const std::string& whole, auto shown) {
            out += pWidth != nullptr ? FormatOne(whole, StarValue(*pWidth), shown) : FormatOne(whole, shown);
        };
        if (c == 's' || c == 'c') {
            // The text is cut to its precision first and escaped after, so
            // that no escape is cut in two.
            const char single = static_cast<char>(value.nUnsigned);
            std::string_view text = c == 'c' ? std::string_view(&single, 1) : value.text;
            if (c == 's' && nPrecision >= 0)
                text = text.substr(0, std::min(text.size(), static_cast<std::size_t>(nPrecision)));
            // The precision is left out because the cut is already made; the width pads the
            // escaped text, not the raw one.
            put(spec + "s", EscapeLogText(text).c_str());
            continue;
        }
        switch (synclogformat::ValueOfConversion(c)) {
        case EValue::Integer:
            // CValue holds integers as long long, so "ll" replaces the length named in the format:
            // 300 under "%hhd" is written as 300, not 44.
            if (c == 'd' || c == 'i')
                put(spec + precision + "lld", value.nSigned);
            else
                put(spec + precision + "ll" + c, value.nUnsigned);
            break;
        case EValue::Floating:
            if (value.bLongDouble)
                put(spec + precision + "L" + c, value.ldValue);
            else
                put(spec + precision + c, value.dValue);
            break;
        case EValue::Pointer:
            put(spec + precision + "p", value.pValue);
            break;
        // Not reached: "s" was handled above, and ReadConversion gives '\0' for an unfit
        // character, which ends the loop earlier.
        case EValue::Text:
        case EValue::Unfit:
            break;
        }
    }
    WriteText(out);
}

void CSyncLog::WriteText(std::string_view text)
{
    if (m_fd < 0)
        return;
    while (!text.empty()) {
        // With 4000 bytes used and 200 to write, 96 fill the buffer, it is flushed, and the other
        // 104 start the next one.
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
    // Emptied even after a refused write, whose bytes are dropped; a buffer left full would keep
    // WriteText looping without end.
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
    // "a\nb" gives two lines and "a\n" only one, since start then equals the size. Lines are added
    // to the caller's vector, which is not cleared first.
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
    // Given up even when close reports an error, so that the descriptor is not closed twice; a
    // further Close returns true.
    m_fd = -1;
    return bFlushed && bClosed;
}

long long CSyncLog::Tell() const
{
    if (m_fd < 0)
        return 0;
    // The file position counts only flushed bytes, so the waiting ones are added: 8192 in the file
    // and 100 in the buffer give 8292.
    const off_t nWritten = ::lseek(m_fd, 0, SEEK_CUR);
    return nWritten < 0 ? 0 : static_cast<long long>(nWritten) + static_cast<long long>(m_nUsed);
}

bool CSyncLog::Rewind(long long nLength)
{
    // Flushed first because a length from Tell may include bytes still in the buffer. A length
    // beyond the end would extend the file, so pass one that Tell gave.
    if (!Flush() || nLength < 0 || ::ftruncate(m_fd, static_cast<off_t>(nLength)) != 0)
        return false;
    // Truncating does not move the file position; without this seek the next write would leave a
    // gap of zero bytes.
    return ::lseek(m_fd, static_cast<off_t>(nLength), SEEK_SET) == static_cast<off_t>(nLength);
}
