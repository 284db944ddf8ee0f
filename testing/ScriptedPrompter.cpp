/*
 * Stands in as the process's prompter from construction to destruction, answering boxes from a
 * queue and keeping their messages for the test to search.
 */
#include "ScriptedPrompter.h"

CScriptedPrompter::CScriptedPrompter()
{
    m_previous = &GetPrompter();
    SetPrompter(this);
}

CScriptedPrompter::~CScriptedPrompter()
{
    SetPrompter(nullptr);
}

int CScriptedPrompter::Show(const std::string& text, unsigned type, const std::string& caption)
{
    m_messages.push_back({text, type, caption});
    // The message is already recorded here, so a box that gets the default answer shows up too.
    if (m_answers.empty())
        return DefaultAnswer(type);
    const int id = m_answers.front();
    m_answers.pop_front();
    return id;
}

std::vector<std::string> CScriptedPrompter::Texts() const
{
    std::vector<std::string> out;
    for (const Message& m : m_messages)
        out.push_back(m.text);
    return out;
}

bool CScriptedPrompter::Saw(const std::string& fragment) const
{
    for (const Message& m : m_messages)
        if (m.text.find(fragment) != std::string::npos)
            return true;
    return false;
}
