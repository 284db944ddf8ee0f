/*
 * Keeps row changes, disk changes and messages of the Work Area together. A CWorkStep opens a
 * transaction and collects undo and after-commit actions; its Commit runs the latter itself or
 * hands both lists to the batch or, for a step without a batch, to the enclosing unit, whose
 * commit then decides. A failure rolls the rows back first and then runs the undo actions, newest
 * first. Held messages and batches work by standing in as the current prompter and restoring the
 * one before, so these objects must end in the reverse order of their making.
 */
#include "WorkStep.h"

#include "Database.h"
#include "DbAccess.h"
#include "StringUtil.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
CEnclosingUnit* g_pEnclosingUnit = nullptr;
}  // namespace

CEnclosingUnit::~CEnclosingUnit() = default;

CEnclosingUnit* GetEnclosingUnit()
{
    return g_pEnclosingUnit;
}

CEnclosingUnit* SetEnclosingUnit(CEnclosingUnit* pUnit)
{
    CEnclosingUnit* pPrevious = g_pEnclosingUnit;
    g_pEnclosingUnit = pUnit;
    return pPrevious;
}

CHeldMessages::CHeldMessages() : m_pPrevious(&GetPrompter())
{
    SetPrompter(this);
}

CHeldMessages::~CHeldMessages()
{
    Release();
}

int CHeldMessages::Show(const std::string& text, unsigned type, const std::string& caption)
{
    // A question goes straight through and may therefore appear before plain messages that were
    // raised earlier and are still held.
    if ((type & MB_TYPEMASK) != MB_OK)
        return m_pPrevious->Show(text, type, caption);
    m_messages.push_back({text, type, caption});
    return IDOK;
}

void CHeldMessages::Release()
{
    if (m_bReleased)
        return;
    // Marked first, so that a later call, such as the destructor's after Commit, neither shows the
    // messages twice nor replaces a prompter set since.
    m_bReleased = true;
    SetPrompter(m_pPrevious);
    for (const CMessage& message : m_messages)
        m_pPrevious->Show(message.text, message.type, message.caption);
    m_messages.clear();
}

CWorkBatch::CWorkBatch(std::size_t nStepsPerCommit)
    : m_pPrevious(&GetPrompter()), m_nStepsPerCommit(nStepsPerCommit > 0 ? nStepsPerCommit : 1)
{
    SetPrompter(this);
}

CWorkBatch::~CWorkBatch()
{
    Flush();
    SetPrompter(m_pPrevious);
}

int CWorkBatch::Show(const std::string& text, unsigned type, const std::string& caption)
{
    Flush();
    return m_pPrevious->Show(text, type, caption);
}

void CWorkBatch::Begin()
{
    // An open transaction is shared by the steps that follow; after a Flush the next step opens a
    // new one.
    if (m_pTransaction)
        return;
    try {
        m_pTransaction = std::make_unique<CTransaction>(DocDatabase());
    } catch (const std::exception&) {
        // No database or busy: each step stands on its own.
    }
}

void CWorkBatch::StepDone()
{
    // With 256 steps per commit the 256th call flushes, and Flush starts the count again from 0.
    if (++m_nSteps >= m_nStepsPerCommit)
        Flush();
}

void CWorkBatch::AfterCommit(std::function<void()> action)
{
    m_afterCommit.push_back(std::move(action));
}

void CWorkBatch::OnUndo(std::function<void()> undo)
{
    m_undo.push_back(std::move(undo));
}

bool CWorkBatch::Flush()
{
    m_nSteps = 0;
    if (!m_pTransaction) {
        // Steps without a transaction of the batch committed on their own.
        for (const auto& action : m_afterCommit)
            action();
        m_afterCommit.clear();
        m_undo.clear();
        return true;
    }
    bool bCommitted = true;
    try {
        m_pTransaction->Commit();
    } catch (const std::exception&) {
        bCommitted = false;
    }
    m_pTransaction.reset();  // rolls back when the commit failed
    if (bCommitted) {
        for (const auto& action : m_afterCommit)
            action();
    } else {
        // Newest first, since a later change may rest on an earlier one.
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
            (*it)();
    }
    m_afterCommit.clear();
    m_undo.clear();
    if (!bCommitted) {
        m_bFailed = true;
        m_pPrevious->Show("E8075 - Error accessing table: ZU_WORKAREA", MB_OK, std::string());
    }
    return bCommitted;
}

CWorkStep::CWorkStep(CWorkBatch* pBatch) : m_pBatch(pBatch)
{
    // The batch's transaction must be open before the step's own, which then nests in it as a
    // savepoint.
    if (m_pBatch != nullptr)
        m_pBatch->Begin();
    try {
        m_pTransaction = std::make_unique<CTransaction>(DocDatabase());
    } catch (const std::exception&) {
        // No database or busy: the row changes fail on their own and undo the step.
    }
}

CWorkStep::~CWorkStep()
{
    if (!m_bEnded)
        Fail();
}

void CWorkStep::OnUndo(std::function<void()> undo)
{
    m_undo.push_back(std::move(undo));
}

void CWorkStep::AfterCommit(std::function<void()> action)
{
    m_afterCommit.push_back(std::move(action));
}

bool CWorkStep::Commit()
{
    if (m_bEnded)
        return false;
    try {
        if (m_pTransaction)
            m_pTransaction->Commit();
    } catch (const std::exception&) {
        ShowTableAccessError("ZU_WORKAREA");
        return Fail();
    }
    m_bEnded = true;
    m_pTransaction.reset();
    // A batch that could not open its transaction has nothing left to decide: the step's commit
    // was final, and its actions run at the end of this method.
    if (m_pBatch != nullptr && m_pBatch->m_pTransaction) {
        for (auto& undo : m_undo)
            m_pBatch->OnUndo(std::move(undo));
        for (auto& action : m_afterCommit)
            m_pBatch->AfterCommit(std::move(action));
        m_undo.clear();
        m_afterCommit.clear();
        // The lists must be with the batch by now: a held message may go to the batch's Show,
        // which flushes before showing it, and this step has to be part of that commit.
        m_messages.Release();
        m_pBatch->StepDone();
        return true;
    }
    if (CEnclosingUnit* pUnit = m_pBatch == nullptr ? GetEnclosingUnit() : nullptr) {
        // A savepoint of the unit's transaction: the unit's commit decides.
        for (auto& undo : m_undo)
            pUnit->OnUndo(std::move(undo));
        for (auto& action : m_afterCommit)
            pUnit->AfterCommit(std::move(action));
        m_undo.clear();
        m_afterCommit.clear();
        m_messages.Release();
        return true;
    }
    // The actions run while messages are still held, so a plain message from one of them is shown
    // after they have all finished.
    for (const auto& action : m_afterCommit)
        action();
    m_messages.Release();
    return true;
}

bool CWorkStep::Fail()
{
    if (!m_bEnded) {
        m_bEnded = true;
        m_pTransaction.reset();  // rolls back
        Undo();
    }
    m_messages.Release();
    return false;
}

void CWorkStep::Undo()
{
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        (*it)();
    m_undo.clear();
}

std::string SetAsideName(const std::string& strPath, int nNodeId)
{
    const fs::path path(strPath);
    const std::string base =
        (path.parent_path() / ("." + path.filename().string() + StrFormat(".%d.deleting", nNodeId))).string();
    std::error_code ec;
    std::string name = base;
    // symlink_status does not follow links, so a dangling link also counts as a taken name. For
    // plan.pdf and node 12 the names tried are .plan.pdf.12.deleting, then .plan.pdf.12.deleting.1
    // and so on.
    for (int n = 1; fs::exists(fs::symlink_status(name, ec)); ++n)
        name = base + StrFormat(".%d", n);
    return name;
}
