#include "ImportUnit.h"

#include "Database.h"
#include "DbAccess.h"
#include "HoldingFolder.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "Utility.h"
#include "workarea/ProjectManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kImportArea[] = "import";
constexpr char kKeptPart[] = "node";
// Written into an entry once its unit is committed.
constexpr char kCommittedMark[] = "committed";
constexpr char kTableErrorCode[] = "E8075";

bool Exists(const std::string& strPath)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(strPath, ec));
}

// An empty file, flushed, so that a later start finds it.
bool WriteMark(const std::string& strPath)
{
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool bSynced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && bSynced;
}

void SyncFolder(const std::string& strFolder)
{
    const int fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

CImportUnit::CImportUnit(const char* pszTable) : m_strTable(pszTable != nullptr ? pszTable : "")
{
    m_pPreviousPrompter = &GetPrompter();
    SetPrompter(this);
    m_pPreviousUnit = SetEnclosingUnit(this);
    try {
        m_pTransaction = std::make_unique<CTransaction>(DocDatabase());
    } catch (const std::exception&) {
        // A busy or missing database: the unit fails.
        ShowTableAccessError(m_strTable);
    }
}

CImportUnit::~CImportUnit()
{
    if (!m_bEnded)
        Fail();
}

int CImportUnit::Show(const std::string& text, unsigned type, const std::string& caption)
{
    if ((type & MB_TYPEMASK) != MB_OK)
        return m_pPreviousPrompter->Show(text, type, caption);
    if (text.compare(0, sizeof kTableErrorCode - 1, kTableErrorCode) == 0)
        m_bTableError = true;
    m_messages.push_back({text, type, caption});
    return IDOK;
}

void CImportUnit::OnUndo(std::function<void()> undo)
{
    m_undo.push_back(std::move(undo));
}

void CImportUnit::AfterCommit(std::function<void()> action)
{
    m_afterCommit.push_back(std::move(action));
}

void CImportUnit::HoldHint(int nHint, CNode* pNode)
{
    m_hints.emplace_back(nHint, pNode);
}

bool CImportUnit::KeepReplacedFile(const std::string& strPath, int nNodeId)
{
    const std::string strHolding = GetHoldingFolder();
    if (strHolding.empty() || strPath.empty() || !CreateDirectoryPath(strHolding))
        return false;
    const std::string strEntry = strHolding + "/" + kImportArea + "-" + std::to_string(nNodeId);
    // An entry a recovery could not finish is never mixed with this one.
    std::error_code ec;
    if (Exists(strEntry) || !fs::create_directory(strEntry, ec) || ec)
        return false;
    ::chmod(strEntry.c_str(), S_IRWXU);
    const std::string strKept = strEntry + "/" + kKeptPart;
    // A second name keeps the data where it is until the copy replaces it;
    // another file system gets a copy.
    if (::link(strPath.c_str(), strKept.c_str()) != 0 && !CopyFileWhole(strPath, strKept, false)) {
        DeleteDirectoryTree(strEntry);
        return false;
    }
    SyncFolder(strEntry);
    OnUndo([strPath, strKept, strEntry] {
        // The kept data takes the file's place again, whatever the reader left there.
        if (std::rename(strKept.c_str(), strPath.c_str()) == 0)
            DeleteDirectoryTree(strEntry);
    });
    AfterCommit([strEntry] {
        // Marked first: a start that finds the entry knows the new data is meant.
        WriteMark(strEntry + "/" + kCommittedMark);
        DeleteDirectoryTree(strEntry);
    });
    return true;
}

bool CImportUnit::WillMake(EMadeProof eProof, const std::string& strKey, const std::string& strPath)
{
    return m_made.Add(eProof, strKey, strPath);
}

void CImportUnit::End()
{
    m_bEnded = true;
    SetEnclosingUnit(m_pPreviousUnit);
    SetPrompter(m_pPreviousPrompter);
}

bool CImportUnit::Commit()
{
    if (m_bEnded)
        return false;
    if (!m_pTransaction || m_bTableError)
        return Fail();
    try {
        m_pTransaction->Commit();
    } catch (const std::exception&) {
        m_messages.push_back({StrFormat("E8075 - Error accessing table: %s", m_strTable.c_str()), MB_OK, ""});
        return Fail();
    }
    m_pTransaction.reset();
    End();
    // Committed: what the unit made has its rows now.
    m_made.Discard();
    CPalodinDoc* pDoc = GetWorkDocument();
    for (const auto& [nHint, pNode] : m_hints)
        if (pDoc != nullptr)
            pDoc->UpdateAllViews(nHint, pNode);
    for (const auto& action : m_afterCommit)
        action();
    for (const CMessage& message : m_messages)
        ShowMessage(message.text, message.type, message.caption);
    return true;
}

bool CImportUnit::Fail()
{
    if (m_bEnded)
        return false;
    m_pTransaction.reset();  // rolls back
    End();
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        (*it)();
    m_undo.clear();
    m_hints.clear();
    // What an undo could not remove is removed at the next start.
    if (m_made.NothingLeft())
        m_made.Discard();
    for (const CMessage& message : m_messages)
        ShowMessage(message.text, message.type, message.caption);
    return false;
}

void RecoverImportHoldings(CProjectManager* pWorkRoot)
{
    for (const CHeldEntry& entry : ListHeldEntries(kImportArea)) {
        if (Exists(entry.strPath + "/" + kCommittedMark)) {
            entry.Discard();
            continue;
        }
        const std::string strKept = entry.PartPath(kKeptPart);
        CNode* pNode = pWorkRoot != nullptr ? pWorkRoot->FindNode(entry.nNodeId) : nullptr;
        if (strKept.empty()) {
            entry.Discard();
            continue;
        }
        if (pNode == nullptr || pNode == pWorkRoot)
            continue;
        const std::string strPath = pNode->GetPath(true);
        if (!strPath.empty() && std::rename(strKept.c_str(), strPath.c_str()) == 0)
            entry.Discard();
    }
}
