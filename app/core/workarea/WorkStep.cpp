#include "WorkStep.h"

#include "Database.h"
#include "DbAccess.h"
#include "StringUtil.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>

namespace fs = std::filesystem;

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
    if ((type & MB_TYPEMASK) != MB_OK)
        return m_pPrevious->Show(text, type, caption);
    m_messages.push_back({text, type, caption});
    return IDOK;
}

void CHeldMessages::Release()
{
    if (m_bReleased)
        return;
    m_bReleased = true;
    SetPrompter(m_pPrevious);
    for (const CMessage& message : m_messages)
        m_pPrevious->Show(message.text, message.type, message.caption);
    m_messages.clear();
}

CWorkStep::CWorkStep()
{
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

bool RenameNoReplace(const std::string& strFrom, const std::string& strTo)
{
    return ::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0;
}

std::string SetAsideName(const std::string& strPath, int nNodeId)
{
    const fs::path path(strPath);
    const std::string base =
        (path.parent_path() / ("." + path.filename().string() + StrFormat(".%d.deleting", nNodeId))).string();
    std::error_code ec;
    std::string name = base;
    for (int n = 1; fs::exists(fs::symlink_status(name, ec)); ++n)
        name = base + StrFormat(".%d", n);
    return name;
}
