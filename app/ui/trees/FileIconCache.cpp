/*
 * Caches file icons under the lower-case extension; the first path of a type supplies the icon for
 * later ones.
 */
#include "FileIconCache.h"

#include "StringUtil.h"
#include "Utility.h"

#include <QFileIconProvider>
#include <QFileInfo>

QIcon CFileIconCache::IconFor(const std::string& strPath)
{
    // Cutting at the last slash keeps a dot in a folder name out of the extension. Without a
    // slash, npos + 1 is 0 and the whole string is used.
    const std::string strType = ToLower(GetFileExtension(strPath.substr(strPath.find_last_of('/') + 1)));
    auto it = m_icons.find(strType);
    if (it == m_icons.end()) {
        const QFileIconProvider provider;
        it = m_icons.emplace(strType, provider.icon(QFileInfo(QString::fromStdString(strPath)))).first;
    }
    return it->second;
}
