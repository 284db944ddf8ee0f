#pragma once
// The rules of the recipient dialogs without a screen: the shared state of a
// recipient over the chosen files, how a row's state moves on a click, the
// answer a row gives after OK, and the ticks of the dependent files' list.

#include <string>
#include <vector>

// What the files have of a recipient (before the dialog), and a row's state.
enum : unsigned char {
    RECIPIENT_STATE_NONE = 0,
    RECIPIENT_STATE_SOME = 1,
    RECIPIENT_STATE_ALL = 2,
};
// The answer of a row after OK.
enum : unsigned char {
    RECIPIENT_KEEP = 0,
    RECIPIENT_ADD = 1,
    RECIPIENT_REMOVE = 2,
};

class CRecipientStates {
public:
    // One row per recipient id, in that order; every state none.
    explicit CRecipientStates(std::vector<std::string> recipientIds);

    const std::vector<std::string>& Ids() const { return m_ids; }
    std::size_t Size() const { return m_ids.size(); }

    // ---- collecting, before the dialog -------------------------------------
    // Folds one file's recipients in; ids compare without regard to case.
    void AddFile(const std::vector<std::string>& fileRecipientIds);
    // The state of each recipient over the files added so far (none without files).
    std::vector<unsigned char> Collected() const;

    // ---- the rows of the dialog ---------------------------------------------
    // Starts the rows: their starting and current states.
    void StartRows(const std::vector<unsigned char>& states);
    unsigned char State(std::size_t nRow) const { return m_current.at(nRow); }
    unsigned char StartState(std::size_t nRow) const { return m_start.at(nRow); }
    // A click on a row: none goes to some when the row started as some, else
    // to all; some goes to all; all goes to none. Gives the new state.
    unsigned char Click(std::size_t nRow);
    static unsigned char NextState(unsigned char nNow, unsigned char nStart);
    // After OK: a row back at its starting state keeps; else all or some adds
    // and none removes.
    static unsigned char Answer(unsigned char nStart, unsigned char nNow);
    std::vector<unsigned char> Answers() const;

private:
    static constexpr unsigned char kNoneSoFar = 3;
    std::vector<std::string> m_ids;
    std::vector<std::string> m_folded;  // the ids in lower case
    std::vector<unsigned char> m_collected;
    bool m_bAnyFile = false;
    std::vector<unsigned char> m_start;
    std::vector<unsigned char> m_current;
};

// The rows of "Set File Recipient": every row starts ticked; a click toggles.
class CFileRecipientTicks {
public:
    explicit CFileRecipientTicks(std::size_t nRows) : m_ticked(nRows, true) {}
    bool IsTicked(std::size_t nRow) const { return m_ticked.at(nRow); }
    bool Click(std::size_t nRow) { return m_ticked.at(nRow) = !m_ticked.at(nRow); }
    std::size_t Size() const { return m_ticked.size(); }

private:
    std::vector<bool> m_ticked;
};

// Lower case of an ASCII id, as recipient ids are compared.
std::string FoldRecipientId(const std::string& strId);
