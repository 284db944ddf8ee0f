#pragma once
// CPropPageMemberInfo: the second page of the main dialog (template 130, tab
// "Member Information *"): the project's members in a list, one member edited
// in the nested General, Address and Contact pages, the Reset, Delete, Update
// and Save as New buttons, and the contacts control (1066), from whose address
// book a contact is copied into the pages. It writes and reads the
// "member_group" element of the profile file.

#include "MemberVariant.h"
#include "PropPageMemberAddress.h"
#include "PropPageMemberContact.h"
#include "PropPageMemberGeneral.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

#include <functional>
#include <string>

inline constexpr int kMemberColumns = 26;

class CPropPageMemberInfo : public CToolTipPropertyPage, public CXmlExchange, public CMemberHost {
    Q_OBJECT
public:
    explicit CPropPageMemberInfo(CToolTipProvider* pProvider);
    ~CPropPageMemberInfo() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode memberGroup) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode memberGroup) override;

    // With bAsk and not bClear: true when the sheet holds no unsaved edit.
    // Reset (1, 1) asks about a pending edit and empties the sheet.
    bool ResetDetails(bool bAsk, bool bClear);
    // The co-ordinator's name, "" when no member is the co-ordinator; with
    // bPlain without the "* " mark.
    std::string FindCoordinator(bool bPlain) override;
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
    // dialog's checks.
    CToolTipPropertySheet* GetMemberSheet() const { return m_pSheet; }
    void ShowMemberPage(int nPage, int nControl);

    // One row per member; each row owns its role table (2 columns).
    CRecordTable m_table{kMemberColumns};

    CPropPageMemberGeneral m_general;
    CPropPageMemberAddress m_memberAddress;
    CPropPageMemberContact m_contact;

private:
    CToolTipPropertySheet* m_pSheet = nullptr;
};
