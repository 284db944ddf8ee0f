#pragma once
// CPropPageMemberInfo: the second page of the main dialog (template 130, tab
// "Member Information *"): the project's members in a list, one member edited
// in the nested General, Address and Contact pages, the Reset, Delete, Update
// and Save as New buttons, and the contacts control (1066), from whose address
// book a contact is copied into the pages. It writes and reads the
// "member_group" element of the profile file.
//
// The member table and list 1061 hold the same rows (the table is brought up
// to the list after every change); each row owns its role table. The
// co-ordinator's "* " mark lives in the list only.

#include "MemberFields.h"
#include "MemberSheet.h"
#include "MemberVariant.h"
#include "PropPageMemberAddress.h"
#include "PropPageMemberContact.h"
#include "PropPageMemberGeneral.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

#include <functional>
#include <string>

class CHoverIconButton;
class CSortListCtrl;
class CVarnelContactsCtrl;
class QTreeWidgetItem;

inline constexpr int kMemberColumns = MemberColumnCount(EMemberVariant::Registration);

class CPropPageMemberInfo : public CToolTipPropertyPage, public CXmlExchange, public CMemberHost {
    Q_OBJECT
public:
    explicit CPropPageMemberInfo(CToolTipProvider* pProvider);
    ~CPropPageMemberInfo() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode memberGroup) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode memberGroup) override;

    // With bAsk and not bClear: true when the sheet holds no unsaved edit.
    // Reset (1, 1) asks about a pending edit and empties the sheet.
    bool ResetDetails(bool bAsk, bool bClear);
    // The co-ordinator's name, "" when no member is the co-ordinator; with
    // bPlain without the "* " mark.
    std::string FindCoordinator(bool bPlain) override;
    // The co-ordinator's name without the mark, "" when none; the list is left
    // as it stands (Ok's checks ask this, and a refused Ok keeps the mark).
    std::string CoordinatorName() const;
    // Writes the co-ordinator's professional number (project prefix of the
    // chosen role followed by its number) through the setter below; 1 when a
    // co-ordinator row with a role table exists, else 0. nRow -1: find the
    // co-ordinator.
    int ApplyCoordinatorPrefix(int nRow);
    // Where ApplyCoordinatorPrefix writes: the project information page's
    // professional number (the main dialog connects the two).
    std::function<void(const QString&)> m_onProfessionalNumber;

    int GetMemberCount() const { return m_table.GetRowCount(); }
    // The nested member sheet (nullptr before the page is initialised) and a
    // way to show one of its pages with a control focused, for the main
    // dialog's checks: nPage is MEMBER_PAGE_GENERAL, _ADDRESS or _CONTACT, or
    // -1 for none; the control is looked for in that page, else in this one.
    // The page itself becomes the main sheet's active page first.
    CToolTipPropertySheet* GetMemberSheet() const { return m_pSheet; }
    void ShowMemberPage(int nPage, int nControl);

    // One row per member; each row owns its role table (2 columns).
    CRecordTable m_table{kMemberColumns};

    CPropPageMemberGeneral m_general;
    CPropPageMemberAddress m_memberAddress;
    CPropPageMemberContact m_contact;

private:
    void OnReset();
    void OnDelete();
    void OnUpdate();
    void OnSaveAsNew();
    void OnItemActivated(QTreeWidgetItem* item);
    void OnContactSelected();

    bool PagesPending(int nCurrent) const;
    CMemberFields RowFields(int nRow) const;
    void WriteRow(int nRow, const CMemberFields& fields);
    void RefreshRoleColumn(int nRow);
    // The co-ordinator row (first row whose column 4 is "Y"): of the list once
    // it is filled, else of the table; -1 when none.
    int FindCoordinatorRow() const;
    bool UsesList() const { return m_bInitialised; }

    CToolTipPropertySheet* m_pSheet = nullptr;
    CSortListCtrl* m_pList = nullptr;
    CHoverIconButton* m_pUpdate = nullptr;
    CHoverIconButton* m_pSaveAsNew = nullptr;
    CHoverIconButton* m_pDelete = nullptr;
    CHoverIconButton* m_pReset = nullptr;
    CVarnelContactsCtrl* m_pContacts = nullptr;
    bool m_bInitialised = false;
    // Bit n set when column n is shown.
    unsigned m_nVisibleColumns = 0;
    // Code-table lookups of one load or save.
    CMemberLookups m_lookups;
};
