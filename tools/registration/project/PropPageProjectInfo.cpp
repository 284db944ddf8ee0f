/*
 * Edits a project's general data and hosts a nested sheet with three land pages: lots, addresses
 * and site description. The members hold the values between the controls and the profile XML:
 * DoDataExchange moves them to and from the controls, while LoadFromXml, CheckFieldContents and
 * SaveToXml work on the members. Edits on screen therefore count in a check or a save once
 * UpdateData(true) has run. The nested sheet is created in OnInitDialog, so a page asked for
 * earlier is remembered in m_nPendingPage. Loading and saving pass on to the land pages, whose
 * location parts are joined into one description at the end of a save.
 */
#include "PropPageProjectInfo.h"

#include "AppDB.h"
#include "BrevantApp.h"
#include "FilterEdit.h"
#include "ProjectPageSupport.h"
#include "ProjectRules.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>

#include <algorithm>

using memberpage::Create;
using memberpage::Label;

namespace {

// These rules serve twice: their characters and limits set up the controls and the exchange, and
// CheckFieldContents applies them again to the stored values. Changing a limit here changes both.
const CProjectFieldRule kProfNoRule{CPropPageProjectInfo::IDC_PROF_NO, "Professional Number", 35,
                                    ProjectChars::LettersDigits};
const CProjectFieldRule kSerialNoRule{CPropPageProjectInfo::IDC_SERIAL_NO, "Serial Number", 5, ProjectChars::Digits};
const CProjectFieldRule kYearRule{CPropPageProjectInfo::IDC_YEAR, "Year", 4, ProjectChars::Digits};
const CProjectFieldRule kTitleRule{CPropPageProjectInfo::IDC_TITLE, "Title", 1000, ProjectChars::Printable};
// This control lives on the nested site description page, so a finding on it has to name that page
// as well before the focus can go there.
const CProjectFieldRule kSiteDescRule{CPropPageProjectSiteDesc::IDC_SITE_DESC, "Site Description",
                                      CPropPageProjectSiteDesc::kSiteDescLimit, ProjectChars::Printable};

// Gives an empty string when the local time cannot be had. The buffer's 8 bytes hold the four
// digits and the terminating zero with room to spare.
std::string CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char buffer[8] = {};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(buffer, sizeof buffer, "%Y", &local);
    return buffer;
}

// A date element: an empty text is now; a malformed one too, and it is logged.
std::time_t ReadDateElement(CXmlDocument* pDoc, CXmlNode profile, const char* element)
{
    const std::string text = projectpage::ReadChild(pDoc, profile, element);
    const CProfileDate date = ReadProfileDate(text);
    if (date.bMalformed)
        BrevantLogLine(MalformedDateLogLine(element, text));
    return date.time;
}

QDateTimeEdit* CreateDatePicker(QWidget* page, const CDialogCore& core, int id, const QRect& du)
{
    auto* picker = Create<QDateTimeEdit>(page, core, id, du);
    // The C locale keeps the month names English, as in 05-Mar-2002, whatever the language of the
    // user's system.
    picker->setLocale(QLocale::c());
    picker->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

}  // namespace

CPropPageProjectInfo::CPropPageProjectInfo(CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 129), m_mukimTS(pProvider), m_address(pProvider), m_siteDesc(pProvider)
{
    setWindowTitle(QStringLiteral("Project Information *"));
    memberpage::SetTemplateFont(this);
    // Both dates start at the same moment, so a new project has no completion later than its
    // commencement until the user picks one.
    m_commence = m_complete = std::time(nullptr);
    m_strYear = QString::fromStdString(CurrentYear());

    Label(this, *this, QStringLiteral("Project Ref *"), QRect(7, 9, 62, 8));
    m_pProfNo = Create<CFilterEdit>(this, *this, IDC_PROF_NO, QRect(72, 7, 124, 12));
    Label(this, *this, QStringLiteral("--"), QRect(200, 9, 8, 8));
    m_pSerialNo = Create<CFilterEdit>(this, *this, IDC_SERIAL_NO, QRect(210, 7, 30, 12));
    Label(this, *this, QStringLiteral("--"), QRect(244, 9, 8, 8));
    m_pYear = Create<CFilterEdit>(this, *this, IDC_YEAR, QRect(254, 7, 26, 12));
    Label(this, *this, QStringLiteral("Title *"), QRect(7, 25, 62, 8));
    m_pTitle = Create<CFilterTextEdit>(this, *this, IDC_TITLE, QRect(72, 23, 306, 30));
    m_pTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label(this, *this, QStringLiteral("Commencement *"), QRect(7, 61, 62, 8));
    m_pCommence = CreateDatePicker(this, *this, IDC_COMMENCE, QRect(72, 59, 80, 12));
    Label(this, *this, QStringLiteral("Completion *"), QRect(212, 61, 58, 8));
    m_pComplete = CreateDatePicker(this, *this, IDC_COMPLETE, QRect(274, 59, 80, 12));
    Label(this, *this, QStringLiteral("Category *"), QRect(7, 77, 62, 8));
    m_pCategory = Create<QComboBox>(this, *this, IDC_CATEGORY, QRect(72, 75, 130, 12));
    Label(this, *this, QStringLiteral("Land Ownership *"), QRect(212, 77, 60, 8));
    m_pLandOwnership = Create<QComboBox>(this, *this, IDC_LAND_OWNERSHIP, QRect(274, 75, 104, 12));
    Label(this, *this, QStringLiteral("Classification *"), QRect(7, 93, 62, 8));
    m_pClassification = Create<QComboBox>(this, *this, IDC_CLASSIFICATION, QRect(72, 91, 130, 12));
    for (QComboBox* combo : {m_pCategory, m_pLandOwnership, m_pClassification})
        combo->setMaxVisibleItems(12);
    Label(this, *this, QStringLiteral("[Either the Mukim or Address or Site Description details are required.]"),
          QRect(7, 109, 300, 8));
    // Never seen by the user: it marks the area of the nested sheet in dialog units, and
    // OnInitDialog takes over its geometry and deletes it.
    auto* placeholder = Create<QLabel>(this, *this, IDC_NESTED_PLACEHOLDER, QRect(10, 126, 372, 164));
    placeholder->setText(QStringLiteral("Static"));
    placeholder->hide();

    m_pSerialNo->setAlignment(Qt::AlignRight);
    m_pYear->setAlignment(Qt::AlignRight);
    resize(MapDialogRect(0, 0, 388, 294).size());
}

// The sheet is created with this page as its parent, so without the delete it would go in the base
// destructor, after the member pages it shows had already been destroyed.
CPropPageProjectInfo::~CPropPageProjectInfo()
{
    // The sheet lets the land pages go before they end with this page.
    delete m_pSheet;
    m_pSheet = nullptr;
}

// The order matters: the sheet takes in the land pages, then the edits get their filters and the
// combos their entries, and the closing UpdateData(false) shows the members. Run before the combos
// are filled, it would find no entries to select.
bool CPropPageProjectInfo::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();

    m_pSheet = new CToolTipPropertySheet(m_pToolTipProvider, this);
    m_pSheet->AddPage(&m_mukimTS);
    m_pSheet->AddPage(&m_address);
    m_pSheet->AddPage(&m_siteDesc);
    if (QWidget* placeholder = GetDlgItem(IDC_NESTED_PLACEHOLDER)) {
        const QRect area = placeholder->geometry();
        // The sheet grows 7 pixels to the left and upwards while its right and bottom edges stay
        // put: x 20 with width 100 becomes x 13 with width 107, and both end at 120.
        m_pSheet->setGeometry(area.x() - 7, area.y() - 7, area.width() + 7, area.height() + 7);
        delete placeholder;
    }
    m_pSheet->setFocusPolicy(Qt::TabFocus);
    // Opens the page that ShowNestedPage asked for while there was no sheet yet.
    m_pSheet->SetActivePage(m_nPendingPage);
    m_pSheet->show();

    const struct {
        CFilterEdit* edit;
        const CProjectFieldRule& rule;
    } edits[] = {{m_pProfNo, kProfNoRule}, {m_pSerialNo, kSerialNoRule}, {m_pYear, kYearRule}};
    for (const auto& e : edits) {
        e.edit->SetAllowedChars(e.rule.allowed);
        e.edit->SetFieldValidator(&m_validator);
        e.edit->SetUpperCase(true);
    }
    // Unlike the three reference fields, the title is not switched to upper case here.
    m_pTitle->SetAllowedChars(kTitleRule.allowed);
    m_pTitle->SetFieldValidator(&m_validator);

    CAppDB& db = CAppDB::GetAppDB();
    db.LoadCategory(m_pCategory);
    db.LoadLandOwnership(m_pLandOwnership);
    db.LoadClassification(m_pClassification);
    UpdateData(false);
    return result;
}

// Runs in both directions for this page's own fields, but just from the controls for the land
// pages. Whoever changes a land page's members must therefore push them to its controls first, or
// the next exchange here overwrites them with the old contents.
void CPropPageProjectInfo::DoDataExchange(CDataExchange* pDX)
{
    using memberpage::DDX_LimitedText;
    projectpage::DDX_DateTime(pDX, IDC_COMMENCE, m_commence);
    projectpage::DDX_DateTime(pDX, IDC_COMPLETE, m_complete);
    DDX_LimitedText(pDX, IDC_PROF_NO, m_strProfNo, kProfNoRule.nLimit, true);
    DDX_LimitedText(pDX, IDC_SERIAL_NO, m_strSerialNo, kSerialNoRule.nLimit, true);
    DDX_LimitedText(pDX, IDC_YEAR, m_strYear, kYearRule.nLimit, true);
    projectpage::DDX_PlainText(pDX, IDC_TITLE, m_strTitle, kTitleRule.nLimit);
    // Description and code are exchanged as a pair, so that the code chosen in the combo reaches
    // SaveToXml without a search by description.
    projectpage::DDX_CodeCombo(pDX, IDC_CATEGORY, m_strCategory, m_strCategoryCode);
    projectpage::DDX_CodeCombo(pDX, IDC_CLASSIFICATION, m_strClassification, m_strClassificationCode);
    projectpage::DDX_CodeCombo(pDX, IDC_LAND_OWNERSHIP, m_strLandOwnership, m_strLandOwnershipCode);
    // The land pages always give their controls (the record tables follow
    // their lists), whichever way this page exchanges.
    for (CToolTipPropertyPage* page : {static_cast<CToolTipPropertyPage*>(&m_mukimTS),
                                       static_cast<CToolTipPropertyPage*>(&m_address),
                                       static_cast<CToolTipPropertyPage*>(&m_siteDesc)}) {
        // A page without a window has no controls to read, and its members stay as they are.
        if (page->IsWindowCreated())
            page->UpdateData(true);
    }
}

bool CPropPageProjectInfo::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageProjectInfo::OnKillActive()
{
    // When the base class refuses to leave the page, the tab keeps its highlight, because the page
    // stays active.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

// Opens a land page and then moves the focus, each step being optional: a page outside the range,
// such as the -1 of CheckFieldContents, leaves the nested sheet as it is, and control 0 leaves the
// focus alone.
void CPropPageProjectInfo::ShowNestedPage(int nPage, int nControl)
{
    // The order must be that of the AddPage calls in OnInitDialog, since the sheet's active index
    // picks the entry.
    CToolTipPropertyPage* const pages[] = {&m_mukimTS, &m_address, &m_siteDesc};
    if (nPage >= PAGE_MUKIM_TS && nPage <= PAGE_SITE_DESC) {
        if (m_pSheet != nullptr)
            m_pSheet->SetActivePage(nPage);
        else
            m_nPendingPage = nPage;
    }
    if (nControl == 0)
        return;
    const int shown = GetNestedPageIndex();
    // The shown land page is searched first and this page second, so one control number serves for
    // fields on either. The range test guards the array against an index from a sheet with no
    // active page.
    QWidget* control = shown >= 0 && shown <= PAGE_SITE_DESC ? pages[shown]->GetDlgItem(nControl) : nullptr;
    if (control == nullptr)
        control = GetDlgItem(nControl);
    if (control != nullptr)
        control->setFocus(Qt::OtherFocusReason);
}

int CPropPageProjectInfo::GetNestedPageIndex() const
{
    // Before the sheet exists, the answer is the page it will open with.
    return m_pSheet != nullptr ? m_pSheet->GetActiveIndex() : m_nPendingPage;
}

void CPropPageProjectInfo::SetProfessionalNumber(const QString& strNumber)
{
    m_strProfNo = strNumber;
    if (IsWindowCreated()) {
        // The limit is raised for a longer number so that the edit does not cut it: 40 characters
        // give a limit of 40, while 12 leave it at 35. CheckFieldContents still measures against
        // 35.
        m_pProfNo->setMaxLength(std::max<int>(kProfNoRule.nLimit, static_cast<int>(strNumber.size())));
        m_pProfNo->setText(strNumber);
    }
}

// Checks the members rather than the controls, which also covers values that came from a file or
// from SetProfessionalNumber and never passed an edit's filter.
CProjectFieldCheck CPropPageProjectInfo::CheckFieldContents() const
{
    const struct {
        const CProjectFieldRule& rule;
        const QString& value;
        // The nested page that holds the field, or -1 for a field on this page itself.
        int nPage;
    } fields[] = {{kProfNoRule, m_strProfNo, -1},
                  {kSerialNoRule, m_strSerialNo, -1},
                  {kYearRule, m_strYear, -1},
                  {kTitleRule, m_strTitle, -1},
                  {kSiteDescRule, m_siteDesc.m_strSiteDesc, PAGE_SITE_DESC}};
    CProjectFieldCheck check;
    for (const auto& field : fields) {
        const std::string message = CheckFieldText(field.rule, field.value.toStdString());
        if (message.empty())
            continue;
        // The first finding decides page and focus, so this test has to come before the message is
        // added. A bad year and a bad title give two lines, with the focus on the year.
        if (check.Passed()) {
            check.nNestedPage = field.nPage;
            check.nControl = field.rule.nControl;
        }
        check.strMessage += std::string(field.rule.label) + ": " + message + "\n";
    }
    return check;
}

std::string CPropPageProjectInfo::SaveToXml(CXmlDocument* pDoc, CXmlNode profile)
{
    using projectpage::WriteChild;
    // The serial number is padded on the way: "111", "7" and "2002" give "111-00007-2002". The
    // result goes to m_strNewReference, and m_strOldReference stays untouched.
    m_strNewReference = QString::fromStdString(ComposeReference(
        {m_strProfNo.toStdString(), m_strSerialNo.toStdString(), m_strYear.toStdString()}));

    CAppDB& db = CAppDB::GetAppDB();
    // The kept or chosen code as it is; a description that came without one
    // is looked up.
    auto code = [&db](const QString& description, const QString& kept, std::string (CAppDB::*lookup)(std::string)) {
        // The kept code wins even when the description is empty, so a code that the tables no
        // longer know is written back instead of being lost.
        if (!kept.isEmpty())
            return kept.toStdString();
        // Nothing chosen means an empty code, without asking the tables.
        return description.isEmpty() ? std::string() : (db.*lookup)(description.toStdString());
    };
    WriteChild(pDoc, profile, "title", m_strTitle.toStdString());
    WriteChild(pDoc, profile, "commence_date", FormatDate(m_commence));
    WriteChild(pDoc, profile, "complete_date", FormatDate(m_complete));
    WriteChild(pDoc, profile, "category_code_desc", m_strCategory.toStdString());
    WriteChild(pDoc, profile, "category_code", code(m_strCategory, m_strCategoryCode, &CAppDB::GetCategoryCode));
    WriteChild(pDoc, profile, "classification_code_desc", m_strClassification.toStdString());
    WriteChild(pDoc, profile, "classification_code",
               code(m_strClassification, m_strClassificationCode, &CAppDB::GetClassificationCode));
    WriteChild(pDoc, profile, "land_ownership_code_desc", m_strLandOwnership.toStdString());
    WriteChild(pDoc, profile, "land_ownership_code",
               code(m_strLandOwnership, m_strLandOwnershipCode, &CAppDB::GetLandOwnershipCode));

    // The land pages are saved before the location is composed, because saving is what brings a
    // part up to date: the address page builds its text inside SaveToXml. Composed earlier, the
    // description would still show the rows of the previous save.
    m_mukimTS.SaveToXml(pDoc, GetNode(pDoc, profile, "lotmkts_group", 1, ""));
    m_address.SaveToXml(pDoc, GetNode(pDoc, profile, "address_group", 1, ""));
    m_siteDesc.SaveToXml(pDoc, profile);

    // Empty parts drop out, so a project with lots and site roads but no address gets the two
    // texts with a single ", " between them.
    const std::string location =
        ComposeLocation(m_mukimTS.GetLocationPart().toStdString(), m_address.GetLocationPart().toStdString(),
                        m_siteDesc.GetLocationPart().toStdString());
    // Composed anew on every save, always the last element of the profile.
    projectpage::RemoveChildren(profile, "location_descr");
    AddXMLLeafNode(pDoc, profile, "location_descr", location.c_str());
    return std::string();
}

std::string CPropPageProjectInfo::LoadFromXml(CXmlDocument* pDoc, CXmlNode profile)
{
    using projectpage::ReadChild;
    // Takes in what the controls hold before the members are overwritten. A reference typed for a
    // project without an old one would otherwise be replaced by stale members in the
    // UpdateData(false) at the end.
    if (IsWindowCreated())
        UpdateData(true);
    // "111-00001-2002" fills all three fields, while a reference without a hyphen lands whole in
    // the year. Without an old reference the three fields keep their values.
    if (!m_strOldReference.isEmpty()) {
        const CReferenceParts parts = SplitReference(m_strOldReference.toStdString());
        m_strProfNo = QString::fromStdString(parts.strProfNo);
        m_strSerialNo = QString::fromStdString(parts.strSerialNo);
        m_strYear = QString::fromStdString(parts.strYear);
    }
    // A missing or malformed date becomes the current time, so a later save writes that time in
    // its place.
    m_commence = ReadDateElement(pDoc, profile, "commence_date");
    m_complete = ReadDateElement(pDoc, profile, "complete_date");
    m_strTitle = QString::fromStdString(ReadChild(pDoc, profile, "title"));

    CAppDB& db = CAppDB::GetAppDB();
    // The description the tables give today; the code is kept as it came.
    auto load = [&](const char* element, std::string (CAppDB::*lookup)(std::string), QString& description,
                    QString& code) {
        // The element name passed in is that of the code; the stored description elements are not
        // read.
        const std::string text = ReadChild(pDoc, profile, element);
        code = QString::fromStdString(text);
        description = QString::fromStdString(text.empty() ? std::string() : (db.*lookup)(text));
    };
    load("category_code", &CAppDB::GetCategoryDescription, m_strCategory, m_strCategoryCode);
    load("classification_code", &CAppDB::GetClassificationDescription, m_strClassification,
         m_strClassificationCode);
    load("land_ownership_code", &CAppDB::GetLandOwnershipDescription, m_strLandOwnership, m_strLandOwnershipCode);

    // The land pages load before the UpdateData(false) below, which reads their controls back into
    // them. The address page can stand this because its LoadFromXml has already refreshed its own
    // controls.
    m_mukimTS.LoadFromXml(pDoc, GetNode(pDoc, profile, "lotmkts_group", 1, ""));
    m_address.LoadFromXml(pDoc, GetNode(pDoc, profile, "address_group", 1, ""));
    m_siteDesc.LoadFromXml(pDoc, profile);
    if (IsWindowCreated())
        UpdateData(false);
    return std::string();
}
