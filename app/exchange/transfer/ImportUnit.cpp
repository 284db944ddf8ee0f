/*
 * Runs one node's import as a unit that takes over the program's prompter and enclosing unit while
 * it is open. Messages, undo steps, view hints and follow-up actions pile up in lists, and either
 * Commit or Fail settles them once. Both call End before working through the lists, so that
 * messages then reach the previous prompter. Units must therefore end in the reverse order of
 * their creation.
 */
#include "ImportUnit.h"

#include "Database.h"
#include "DbAccess.h"
#include "HoldingFolder.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "workarea/ProjectNode.h"

#include <memory>

namespace {

constexpr char kTableErrorCode[] = "E8075";

}  // namespace

// The prompter is replaced before the transaction begins, so the message of a failed begin is held
// like the others.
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
    // The mask strips icon and default-button flags, leaving the kind of buttons. Anything but a
    // plain OK box needs an answer now.
    if ((type & MB_TYPEMASK) != MB_OK)
        return m_pPreviousPrompter->Show(text, type, caption);
    // sizeof counts the terminating null, so 5 characters are compared. The match is on the start
    // of the text only.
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

std::string CImportUnit::Proof()
{
    // An empty result is not remembered as final: a later call tries again while the unit is open.
    if (m_strProof.empty() && m_pTransaction && !m_bEnded)
        m_strProof = WriteUnitProof();
    return m_strProof;
}

bool CImportUnit::KeepReplacedFile(const std::string& strPath)
{
    // The rows the unit changes were there before: its own row tells a later
    // start whether it committed, never a mark written after the commit.
    const std::string strProof = Proof();
    if (strProof.empty())
        return false;
    // Shared, because both callbacks below need the same kept file and must keep it alive after
    // this method returns; only one of them runs.
    auto pKept = std::make_shared<CKeptFile>();
    if (!pKept->Keep(EMadeProof::Unit, strProof, strPath))
        return false;
    OnUndo([pKept] { pKept->PutBack(); });
    AfterCommit([pKept] { pKept->Discard(); });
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
        // Added to the list directly, so that Fail shows it after the messages held earlier.
        m_messages.push_back({StrFormat("E8075 - Error accessing table: %s", m_strTable.c_str()), MB_OK, ""});
        return Fail();
    }
    m_pTransaction.reset();
    End();
    // Committed: what the unit made has its rows now.
    m_made.Discard();
    CPalodinDoc* pDoc = GetWorkDocument();
    // Views are told before the follow-up actions run and before any message box can hold things
    // up.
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
    // Last first: a file made inside a new folder is removed before the folder itself. The rows
    // are already rolled back by then.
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
