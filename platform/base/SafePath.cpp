/*
 * Checks text as one path component by its characters, then joins it and compares the resolved
 * paths, so that both a bad name and a symbolic link leading out of the root are turned down.
 */
#include "SafePath.h"

namespace fs = std::filesystem;

bool IsSafePathComponent(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

bool IsUnderRoot(const fs::path& root, const fs::path& path)
{
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(root, ec);
    if (ec)
        return false;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto ri = r.begin();
    auto pi = p.begin();
    // Compared component by component rather than as text, so /data/root2 does not count as lying
    // under /data/root.
    for (; ri != r.end(); ++ri, ++pi) {
        if (ri->empty() && std::next(ri) == r.end())
            break; // a trailing separator of the root
        if (pi == p.end() || *ri != *pi)
            return false;
    }
    return true;
}

std::optional<fs::path> SafeJoin(const fs::path& root, std::string_view component)
{
    if (!IsSafePathComponent(component))
        return std::nullopt;
    fs::path joined = root / fs::path(std::string(component));
    if (!IsUnderRoot(root, joined))
        return std::nullopt;
    return joined;
}
