/*
 * Declares a page whose text lives twice, in public strings and in the edits, with DoDataExchange
 * as the link between them. The variant is fixed at construction and selects the control ids
 * through Ids().
 */
#pragma once
// CPropPageMemberContact: the third page of the member sheet: telephone and
// extension, mobile, pager and fax numbers, e-mail and alternate e-mail.

#include "MemberPageSupport.h"
#include "MemberVariant.h"
#include "ToolTipPropertySheet.h"

#include <QString>

class CFilterEdit;

class CPropPageMemberContact : public CToolTipPropertyPage {
    Q_OBJECT
public:
    CPropPageMemberContact(EMemberVariant variant, CToolTipProvider* pProvider);
    ~CPropPageMemberContact() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    void ClearFields();

    EMemberVariant GetVariant() const { return m_variant; }
    const CMemberContactIds& Ids() const { return MemberContactIds(m_variant); }

    // A string set here does not show in its edit until UpdateData(false) runs, and typed text
    // does not arrive here until a saving exchange.
    QString m_strEmail2;
    QString m_strEmail;
    QString m_strExt;
    QString m_strFax;
    QString m_strMobile;
    QString m_strPager;
    QString m_strTel;

private:
    EMemberVariant m_variant;
    memberpage::CEmailValidator m_emailValidator;
    memberpage::CCharsValidator m_numberValidator;

    CFilterEdit* m_pEmail2 = nullptr;
    CFilterEdit* m_pEmail = nullptr;
    CFilterEdit* m_pExt = nullptr;
    CFilterEdit* m_pFax = nullptr;
    CFilterEdit* m_pMobile = nullptr;
    CFilterEdit* m_pPager = nullptr;
    CFilterEdit* m_pTel = nullptr;
};
