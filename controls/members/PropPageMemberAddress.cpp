/*
 * Builds the address page and moves the address between its controls and the public fields that
 * the host reads and writes. OnInitDialog sets up the edits from the host's field rules and gives
 * the combo its roads; from then on DoDataExchange carries the data both ways, and the other
 * methods reach it through UpdateData. The road is a name with a code, and the two have to change
 * together. The Formatted box decides which group is enabled, while the fields of both forms are
 * exchanged whichever is chosen.
 */
#include "PropPageMemberAddress.h"

#include "AppDB.h"
#include "DropListCombo.h"
#include "FilterEdit.h"
#include "GroupFrame.h"

#include <QCheckBox>

using memberpage::Create;
using memberpage::Label;

namespace {

constexpr const char* kRoadQuery = "SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD order by ROAD_NAME";

}  // namespace

// The box starts checked to match m_bFormatted, which starts at 1. The page measures 386 by 146
// dialog units: the groups end at 7 + 372 = 379, which leaves a margin of 7 on the right.
CPropPageMemberAddress::CPropPageMemberAddress(EMemberVariant variant, CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 135), m_variant(variant), m_postalValidator(variant)
{
    setWindowTitle(variant == EMemberVariant::Registration ? QStringLiteral("Address *") : QStringLiteral("Address"));
    memberpage::SetTemplateFont(this);
    const CMemberAddressIds& id = Ids();

    m_pFormatted = Create<QCheckBox>(this, *this, id.formatted, QRect(7, 4, 80, 10));
    m_pFormatted->setText(QStringLiteral("Formatted"));

    m_pGroupFormatted = Create<CGroupFrame>(this, *this, id.groupFormatted, QRect(7, 16, 372, 62));
    m_pGroupFormatted->setTitle(QStringLiteral("Formatted Address"));
    Label(this, *this, QStringLiteral("Building Name"), QRect(14, 30, 58, 8));
    m_pBuilding = Create<CFilterEdit>(this, *this, id.building, QRect(74, 28, 298, 12));
    Label(this, *this, QStringLiteral("House/Block No."), QRect(14, 46, 58, 8));
    m_pBlock = Create<CFilterEdit>(this, *this, id.block, QRect(74, 44, 50, 12));
    Label(this, *this, QStringLiteral("Level No."), QRect(134, 46, 34, 8));
    m_pLevel = Create<CFilterEdit>(this, *this, id.level, QRect(170, 44, 30, 12));
    Label(this, *this, QStringLiteral("Unit No."), QRect(210, 46, 30, 8));
    m_pUnit = Create<CFilterEdit>(this, *this, id.unit, QRect(242, 44, 50, 12));
    Label(this, *this, QStringLiteral("Road Name *"), QRect(14, 62, 58, 8));
    m_pRoad = Create<CDropListCombo>(this, *this, id.road, QRect(74, 60, 190, 12));
    Label(this, *this, QStringLiteral("Postal Code *"), QRect(272, 62, 50, 8));
    m_pPostal = Create<CFilterEdit>(this, *this, id.postal, QRect(324, 60, 48, 12));

    m_pGroupUnformatted = Create<CGroupFrame>(this, *this, id.groupUnformatted, QRect(7, 80, 372, 64));
    m_pGroupUnformatted->setTitle(QStringLiteral("Unformatted Address"));
    for (int i = 0; i < 4; ++i) {
        // The rows start at 91, 104, 117 and 130. The last edit ends at 142, inside the group,
        // which ends at 80 + 64 = 144.
        const int y = 91 + i * 13;
        Label(this, *this, i == 0 ? QStringLiteral("Line 1 *") : QStringLiteral("Line %1").arg(i + 1),
              QRect(14, y + 2, 30, 8));
        m_pLines[i] = Create<CFilterEdit>(this, *this, id.lines[i], QRect(48, y, 324, 12));
    }
    m_pFormatted->setChecked(true);
    // clicked comes from the user and not from setChecked, so a load that sets the box does not
    // get here; DoDataExchange calls EnableGroups for that case.
    connect(m_pFormatted, &QAbstractButton::clicked, this, &CPropPageMemberAddress::OnFormatted);
    resize(MapDialogRect(0, 0, 386, 146).size());
}

// Members are destroyed before the base class deletes the child widgets, so without this the combo
// would for a moment outlive m_pRoadSet and m_pRoadRows.
CPropPageMemberAddress::~CPropPageMemberAddress()
{
    // The combo goes with the page; it must not look at the rows after them.
    if (m_pRoad != nullptr)
        m_pRoad->SetListSource(nullptr);
}

bool CPropPageMemberAddress::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();
    const bool registration = m_variant == EMemberVariant::Registration;
    struct {
        CFilterEdit* edit;
        EMemberField field;
    } const edits[] = {{m_pBuilding, EMemberField::Building}, {m_pBlock, EMemberField::Block},
                       {m_pLevel, EMemberField::Level},       {m_pUnit, EMemberField::Unit},
                       {m_pPostal, EMemberField::Postal},     {m_pLines[0], EMemberField::Line1},
                       {m_pLines[1], EMemberField::Line2},    {m_pLines[2], EMemberField::Line3},
                       {m_pLines[3], EMemberField::Line4}};
    for (const auto& e : edits) {
        e.edit->SetAllowedChars(MemberFieldRule(m_variant, e.field).allowed);
        // The postal code has its own validator in both hosts and is left out of the upper-casing.
        // The other edits get the plain validator in the registration program and none in the
        // contacts control.
        if (e.field == EMemberField::Postal)
            e.edit->SetFieldValidator(&m_postalValidator);
        else if (registration)
            e.edit->SetFieldValidator(&m_plainValidator);
        e.edit->SetUpperCase(e.field != EMemberField::Postal);
    }
    // The list has to be in place before the UpdateData below, which selects the stored road in
    // it.
    if (registration)
        m_pRoad->SetListSource(m_pRoadSource);
    else
        EnsureOwnRoads();
    UpdateData(false);
    return result;
}

// Called from both OnInitDialog and DoDataExchange, so whichever runs first loads the rows. It
// does nothing in the registration program, whose list comes through SetRoadSource.
void CPropPageMemberAddress::EnsureOwnRoads()
{
    if (m_variant != EMemberVariant::Contacts || m_bRoadsTried)
        return;
    // Set before the query, so that an empty or failed load is not repeated at each exchange. It
    // is not reset, so the page keeps the rows it first read.
    m_bRoadsTried = true;
    auto rows = std::make_unique<CQueryArray>();
    if (CAppDB::GetAppDB().LoadQueryToArray(kRoadQuery, rows.get()) == 0)
        return;  // no list: the combo stays empty
    m_pRoadRows = std::move(rows);
    // The row set points into the array, so the array must be in its member first; after the move
    // the local pointer is null.
    m_pRoadSet = std::make_unique<CVariantRowSet>(m_pRoadRows.get());
    m_pRoad->SetListSource(m_pRoadSet.get());
}

void CPropPageMemberAddress::DoDataExchange(CDataExchange* pDX)
{
    using memberpage::DDX_LimitedText;
    const CMemberAddressIds& id = Ids();
    EnsureOwnRoads();
    pDX->PrepareCtrl(id.road);
    if (pDX->m_bSaveAndValidate) {
        const QString shown = m_pRoad->currentText();
        // Compared before m_strRoad is overwritten, or no change would ever be seen. A stored road
        // without a name shows as empty text, equals the empty m_strRoad and so keeps its code;
        // picking a road makes the texts differ, and the code is taken from the selected row.
        if (shown != m_strRoad)
            m_strRoadCode =
                QString::fromStdString(memberpage::ChosenRoadCode(m_pRoad->GetListSource(), m_pRoad->GetCurSel()));
        m_strRoad = shown;
    }
    // The limits here repeat those of the rule tables (50 for a line, 100, 10, 3, 6 and 10 below),
    // so a change has to be made in both places.
    for (int i = 0; i < 4; ++i)
        DDX_LimitedText(pDX, id.lines[i], m_strLines[i], 50, true);
    DDX_Check(pDX, id.formatted, m_bFormatted);
    DDX_LimitedText(pDX, id.building, m_strBuilding, 100, false);
    DDX_LimitedText(pDX, id.block, m_strBlock, 10, false);
    DDX_LimitedText(pDX, id.level, m_strLevel, 3, false);
    DDX_LimitedText(pDX, id.postal, m_strPostal, 6, false);
    DDX_LimitedText(pDX, id.unit, m_strUnit, 10, false);
    // The stored road by its whole name (and code); one the list lacks is not
    // selected, so no other road is saved in its place.
    if (!pDX->m_bSaveAndValidate)
        memberpage::SelectRoad(*m_pRoad, m_strRoad.toStdString(), m_strRoadCode.toStdString());
    // Comes after DDX_Check, since it reads the box itself, which a load has just set.
    EnableGroups();
}

void CPropPageMemberAddress::EnableGroups()
{
    if (m_variant == EMemberVariant::Registration && IsViewOnlyMode())
        return;
    // Taken from the box and not from m_bFormatted, which still holds the old choice after a click
    // until the next save.
    const bool formatted = m_pFormatted->isChecked();
    m_pGroupFormatted->setEnabled(formatted);
    m_pGroupUnformatted->setEnabled(!formatted);
}

void CPropPageMemberAddress::OnFormatted()
{
    EnableGroups();
}

bool CPropPageMemberAddress::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageMemberAddress::OnKillActive()
{
    // The base class is asked first: when it refuses, the page stays active and must keep its
    // highlight.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

void CPropPageMemberAddress::ClearFields()
{
    m_strRoad.clear();
    // The code must go with the name. If it stayed, the next save would find the empty combo equal
    // to the empty m_strRoad, leave the code alone and give the new member the road of the last
    // one.
    m_strRoadCode.clear();
    m_strBuilding.clear();
    m_strBlock.clear();
    m_strLevel.clear();
    m_strPostal.clear();
    for (QString& line : m_strLines)
        line.clear();
    m_strUnit.clear();
    m_bFormatted = 1;
    // Without a window the cleared fields just wait; OnInitDialog loads them when the page is
    // first shown.
    if (IsWindowCreated())
        UpdateData(false);
}
