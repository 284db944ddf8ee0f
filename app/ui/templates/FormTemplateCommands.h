#pragma once
// The form template page's Download, without a screen: the forms marked for
// download are fetched only after checklists (with CHECKLIST_ON), templates and
// folder definitions are brought up to date, and only those still marked after
// that; the user confirms the list first. A failed login, version check,
// synchronisation step or download ends the command; what was done before
// stays.

#include <functional>
#include <vector>

class CPalodinDoc;
class CTemplateForm;

// Messages of the command.
inline constexpr char TEMPL_MSG_NONE_MARKED[] = "You have not selected any template to download.";
inline constexpr char TEMPL_MSG_ALL_REMOVED[] = "Selected forms have been removed from server.No form will be download!";
inline constexpr char TEMPL_MSG_E8223[] = "E8223 -Unable to open SyncLog.txt!";

class CFormTemplateCommands {
public:
    // The confirmation (dialog 157): true for OK.
    using Confirm = std::function<bool(const std::vector<CTemplateForm*>& forms)>;
    // A form's item is drawn again after its download (hint 1426).
    using Refresh = std::function<void(CTemplateForm* pForm)>;

    explicit CFormTemplateCommands(CPalodinDoc& doc);

    void SetConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void SetRefresh(Refresh refresh) { m_refresh = std::move(refresh); }

    // Every form of both template trees that is marked and has no local copy.
    std::vector<CTemplateForm*> MarkedForms() const;
    // The command; true when every confirmed form was downloaded.
    bool Download();

private:
    CPalodinDoc& m_doc;
    Confirm m_confirm;
    Refresh m_refresh;
};
