#pragma once
// The icons of files by their type: asked of the desktop once per extension
// (what the shell's image lists grew by, file after file) and kept while the
// tree lives.

#include <QIcon>
#include <string>
#include <unordered_map>

class CFileIconCache {
public:
    // The icon of the file's type (its extension, without regard to case); a
    // null icon when the desktop has none. The path names the file.
    QIcon IconFor(const std::string& strPath);
    // How many types were asked of the desktop.
    std::size_t Size() const { return m_icons.size(); }

private:
    std::unordered_map<std::string, QIcon> m_icons;
};
