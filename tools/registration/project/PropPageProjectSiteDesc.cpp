/*
 * Keeps a project's site description and its roads, each road as a name with its code. The roads
 * exist twice once the page is initialised: in the list control, which the two buttons change, and
 * in m_roads, which is saved and loaded; after each change by a button the list is copied into the
 * table. The description reaches m_strSiteDesc only through DoDataExchange, so the controls must
 * be moved into the members before SaveToXml. Saving also composes the location part from the road
 * names.
 */
#include "PropPageProjectSiteDesc.h"

#include "AppDB.h"
#include "BrevantApp.h"
#include "DropListCombo.h"
#include "FilterEdit.h"
#include "HoverIconButton.h"
#include "ListCtrl.h"
#include "ListFunctions.h"
#include "ProjectPageSupport.h"
#include "ProjectRules.h"
#include "Prompter.h"
#include "XmlDoc.h"

using memberpage::Create;
using memberpage::Label;

CPropPageProjectSiteDesc::CPropPageProjectSiteDesc(CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 133)
{
    projectpage::EnsureProjectIcons();
    setWindowTitle(QStringLiteral("Project Site Description"));
    memberpage::SetTemplateFont(this);

    Label(this, *this, QStringLiteral("Road Name"), QRect(7, 6, 60, 8));
    m_pRoad = Create<CDropListCombo>(this, *this, IDC_ROAD, QRect(7, 16, 160, 12));
    m_pAdd = Create<CHoverIconButton>(this, *this, IDC_ADD, QRect(174, 30, 26, 14));
    // Shown only until OnInitDialog, which clears both texts and sets icons instead.
    m_pAdd->setText(QStringLiteral(">>"));
    m_pRemove = Create<CHoverIconButton>(this, *this, IDC_REMOVE, QRect(174, 50, 26, 14));
    m_pRemove->setText(QStringLiteral("<<"));
    // In a Qt dialog a push button is auto-default, and Enter could then press it while the user
    // is typing elsewhere.
    for (CHoverIconButton* button : {m_pAdd, m_pRemove})
        button->setAutoDefault(false);
    m_pList = Create<CListCtrl>(this, *this, IDC_LIST, QRect(207, 16, 158, 64));
    Label(this, *this, QStringLiteral("Site Description"), QRect(7, 88, 80, 8));
    m_pSiteDesc = Create<CFilterTextEdit>(this, *this, IDC_SITE_DESC, QRect(7, 98, 358, 46));
    m_pSiteDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A permanent list of five rows below the combo.
    m_pRoad->GetDropList().SetChildMode(true);
    m_pRoad->GetDropList().SetVisibleRows(5);

    connect(m_pAdd, &QAbstractButton::clicked, this, &CPropPageProjectSiteDesc::OnAdd);
    connect(m_pRemove, &QAbstractButton::clicked, this, &CPropPageProjectSiteDesc::OnRemove);
    resize(MapDialogRect(0, 0, 372, 150).size());
}

CPropPageProjectSiteDesc::~CPropPageProjectSiteDesc()
{
    // The combo box is a child widget and is destroyed only after this body. It lets go of the
    // rows here because the page does not own them and cannot tell how long they last.
    if (m_pRoad != nullptr)
        m_pRoad->SetListSource(nullptr);
}

bool CPropPageProjectSiteDesc::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();
    m_pList->InsertColumn(0, QStringLiteral("Road Name"), LVCFMT_LEFT, 200);
    // Width 0 hides the code, yet the list must carry it: ListExchangeTable rebuilds m_roads from
    // the list's columns.
    m_pList->InsertColumn(SITE_ROAD_CODE_COLUMN, QStringLiteral("Road Code"), LVCFMT_LEFT, 0);
    m_pAdd->setText(QString());
    m_pRemove->setText(QString());
    m_pAdd->SetIcon(183, 0);
    m_pRemove->SetIcon(182, 0);
    for (CHoverIconButton* button : {m_pAdd, m_pRemove})
        button->SetFlat(true, true);
    m_pSiteDesc->SetLimitText(kSiteDescLimit);
    m_pSiteDesc->SetAllowedChars(ProjectChars::Printable);
    m_pSiteDesc->SetFieldValidator(&m_validator);
    // The source is read once, here, so SetRoadSource has an effect only when called before the
    // page is initialised.
    m_pRoad->SetListSource(m_pRoadSource != nullptr ? m_pRoadSource : BrevantRoadRows());
    // Set only now that the list has its columns. An exchange from the controls before this point
    // would copy an empty list over the roads already loaded into m_roads.
    m_bExchange = true;
    UpdateData(false);
    return result;
}

void CPropPageProjectSiteDesc::DoDataExchange(CDataExchange* pDX)
{
    projectpage::DDX_PlainText(pDX, IDC_SITE_DESC, m_strSiteDesc, kSiteDescLimit);
    if (m_bExchange)
        ListExchangeTable(this, IDC_LIST, pDX, m_roads);
}

bool CPropPageProjectSiteDesc::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageProjectSiteDesc::OnKillActive()
{
    // When the base class refuses to leave the page, the tab stays highlighted, since the page
    // stays active.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

// The names come from the list once it takes part in the exchange, and from the table before that.
std::vector<std::string> CPropPageProjectSiteDesc::RoadNames() const
{
    std::vector<std::string> names;
    if (m_bExchange) {
        for (int row = 0; row < m_pList->GetItemCount(); ++row)
            names.push_back(m_pList->GetItemText(row, 0).toStdString());
    } else {
        for (int row = 0; row < m_roads.GetRowCount(); ++row)
            names.push_back(m_roads.GetAt(row, 0));
    }
    return names;
}

void CPropPageProjectSiteDesc::OnAdd()
{
    const QString road = m_pRoad->currentText();
    // The check sees the roads already listed along with the new one. It guards only this button:
    // roads from a profile are listed as they come.
    const std::string message = CheckRoadAdd(road.toStdString(), RoadNames());
    if (!message.empty()) {
        ShowMessage(message, MB_OK | MB_ICONSTOP, "Input error");
        return;
    }
    const int row = m_pList->InsertItem(m_pList->GetItemCount(), road);
    m_pList->SetItemText(row, 0, road);
    // The code of the road chosen, from its entry.
    m_pList->SetItemText(row, SITE_ROAD_CODE_COLUMN,
                         QString::fromStdString(memberpage::ChosenRoadCode(m_pRoad->GetListSource(), m_pRoad->GetCurSel())));
    // Cleared only after the code was read, because ChosenRoadCode needs the current selection.
    m_pRoad->SetCurSel(-1);
    // The table follows the list, so that the row count is right at any time.
    CDataExchange dx(this, true);
    // Copies the roads alone. UpdateData(true) would move the description into its member as well.
    ListExchangeTable(this, IDC_LIST, &dx, m_roads);
}

void CPropPageProjectSiteDesc::OnRemove()
{
    // Zero means that no row was deleted, so the table still matches the list.
    if (ListDeleteSelectedRow(this, IDC_LIST, true) == 0)
        return;
    CDataExchange dx(this, true);
    ListExchangeTable(this, IDC_LIST, &dx, m_roads);
}

std::string CPropPageProjectSiteDesc::SaveToXml(CXmlDocument* pDoc, CXmlNode profile)
{
    projectpage::WriteChild(pDoc, profile, "site_descr", m_strSiteDesc.toStdString());
    CAppDB& db = CAppDB::GetAppDB();
    const CXmlNode group = GetNode(pDoc, profile, "road_group", 1, "");
    // Saving twice into the same document would otherwise list each road twice.
    projectpage::RemoveChildren(group, "road");
    auto lookup = [&db](const std::string& name) { return db.GetRoadCode(name); };
    std::vector<std::string> names;
    for (int row = 0; row < m_roads.GetRowCount(); ++row) {
        names.push_back(m_roads.GetAt(row, 0));
        const std::string code =
            RowCode({names.back(), m_roads.GetAt(row, SITE_ROAD_CODE_COLUMN)}, SITE_ROAD_CODE_COLUMN, 0, lookup);
        // The element holds the code alone. The name is not stored, which is why LoadFromXml looks
        // it up from the code.
        AddXMLLeafNode(pDoc, group, "road", code.c_str());
    }
    // Names are passed in table order, the order in which the roads were added or loaded.
    m_strLocation = QString::fromStdString(SiteLocationPart(names));
    return std::string();
}

std::string CPropPageProjectSiteDesc::LoadFromXml(CXmlDocument* pDoc, CXmlNode profile)
{
    m_strSiteDesc = QString::fromStdString(projectpage::ReadChild(pDoc, profile, "site_descr"));
    CAppDB& db = CAppDB::GetAppDB();
    // Cleared before the group is looked at, so a profile without roads gives an empty table.
    m_roads.RemoveAll();
    const CXmlNode group = GetNode(pDoc, profile, "road_group", 1, "");
    if (group) {
        for (const CXmlNode road : group.ChildElements("road")) {
            // The name the table gives today; the code as it came.
            const std::string code = road.GetText();
            const int row = m_roads.AddRow();
            m_roads.SetAt(row, 0, code.empty() ? std::string() : db.GetRoadDescription(code));
            m_roads.SetAt(row, SITE_ROAD_CODE_COLUMN, code);
        }
    }
    // Before the window exists only the members are set; OnInitDialog moves them into the controls
    // later.
    if (IsWindowCreated())
        UpdateData(false);
    return std::string();
}
