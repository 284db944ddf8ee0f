#include "BrevantLog.h"

#include "SafePath.h"
#include "XLVSdk.h"

#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr char kDefaultName[] = "brevant";

fs::path StateHome()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && fs::path(state).is_absolute())
        return fs::path(state);
    const char* home = std::getenv("HOME");
    std::string strHome = home != nullptr ? home : "";
    if (strHome.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr)
            strHome = pw->pw_dir;
    }
    if (strHome.empty() || !fs::path(strHome).is_absolute())
        return {};
    return fs::path(strHome) / ".local" / "state";
}

// Makes the folder and the missing ones above it for the user only.
bool MakePrivateFolder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (!folder.has_parent_path() || !MakePrivateFolder(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || fs::is_directory(folder, ec);
}

}  // namespace

fs::path CBrevantLog::Folder()
{
    const fs::path state = StateHome();
    if (state.empty())
        return {};
    const fs::path folder = state / "VARNEL";
    if (!MakePrivateFolder(folder))
        return {};
    return folder;
}

void CBrevantLog::Open(const std::string& strStartedAs)
{
    m_path.clear();
    const fs::path folder = Folder();
    if (folder.empty())
        return;
    const std::string name = IsSafePathComponent(strStartedAs) ? strStartedAs : std::string(kDefaultName);
    m_path = folder / (name + ".log");
    LOG_CHECK_SIZE_CLEAN(m_path.c_str(), kLimitKB);
}

std::string CBrevantLog::FormatLine(const std::string& text)
{
    std::string line(1, ' ');
    line.append(GET_CURRENT_DATETIME()).append(": ").append(Escape(text)).append("\r\n");
    return line;
}

std::string CBrevantLog::Escape(const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    auto hex = [](std::string& out, const char* prefix, unsigned value, int nDigits) {
        out.append(prefix);
        for (int shift = 4 * (nDigits - 1); shift >= 0; shift -= 4)
            out.push_back(kHex[(value >> shift) & 0xf]);
    };
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                if (c < 0x20 || c == 0x7f)
                    hex(out, "\\x", c, 2);
                else
                    out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length, and the smallest code point that
        // may take that length (a longer form of a smaller one is no UTF-8).
        std::size_t nLength = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if ((c & 0xe0) == 0xc0) {
            nLength = 2;
            code = c & 0x1f;
            minimum = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            nLength = 3;
            code = c & 0x0f;
            minimum = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            nLength = 4;
            code = c & 0x07;
            minimum = 0x10000;
        }
        bool bValid = nLength != 0 && i + nLength <= n;
        for (std::size_t k = 1; bValid && k < nLength; ++k) {
            bValid = (p[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        bValid = bValid && code >= minimum && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!bValid) {
            hex(out, "\\x", c, 2);
            ++i;
        } else if (code <= 0x9f) {
            hex(out, "\\u", static_cast<unsigned>(code), 4);
            i += nLength;
        } else {
            out.append(text, i, nLength);
            i += nLength;
        }
    }
    return out;
}

void CBrevantLog::Write(const std::string& line) const
{
    if (!m_path.empty())
        LOG_STRING(line.c_str(), m_path.c_str(), 0);
}
