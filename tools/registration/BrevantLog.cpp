/*
 * Settles one log path per user and appends formatted lines to it. An empty path is the sign of
 * failure: it passes from StateHome through Folder to Open, and Write then does nothing, as it
 * does before Open has run. Write hands its line on unchanged, so the stamp, the escaping and the
 * line end must already come from FormatLine.
 */
#include "BrevantLog.h"

#include "LogText.h"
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
    // The password entry stands in only for an unset or empty HOME; a relative HOME is not
    // replaced and ends here as an empty path.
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
    // Recursion climbs to the nearest existing folder, then creates downwards, since mkdir makes
    // one level at a time.
    if (!folder.has_parent_path() || !MakePrivateFolder(folder.parent_path()))
        return false;
    // mkdir also fails when another process made the folder just before; the second look accepts
    // that.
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
    // Cleared first, so that a failed second Open cannot leave Write on the former file.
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
    return EscapeLogText(text);
}

void CBrevantLog::Write(const std::string& line) const
{
    if (!m_path.empty())
        LOG_STRING(line.c_str(), m_path.c_str(), 0);
}
