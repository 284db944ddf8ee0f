/*
 * Keeps one entry per command id, so a later On or Disable replaces the earlier one, and evaluates
 * the stored rules afresh at each query.
 */
#include "CommandHandler.h"

CCommandHandler::~CCommandHandler() = default;

bool CCommandMap::QueryCommand(int nId, CCommandState& state)
{
    auto it = m_entries.find(nId);
    if (it == m_entries.end())
        return false;
    const CEntry& entry = it->second;
    state.bEnabled = !entry.bNeverEnabled && (!entry.enabled || entry.enabled());
    state.nCheck = entry.checked ? (entry.checked() ? 1 : 0) : -1;
    return true;
}

// Does not ask the enabled rule again, so the caller queries first; an unknown or disabled id does
// nothing.
void CCommandMap::RunCommand(int nId)
{
    auto it = m_entries.find(nId);
    if (it != m_entries.end() && it->second.run)
        it->second.run();
}

void CCommandMap::On(int nId, Action run, Rule enabled, Rule checked)
{
    m_entries[nId] = CEntry{std::move(run), std::move(enabled), std::move(checked), false};
}

void CCommandMap::Disable(int nId)
{
    m_entries[nId] = CEntry{{}, {}, {}, true};
}
