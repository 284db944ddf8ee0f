#pragma once
// CPropPageMemberGeneral: the first page of the member sheet: the member's
// name, one identity (an NRIC number with its prefix letter, a passport number
// or another identification), country, firm and designation. The registration
// program's page adds the project co-ordinator flag and the list of project
// roles with their professional numbers; the contacts control's has neither.
//
// The host reads and writes the fields (the m_ members) directly and moves
// them into the controls with UpdateData once the page has its window.

#include "MemberFields.h"
#include "MemberPageSupport.h"
#include "MemberVariant.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

class CEditableListCtrl;
class CFilterEdit;
class CHoverIconButton;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CPropPageMemberGeneral : public CToolTipPropertyPage {
    Q_OBJECT
public:
    // The host is asked for the co-ordinator (the registration program's
    // members page); the contacts control gives none.
    CPropPageMemberGeneral(EMemberVariant variant, CToolTipProvider* pProvider, CMemberHost* pHost = nullptr,
                           CMemberCodes& codes = CMemberCodes::Default());
    ~CPropPageMemberGeneral() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    // Empties the page for a new member.
    void ClearFields();
    // 1 when a role of the list has a code with a co-ordinator code.
    int HasCoordinatorRole();
    // Shows the identity of the control id (-1: the one of the identity type).
    void SelectIdentity(int nID);

    EMemberVariant GetVariant() const { return m_variant; }
    const CMemberGeneralIds& Ids() const { return MemberGeneralIds(m_variant); }
    bool IsInitialised() const { return m_bInitialised; }

    int m_bCoordinator = 0;
    QString m_strCountry;
    QString m_strDesignation;
    QString m_strFirmName;
    QString m_strName;
    QString m_strPrefix = QStringLiteral("S");
    QString m_strNric;
    QString m_strOtherId;
    QString m_strPassport;
    QString m_strIdentityType = QStringLiteral("Y");
    // Description, professional number, code.
    CRecordTable m_roles{ROLE_COLUMNS};

private:
    void OnNric();
    void OnPassport();
    void OnOthers();
    void OnAdd();
    void OnDelete();
    bool IsViewOnly() const;
    void SetEditText(int nID, const QString& text);
    // The role table and list 1060, either way, with each row's code.
    void ExchangeRoles(bool bSave);

    EMemberVariant m_variant;
    CMemberHost* m_pHost;
    CMemberCodes& m_codes;
    bool m_bInitialised = false;
    memberpage::CCharsValidator m_validator;

    CFilterEdit* m_pName = nullptr;
    CFilterEdit* m_pNric = nullptr;
    CFilterEdit* m_pPassport = nullptr;
    CFilterEdit* m_pOtherId = nullptr;
    CFilterEdit* m_pFirm = nullptr;
    CFilterEdit* m_pDesignation = nullptr;
    QRadioButton* m_pNricRadio = nullptr;
    QRadioButton* m_pPassportRadio = nullptr;
    QRadioButton* m_pOthersRadio = nullptr;
    QComboBox* m_pCountry = nullptr;
    QComboBox* m_pPrefix = nullptr;
    QCheckBox* m_pCoordinator = nullptr;
    CEditableListCtrl* m_pRoles = nullptr;
    QComboBox* m_pRoleCombo = nullptr;
    CHoverIconButton* m_pAdd = nullptr;
    CHoverIconButton* m_pDelete = nullptr;
};
