#include "HoldingFolder.h"

#include "AtomicFile.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WholeFile.h"
#include "workarea/ProjectNode.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kHoldingName[] = "Holding";

bool Exists(const std::string& strPath)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(strPath, ec));
}

// One rename, never a copy: the data is either at its place or held.
bool RenameExact(const std::string& strFrom, const std::string& strTo)
{
    if (Exists(strTo))
        return false;
    std::error_code ec;
    fs::rename(strFrom, strTo, ec);
    return !ec;
}

}  // namespace

std::string GetHoldingFolder()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr || pDoc->m_strTempFolder.empty())
        return std::string();
    return pDoc->m_strTempFolder + "/" + kHoldingName;
}

// ---- CHolding -----------------------------------------------------------------

CHolding::CHolding(std::string strArea, int nNodeId)
{
    const std::string strFolder = GetHoldingFolder();
    if (!strFolder.empty())
        m_strPath = strFolder + "/" + strArea + "-" + std::to_string(nNodeId);
}

bool CHolding::MakeEntry()
{
    if (m_bMade)
        return true;
    if (m_strPath.empty())
        return false;
    // An entry of an earlier run that could not be put back is never mixed
    // with this one.
    if (Exists(m_strPath))
        return false;
    if (!CreateDirectoryPath(fs::path(m_strPath).parent_path().string()))
        return false;
    std::error_code ec;
    if (!fs::create_directory(m_strPath, ec) || ec)
        return false;
    ::chmod(m_strPath.c_str(), S_IRWXU);
    m_bMade = true;
    return true;
}

bool CHolding::Hold(const std::string& strFrom, const char* pszPart)
{
    if (strFrom.empty() || !Exists(strFrom))
        return true;
    if (!MakeEntry())
        return false;
    const std::string strTo = m_strPath + "/" + pszPart;
    if (!RenameExact(strFrom, strTo))
        return false;
    m_held.emplace_back(pszPart, strFrom);
    return true;
}

bool CHolding::WriteIds(const char* pszPart, const std::vector<int>& ids)
{
    if (ids.empty())
        return true;
    if (!MakeEntry())
        return false;
    std::string text;
    for (int id : ids)
        text += std::to_string(id) + "\n";
    return WriteFileAtomically(fs::path(m_strPath) / pszPart, text);
}

bool CHolding::Restore()
{
    bool bAll = true;
    // The last held first: a part held inside another's old place goes back
    // after that place exists again.
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        if (!RenameExact(m_strPath + "/" + it->first, it->second))
            bAll = false;
    m_held.clear();
    if (bAll)
        Discard();
    return bAll;
}

bool CHolding::Discard()
{
    if (!m_bMade)
        return true;
    m_held.clear();
    m_bMade = !DeleteDirectoryTree(m_strPath);
    return !m_bMade;
}

// ---- entries of an earlier run ------------------------------------------------------

std::string CHeldEntry::PartPath(const char* pszPart) const
{
    const std::string strPart = strPath + "/" + pszPart;
    return Exists(strPart) ? strPart : std::string();
}

bool CHeldEntry::PutBack(const char* pszPart, const std::string& strTo) const
{
    const std::string strPart = PartPath(pszPart);
    if (strPart.empty())
        return true;
    return !strTo.empty() && RenameExact(strPart, strTo);
}

std::vector<int> CHeldEntry::ReadIds(const char* pszPart) const
{
    std::vector<int> ids;
    std::string text;
    if (PartPath(pszPart).empty() || !ReadWholeFile(fs::path(strPath) / pszPart, text))
        return ids;
    for (const std::string& token : Tokenize(text, "\r\n"))
        if (const int id = AtoI(token); id > 0)
            ids.push_back(id);
    return ids;
}

bool CHeldEntry::Discard() const
{
    return DeleteDirectoryTree(strPath);
}

std::vector<CHeldEntry> ListHeldEntries(const std::string& strArea)
{
    std::vector<CHeldEntry> entries;
    const std::string strFolder = GetHoldingFolder();
    if (strFolder.empty())
        return entries;
    const std::string strPrefix = strArea + "-";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(strFolder, ec)) {
        const std::string strName = entry.path().filename().string();
        if (strName.size() <= strPrefix.size() || strName.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        const std::string strDigits = strName.substr(strPrefix.size());
        if (strDigits.size() > 9 || !std::all_of(strDigits.begin(), strDigits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (!entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        entries.push_back({std::stoi(strDigits), entry.path().string()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const CHeldEntry& a, const CHeldEntry& b) { return a.nNodeId < b.nNodeId; });
    return entries;
}
