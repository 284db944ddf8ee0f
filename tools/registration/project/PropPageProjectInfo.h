#pragma once
// CPropPageProjectInfo: the first page of the main dialog (template 129, tab
// "Project Information *"): the project reference in three parts, the title,
// the dates, category, land ownership and classification, and a nested sheet
// with the land lots, address and site description pages. It writes the
// "profile" element of the profile file and composes the location description.
//
// The main dialog reads and writes the members directly (the MFC way) and
// moves them into the controls with UpdateData once the page has its window.

#include "PropPageProjectAddress.h"
#include "PropPageProjectMukimTS.h"
#include "PropPageProjectSiteDesc.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

#include <ctime>

class CPropPageProjectInfo : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    explicit CPropPageProjectInfo(CToolTipProvider* pProvider);
    ~CPropPageProjectInfo() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode profile) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode profile) override;

    // The nested sheet of the three land pages (nullptr before the page is
    // initialised) and a way to show one of them with a control focused,
    // for the main dialog's checks.
    CToolTipPropertySheet* GetNestedSheet() const { return m_pSheet; }
    // Shows the nested page (0 land lots, 1 address, 2 site description) and
    // focuses the control with the id in it, else in this page.
    void ShowNestedPage(int nPage, int nControl);

    // The professional-number part of the reference (member and control
    // 1000), written by the members page from the co-ordinator's role.
    void SetProfessionalNumber(const QString& strNumber);

    // Written by the main dialog on load; composed on every save.
    QString m_strOldReference;
    QString m_strNewReference;

    QString m_strProfNo;
    QString m_strSerialNo;
    QString m_strYear;
    QString m_strTitle;
    QString m_strCategory;
    QString m_strClassification;
    QString m_strLandOwnership;
    std::time_t m_commence = 0;
    std::time_t m_complete = 0;

    CPropPageProjectMukimTS m_mukimTS;
    CPropPageProjectAddress m_address;
    CPropPageProjectSiteDesc m_siteDesc;

private:
    CToolTipPropertySheet* m_pSheet = nullptr;
};
