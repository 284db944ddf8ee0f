#pragma once
// The checks a host runs before it stores the member held in its sheet
// (Update, Save as New, and the contacts control's import): the registration
// program's member checks, or the contacts control's Update checks, each
// followed by a check of every stored field against its edit's rules (its
// allowed characters, its length limit, its own check, and no control
// characters), since pasted or loaded text never passed the edit's filter.
//
// Every failing check adds its text to the message; the first one also names
// the page to activate and the control to focus. No screen is needed.

#include "MemberFields.h"
#include "MemberVariant.h"

#include <string>
#include <vector>

// One other member of the host's list, as far as the uniqueness check needs it.
struct CMemberListEntry {
    std::string identity;  // column 2: the identity text
    std::string country;   // column 3
};

struct CMemberCheckResult {
    std::vector<std::string> lines;  // in the order of the checks
    std::vector<int> controls;       // the control of each line
    int nPage = -1;                  // MEMBER_PAGE_* of the first line, -1 when every check passed
    int nControl = 0;                // its control

    void Add(const std::string& text, int page, int control);
    bool Reported(int control) const;

    bool Passed() const { return lines.empty(); }
    // Each line followed by "\n", as the message box shows them.
    std::string Message() const;
};

class CMemberChecks {
public:
    explicit CMemberChecks(EMemberVariant variant, CMemberCodes& codes = CMemberCodes::Default());

    // Runs the checks over the fields. The registration program's checks trim
    // the name, the other identification and address line 1 in place, so
    // that the stored values carry no blanks. `list` is the host's member list
    // and `nCurrentRow` the row being edited (-1 for a new member); only the
    // registration program's uniqueness check looks at them.
    CMemberCheckResult Check(CMemberFields& fields, const std::vector<CMemberListEntry>& list = {},
                             int nCurrentRow = -1) const;

    // 1 when a role of the table has a role code with a co-ordinator code.
    int HasCoordinatorRole(const CRecordTable& roles) const;

    // The checks of one field's edit: "" when the text passes, else the
    // message ("Invalid Input", the length message or the edit's own).
    std::string CheckFieldRules(EMemberField field, const std::string& text, bool formatted) const;

private:
    void CheckRegistration(CMemberFields& f, const std::vector<CMemberListEntry>& list, int nCurrentRow,
                           CMemberCheckResult& result) const;
    void CheckContacts(const CMemberFields& f, CMemberCheckResult& result) const;
    void CheckStoredFields(const CMemberFields& f, CMemberCheckResult& result) const;
    std::string Text(unsigned id) const;

    EMemberVariant m_variant;
    CMemberCodes& m_codes;
};

// The number of characters of a UTF-8 text (as the edits count them).
int MemberTextLength(const std::string& text);
// True when the text holds a control character (C0, DEL or C1).
bool HasControlChars(const std::string& text);
