#pragma once
// CPropPageProjectInfo: the first page of the main dialog (template 129, tab
// "Project Information *"): the project reference in three parts, the title,
// the dates, category, land ownership and classification, and a nested sheet
// with the land lots, address and site description pages. It writes the
// "profile" element of the profile file and composes the location description.
//
// The main dialog reads and writes the members directly (the MFC way) and
// moves them into the controls with UpdateData once the page has its window.

#include "MemberPageSupport.h"
#include "PropPageProjectAddress.h"
#include "PropPageProjectMukimTS.h"
#include "PropPageProjectSiteDesc.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

#include <ctime>
#include <string>

class CFilterEdit;
class CFilterTextEdit;
class QComboBox;
class QDateTimeEdit;

// The findings of CheckFieldContents.
struct CProjectFieldCheck {
    // Each finding ("label: message") followed by "\n"; "" when every field passes.
    std::string strMessage;
    // Where the first finding is: the nested page (-1: the project information
    // page itself) and the control.
    int nNestedPage = -1;
    int nControl = 0;

    bool Passed() const { return strMessage.empty(); }
};

class CPropPageProjectInfo : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    enum {
        IDC_PROF_NO = 1000, IDC_SERIAL_NO = 1001, IDC_YEAR = 1002, IDC_TITLE = 1004, IDC_COMMENCE = 1005,
        IDC_COMPLETE = 1006, IDC_CLASSIFICATION = 1007, IDC_LAND_OWNERSHIP = 1008, IDC_NESTED_PLACEHOLDER = 1031,
        IDC_CATEGORY = 1054
    };
    // The nested pages.
    enum { PAGE_MUKIM_TS = 0, PAGE_ADDRESS = 1, PAGE_SITE_DESC = 2 };

    explicit CPropPageProjectInfo(CToolTipProvider* pProvider);
    ~CPropPageProjectInfo() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode profile) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode profile) override;

    // The nested sheet of the three land pages (nullptr before the page is
    // initialised) and a way to show one of them with a control focused,
    // for the main dialog's checks.
    CToolTipPropertySheet* GetNestedSheet() const { return m_pSheet; }
    // Shows the nested page (0 land lots, 1 address, 2 site description; -1
    // leaves it) and focuses the control with the id in it, else in this
    // page. Before the page has its window, the nested sheet opens on that page.
    void ShowNestedPage(int nPage, int nControl);
    // The nested page shown (or to be shown first).
    int GetNestedPageIndex() const;

    // The professional-number part of the reference (member and control
    // 1000), written by the members page from the co-ordinator's role.
    void SetProfessionalNumber(const QString& strNumber);

    // The characters and length of each field (reference parts, title, site
    // description) as their edits allow them; loaded or pasted text never
    // passed the edits' filters. Reads the members: the main dialog moves the
    // controls into them first.
    CProjectFieldCheck CheckFieldContents() const;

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
    // The codes of the three, as loaded or as the item chosen carries them.
    // A code the tables lack has no description: it is kept as it came until
    // the user chooses another value. Whoever sets a description without its
    // code clears the code; the description is then looked up when saved.
    QString m_strCategoryCode;
    QString m_strClassificationCode;
    QString m_strLandOwnershipCode;
    std::time_t m_commence = 0;
    std::time_t m_complete = 0;

    CPropPageProjectMukimTS m_mukimTS;
    CPropPageProjectAddress m_address;
    CPropPageProjectSiteDesc m_siteDesc;

private:
    CToolTipPropertySheet* m_pSheet = nullptr;
    int m_nPendingPage = 0;
    memberpage::CCharsValidator m_validator;
    CFilterEdit* m_pProfNo = nullptr;
    CFilterEdit* m_pSerialNo = nullptr;
    CFilterEdit* m_pYear = nullptr;
    CFilterTextEdit* m_pTitle = nullptr;
    QDateTimeEdit* m_pCommence = nullptr;
    QDateTimeEdit* m_pComplete = nullptr;
    QComboBox* m_pCategory = nullptr;
    QComboBox* m_pLandOwnership = nullptr;
    QComboBox* m_pClassification = nullptr;
};
