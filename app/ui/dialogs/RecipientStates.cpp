/*
 * Merges the recipients of several files into one state per recipient, then turns the clicks on
 * those rows into an answer per row. AddFile folds files in one at a time, Collected hands out the
 * merged states, StartRows takes such states as the baseline, and Answers compares the clicked
 * states with it. The vectors run parallel to m_ids, so an index means the same recipient in each.
 */
#include "RecipientStates.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

std::string FoldRecipientId(const std::string& strId)
{
    std::string folded = strId;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

CRecipientStates::CRecipientStates(std::vector<std::string> recipientIds)
    : m_ids(std::move(recipientIds)), m_collected(m_ids.size(), RECIPIENT_STATE_NONE)
{
    m_folded.reserve(m_ids.size());
    for (const std::string& id : m_ids)
        m_folded.push_back(FoldRecipientId(id));
    StartRows(m_collected);
}

void CRecipientStates::AddFile(const std::vector<std::string>& fileRecipientIds)
{
    std::unordered_set<std::string> has;
    for (const std::string& id : fileRecipientIds)
        has.insert(FoldRecipientId(id));
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        const bool bHas = has.count(m_folded[i]) != 0;
        unsigned char& state = m_collected[i];
        // The first file settles a row as all or as kNoneSoFar; a later file that disagrees moves
        // it to some, where it stays. With files {a} and {a, b}, a stays at 2 while b goes from 3
        // to 1.
        if (!m_bAnyFile)
            state = bHas ? static_cast<unsigned char>(RECIPIENT_STATE_ALL) : kNoneSoFar;
        else if (state == RECIPIENT_STATE_ALL && !bHas)
            state = RECIPIENT_STATE_SOME;
        else if (state == kNoneSoFar && bHas)
            state = RECIPIENT_STATE_SOME;
    }
    m_bAnyFile = true;
}

std::vector<unsigned char> CRecipientStates::Collected() const
{
    std::vector<unsigned char> states = m_collected;
    for (unsigned char& state : states)
        if (state == kNoneSoFar)
            state = RECIPIENT_STATE_NONE;
    return states;
}

void CRecipientStates::StartRows(const std::vector<unsigned char>& states)
{
    m_start.assign(m_ids.size(), RECIPIENT_STATE_NONE);
    // Rows beyond a shorter list stay at none, and a value above 2 becomes none.
    for (std::size_t i = 0; i < m_start.size() && i < states.size(); ++i)
        m_start[i] = states[i] <= RECIPIENT_STATE_ALL ? states[i] : static_cast<unsigned char>(RECIPIENT_STATE_NONE);
    m_current = m_start;
}

unsigned char CRecipientStates::NextState(unsigned char nNow, unsigned char nStart)
{
    switch (nNow) {
    case RECIPIENT_STATE_NONE:
        // A row that started as some cycles 1, 2, 0, 1; the others alternate between 0 and 2.
        return nStart == RECIPIENT_STATE_SOME ? RECIPIENT_STATE_SOME : RECIPIENT_STATE_ALL;
    case RECIPIENT_STATE_SOME:
        return RECIPIENT_STATE_ALL;
    default:
        return RECIPIENT_STATE_NONE;
    }
}

unsigned char CRecipientStates::Click(std::size_t nRow)
{
    unsigned char& state = m_current.at(nRow);
    state = NextState(state, m_start.at(nRow));
    return state;
}

unsigned char CRecipientStates::Answer(unsigned char nStart, unsigned char nNow)
{
    if (nNow == nStart)
        return RECIPIENT_KEEP;
    return nNow == RECIPIENT_STATE_NONE ? RECIPIENT_REMOVE : RECIPIENT_ADD;
}

std::vector<unsigned char> CRecipientStates::Answers() const
{
    std::vector<unsigned char> answers(m_current.size());
    for (std::size_t i = 0; i < m_current.size(); ++i)
        answers[i] = Answer(m_start[i], m_current[i]);
    return answers;
}
