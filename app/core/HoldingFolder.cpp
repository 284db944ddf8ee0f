#include "HoldingFolder.h"

#include "AtomicFile.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "Utility.h"
#include "DbAccess.h"
#include "SafePath.h"
#include "WholeFile.h"
#include "submitted/SubmissionNode.h"
#include "workarea/ProjectNode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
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

// Flushes a folder's entries, so that what was written or renamed in it is
// found by a later start.
void SyncFolder(const std::string& strFolder)
{
    const int fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
    if (!WriteFileAtomically(fs::path(m_strPath) / pszPart, text))
        return false;
    SyncFolder(m_strPath);
    return true;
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

// ---- what a unit of work makes --------------------------------------------------------

namespace {

constexpr char kMadeList[] = "list";
constexpr char kKeptPart[] = "kept";
constexpr char kUnitProofCode[] = "U";
// Made on first use, like the other tables of the program's own bookkeeping.
constexpr char kUnitProofTable[] = "ZU_CommittedUnit";

const char* ProofCode(EMadeProof eProof)
{
    switch (eProof) {
    case EMadeProof::WorkNode:
        return "W";
    case EMadeProof::SubmitNode:
        return "S";
    case EMadeProof::ProjectRef:
        return "R";
    case EMadeProof::Unit:
        return kUnitProofCode;
    }
    return "";
}

// 1 when the proof's row is there, 0 when not, -1 when the table cannot tell.
int HasProofRow(const std::string& strCode, const std::string& strKey)
{
    // The table comes from this fixed list; the key is bound as a value.
    const char* pszSql = nullptr;
    if (strCode == "W")
        pszSql = "SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=?";
    else if (strCode == "S")
        pszSql = "SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=?";
    else if (strCode == "R")
        pszSql = "SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=?";
    else if (strCode == kUnitProofCode)
        pszSql = "SELECT count(*) FROM ZU_CommittedUnit WHERE UNIT_KEY=?";
    else
        return -1;
    long long nRows = -1;
    AccessTableQuietly(false, [&] {
        CDatabase& db = DocDatabase();
        if (strCode == kUnitProofCode)
            // No unit ever committed a proof where the table was never made.
            nRows = db.TableExists(kUnitProofTable) ? db.QueryInt(pszSql, {strKey}) : 0;
        else if (strCode == "R")
            nRows = db.QueryInt(pszSql, {strKey});
        else
            nRows = db.QueryInt(pszSql, {AtoI(strKey)});
        return true;
    });
    return nRows < 0 ? -1 : (nRows > 0 ? 1 : 0);
}

// Whether the unit that wrote a held record (its proof in the first two lines)
// never committed. The entry of a committed unit goes; one the table cannot
// tell about waits for the next start.
bool NeverCommitted(const CHeldEntry& entry, const std::vector<std::string>& lines)
{
    const int nCommitted = HasProofRow(lines[0], lines[1]);
    if (nCommitted > 0)
        entry.Discard();
    return nCommitted == 0;
}

// A new entry <holding folder>/<area>-<n> with the first free n; "" when none
// can be made.
std::string MakeNumberedEntry(const char* pszArea)
{
    const std::string strFolder = GetHoldingFolder();
    if (strFolder.empty() || !CreateDirectoryPath(strFolder))
        return std::string();
    for (int n = 1; n <= 999999999; ++n) {
        const std::string strCandidate = strFolder + "/" + pszArea + "-" + std::to_string(n);
        if (::mkdir(strCandidate.c_str(), S_IRWXU) == 0)
            return strCandidate;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

// The lines of a record's list: the proof's code, its key, then paths. False
// when the entry has no list (the unit ended before it wrote one).
bool ReadRecordLines(const CHeldEntry& entry, std::vector<std::string>& lines)
{
    std::string text;
    if (entry.PartPath(kMadeList).empty() || !ReadWholeFile(fs::path(entry.strPath) / kMadeList, text))
        return false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

// Writes the record's list (its head, then the paths) so that a later start finds it.
bool WriteRecordList(const std::string& strEntry, const std::string& strHead, const std::vector<std::string>& paths)
{
    std::string text = strHead;
    for (const std::string& path : paths)
        text += path + "\n";
    if (!WriteFileAtomically(fs::path(strEntry) / kMadeList, text))
        return false;
    SyncFolder(strEntry);
    return true;
}

// The disk paths of every node of both areas.
std::set<std::string> ClaimedPaths(CPalodinDoc* pDoc)
{
    std::set<std::string> claimed;
    const struct {
        CNode* pRoot;
        bool bWork;
    } roots[] = {{pDoc->m_pWorkArea, true}, {pDoc->m_pSubmittedArea, false}};
    for (const auto& root : roots) {
        std::vector<CNode*> pending;
        if (root.pRoot != nullptr && root.pRoot->m_pFirstChild != nullptr)
            pending.push_back(root.pRoot->m_pFirstChild);
        while (!pending.empty()) {
            CNode* pNode = pending.back();
            pending.pop_back();
            const std::string strPath = root.bWork ? pNode->GetPath(true)
                                                   : static_cast<CSubmissionNode*>(pNode)->GetDiskPath();
            if (!strPath.empty())
                claimed.insert(strPath);
            if (pNode->m_pNextSibling != nullptr)
                pending.push_back(pNode->m_pNextSibling);
            if (pNode->m_pFirstChild != nullptr)
                pending.push_back(pNode->m_pFirstChild);
        }
    }
    return claimed;
}

// True when a node stands on the path or below it.
bool IsClaimed(const std::set<std::string>& claimed, const std::string& strPath)
{
    const auto it = claimed.lower_bound(strPath);
    if (it == claimed.end())
        return false;
    return *it == strPath || it->compare(0, strPath.size() + 1, strPath + "/") == 0;
}

// Strictly inside one of the document's data folders.
bool IsInsideDataFolder(const CPalodinDoc* pDoc, const std::string& strPath)
{
    for (const std::string* pRoot : {&pDoc->m_strWorkFolder, &pDoc->m_strSubmitFolder, &pDoc->m_strProfileFolder})
        if (!pRoot->empty() && strPath.size() > pRoot->size() + 1 &&
            strPath.compare(0, pRoot->size() + 1, *pRoot + "/") == 0 && IsUnderRoot(*pRoot, strPath))
            return true;
    return false;
}

// The temporary files a whole copy to strPath leaves beside it when it is
// cut short (".<name>.XXXXXX").
void RemoveCopyLeftovers(const std::string& strPath)
{
    const fs::path path(strPath);
    const std::string strPrefix = "." + path.filename().string() + ".";
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string strName = entry.path().filename().string();
        if (strName.size() == strPrefix.size() + 6 && strName.compare(0, strPrefix.size(), strPrefix) == 0 &&
            entry.is_regular_file(ec) && !entry.is_symlink(ec))
            leftovers.push_back(entry.path());
    }
    for (const fs::path& leftover : leftovers)
        fs::remove(leftover, ec);
}

}  // namespace

bool CMadeRecord::Add(EMadeProof eProof, const std::string& strKey, const std::string& strPath)
{
    // One path per line.
    if (strPath.empty() || strPath.find('\n') != std::string::npos || strKey.find('\n') != std::string::npos)
        return false;
    if (Exists(strPath))
        return true;
    if (m_strEntry.empty()) {
        m_strEntry = MakeNumberedEntry(HOLDING_AREA_MADE);
        if (m_strEntry.empty())
            return false;
        m_strHead = std::string(ProofCode(eProof)) + "\n" + strKey + "\n";
    }
    m_paths.push_back(strPath);
    if (!WriteRecordList(m_strEntry, m_strHead, m_paths)) {
        m_paths.pop_back();
        return false;
    }
    return true;
}

bool CMadeRecord::NothingLeft() const
{
    return std::none_of(m_paths.begin(), m_paths.end(), [](const std::string& path) { return Exists(path); });
}

void CMadeRecord::Discard()
{
    if (!m_strEntry.empty())
        DeleteDirectoryTree(m_strEntry);
    m_strEntry.clear();
    m_paths.clear();
}

void RecoverMadeRecords()
{
    const std::vector<CHeldEntry> entries = ListHeldEntries(HOLDING_AREA_MADE);
    CPalodinDoc* pDoc = GetWorkDocument();
    if (entries.empty() || pDoc == nullptr)
        return;
    const std::set<std::string> claimed = ClaimedPaths(pDoc);
    for (const CHeldEntry& entry : entries) {
        std::vector<std::string> lines;
        if (!ReadRecordLines(entry, lines)) {
            // Ended before the first path was recorded: nothing was made.
            entry.Discard();
            continue;
        }
        if (lines.size() < 2)
            continue;  // not a record of this program: left alone
        if (!NeverCommitted(entry, lines))
            continue;
        // What the unit made has no node. The last made first.
        bool bAllGone = true;
        for (std::size_t i = lines.size(); i-- > 2;) {
            const std::string& strPath = lines[i];
            if (strPath.empty() || !IsInsideDataFolder(pDoc, strPath) || IsClaimed(claimed, strPath))
                continue;
            RemoveCopyLeftovers(strPath);
            if (Exists(strPath) && !DeleteTreeKeepingFileModes(strPath))
                bAllGone = false;
        }
        if (bAllGone)
            entry.Discard();
    }
}

// ---- the unit's own proof ---------------------------------------------------------------------

std::string WriteUnitProof()
{
    // Random, so that a row left by an earlier unit never stands for this one.
    std::random_device random;
    std::string strKey;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        strKey += part;
    }
    bool bWritten = false;
    AccessTableQuietly(false, [&] {
        CDatabase& db = DocDatabase();
        db.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + kUnitProofTable +
                   " (UNIT_KEY TEXT NOT NULL PRIMARY KEY)");
        db.Execute(std::string("INSERT INTO ") + kUnitProofTable + " (UNIT_KEY) VALUES (?)", {strKey});
        bWritten = true;
        return true;
    });
    return bWritten ? strKey : std::string();
}

// ---- what a unit of work replaces -------------------------------------------------------------

bool CKeptFile::Keep(EMadeProof eProof, const std::string& strKey, const std::string& strPath)
{
    if (!m_strEntry.empty() || strPath.empty() || strPath.find('\n') != std::string::npos ||
        strKey.empty() || strKey.find('\n') != std::string::npos)
        return false;
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string strEntry = MakeNumberedEntry(HOLDING_AREA_KEPT);
    if (strEntry.empty())
        return false;
    // The record first: a start that finds the kept data knows where it goes
    // and how to tell whether it should.
    const std::string strKept = strEntry + "/" + kKeptPart;
    if (!WriteRecordList(strEntry, std::string(ProofCode(eProof)) + "\n" + strKey + "\n", {strPath}) ||
        // A second name keeps the data where it is until a copy is renamed
        // over the file; another file system gets a copy.
        (::link(strPath.c_str(), strKept.c_str()) != 0 && !CopyFileWhole(strPath, strKept, false))) {
        DeleteDirectoryTree(strEntry);
        return false;
    }
    SyncFolder(strEntry);
    m_strEntry = strEntry;
    m_strPath = strPath;
    return true;
}

bool CKeptFile::PutBack()
{
    if (m_strEntry.empty())
        return true;
    if (std::rename((m_strEntry + "/" + kKeptPart).c_str(), m_strPath.c_str()) != 0)
        return false;
    Discard();
    return true;
}

void CKeptFile::Discard()
{
    if (!m_strEntry.empty())
        DeleteDirectoryTree(m_strEntry);
    m_strEntry.clear();
    m_strPath.clear();
}

namespace {

// The unit proofs that no record left in the holding folder names go.
void ForgetUnitProofs()
{
    std::set<std::string> named;
    for (const char* pszArea : {HOLDING_AREA_MADE, HOLDING_AREA_KEPT})
        for (const CHeldEntry& entry : ListHeldEntries(pszArea)) {
            std::vector<std::string> lines;
            if (ReadRecordLines(entry, lines) && lines.size() >= 2 && lines[0] == kUnitProofCode)
                named.insert(lines[1]);
        }
    AccessTableQuietly(false, [&] {
        CDatabase& db = DocDatabase();
        if (!db.TableExists(kUnitProofTable))
            return true;
        for (const CDbRow& row : db.Query(std::string("SELECT UNIT_KEY FROM ") + kUnitProofTable))
            if (!named.contains(row[0].AsText()))
                db.Execute(std::string("DELETE FROM ") + kUnitProofTable + " WHERE UNIT_KEY=?", {row[0].AsText()});
        return true;
    });
}

}  // namespace

void RecoverKeptFiles()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr)
        return;
    for (const CHeldEntry& entry : ListHeldEntries(HOLDING_AREA_KEPT)) {
        std::vector<std::string> lines;
        // Without its record or its data nothing was replaced yet, or the
        // data went back already.
        if (!ReadRecordLines(entry, lines) || entry.PartPath(kKeptPart).empty()) {
            entry.Discard();
            continue;
        }
        if (lines.size() < 3)
            continue;  // not a record of this program: left alone
        if (!NeverCommitted(entry, lines))
            continue;
        // Its rows are the old ones, so is the data.
        const std::string& strPath = lines[2];
        if (!IsInsideDataFolder(pDoc, strPath))
            continue;
        if (std::rename(entry.PartPath(kKeptPart).c_str(), strPath.c_str()) == 0)
            entry.Discard();
    }
    ForgetUnitProofs();
}
