/*
 * Keeps the list of a project's addresses, with one record at a time open in the fields above it.
 * m_table is the store: LoadFromXml fills it from the "address" elements, and SaveToXml writes it
 * back and composes the text that GetLocationPart hands out. ReadFields and WriteFields carry one
 * record between the controls and a seven-cell row whose last cell is the road's code. That code
 * travels beside the road name, and m_strLoadedRoad and m_strLoadedRoadCode remember the pair of
 * the record in the fields. InitFields gives the road combo its list, so it has to run before a
 * road can be selected.
 */
#include "PropPageProjectAddress.h"

#include "AppDB.h"
#include "BrevantApp.h"
#include "DropListCombo.h"
#include "FilterEdit.h"
#include "ProjectPageSupport.h"
#include "XmlDoc.h"

#include <QGroupBox>

using memberpage::Create;
using memberpage::Label;

namespace {

// Columns 4 and 6 have no edit: the road name sits in a combo and its code is never shown. That is
// why the loops below run over 0, 1, 2, 3 and 5.
enum { COL_ROAD = 4, COL_ROAD_CODE = ADDRESS_ROAD_CODE_COLUMN };

// Meant for edit columns: a column without a rule, such as the road's, would get the limit of the
// first rule instead of an error.
int LimitOfColumn(int nColumn)
{
    return RuleOfColumn(AddressColumnRules(), nColumn).nLimit;
}

}  // namespace

CPropPageProjectAddress::CPropPageProjectAddress(CToolTipProvider* pProvider)
    : CProjectRecordPage(pProvider, 132, m_table, IDC_LIST)
{
    setWindowTitle(QStringLiteral("Project Address"));
    memberpage::SetTemplateFont(this);

    auto* group = new QGroupBox(this);
    group->setGeometry(MapDialogRect(7, 3, 358, 62));
    Label(this, *this, QStringLiteral("Building Name"), QRect(14, 16, 56, 8));
    m_pBuilding = Create<CFilterEdit>(this, *this, IDC_BUILDING, QRect(72, 14, 286, 12));
    Label(this, *this, QStringLiteral("House/Block No."), QRect(14, 32, 56, 8));
    m_pBlock = Create<CFilterEdit>(this, *this, IDC_BLOCK, QRect(72, 30, 50, 12));
    Label(this, *this, QStringLiteral("Level No."), QRect(132, 32, 34, 8));
    m_pLevel = Create<CFilterEdit>(this, *this, IDC_LEVEL, QRect(168, 30, 26, 12));
    Label(this, *this, QStringLiteral("Unit No."), QRect(206, 32, 30, 8));
    m_pUnit = Create<CFilterEdit>(this, *this, IDC_UNIT, QRect(238, 30, 50, 12));
    Label(this, *this, QStringLiteral("Road Name *"), QRect(14, 48, 56, 8));
    m_pRoad = Create<CDropListCombo>(this, *this, IDC_ROAD, QRect(72, 46, 170, 12));
    Label(this, *this, QStringLiteral("Postal Code *"), QRect(254, 48, 48, 8));
    m_pPostal = Create<CFilterEdit>(this, *this, IDC_POSTAL, QRect(304, 46, 54, 12));

    CreateRecordControls(QRect(7, 88, 358, 56), 70);
    resize(MapDialogRect(0, 0, 372, 150).size());
}

CPropPageProjectAddress::~CPropPageProjectAddress()
{
    // The combo must not look at the rows after they went.
    if (m_pRoad != nullptr)
        m_pRoad->SetListSource(nullptr);
}

// The order and number of entries must match the seven columns of m_table and the cell indexes
// used in this class. The road code has width 0, which keeps it in the row without showing it.
std::vector<CProjectRecordPage::CColumn> CPropPageProjectAddress::Columns() const
{
    return {{"Building Name", 200}, {"House/Block No.", 60}, {"Level No.", 40},
            {"Unit No.", 60},       {"Road Name", 120},      {"Postal Code", 60},
            {"Road Code", 0}};
}

// Gives null for the road name, the road code and unknown columns. The callers use the result
// unchecked, so they must pass 0 to 3 or 5.
CFilterEdit* CPropPageProjectAddress::Edit(int nColumn) const
{
    switch (nColumn) {
    case 0:
        return m_pBuilding;
    case 1:
        return m_pBlock;
    case 2:
        return m_pLevel;
    case 3:
        return m_pUnit;
    case 5:
        return m_pPostal;
    default:
        return nullptr;
    }
}

void CPropPageProjectAddress::InitFields()
{
    for (const CColumnRule& column : AddressColumnRules()) {
        CFilterEdit* edit = Edit(column.nColumn);
        edit->setMaxLength(column.rule.nLimit);
        edit->SetAllowedChars(column.rule.allowed);
        const bool postal = column.rule.nControl == IDC_POSTAL;
        // The cast gives both branches the common base pointer type, without which the conditional
        // expression would not compile.
        edit->SetFieldValidator(postal ? static_cast<CFieldValidator*>(&m_postalValidator) : &m_validator);
        edit->SetUpperCase(!postal);
    }
    // A source set after this point no longer reaches the combo, which is why SetRoadSource has to
    // come first.
    m_pRoad->SetListSource(m_pRoadSource != nullptr ? m_pRoadSource : BrevantRoadRows());
}

CRecordRow CPropPageProjectAddress::ReadFields() const
{
    CRecordRow row(7);
    for (int column : {0, 1, 2, 3, 5})
        row[static_cast<std::size_t>(column)] = Edit(column)->text().toStdString();
    // The name must be read before the code, which is chosen by comparing it. If a loaded code has
    // no description, both names are empty and equal, so the stored code survives an edit of, say,
    // the unit number.
    row[COL_ROAD] = m_pRoad->currentText().toStdString();
    // The loaded row's code while its road is shown, else the code of the
    // road chosen.
    row[COL_ROAD_CODE] = row[COL_ROAD] == m_strLoadedRoad
                             ? m_strLoadedRoadCode
                             : memberpage::ChosenRoadCode(m_pRoad->GetListSource(), m_pRoad->GetCurSel());
    return row;
}

bool CPropPageProjectAddress::FieldsHoldInput() const
{
    for (int column : {0, 1, 2, 3, 5}) {
        if (!Edit(column)->text().isEmpty())
            return true;
    }
    // The combo counts by its selection, not its text; index 0 is already a real road, and -1
    // means none.
    return m_pRoad->GetCurSel() >= 0;
}

// The row needs all seven cells, since at() throws on a shorter one.
void CPropPageProjectAddress::WriteFields(const CRecordRow& row)
{
    for (int column : {0, 1, 2, 3, 5})
        SetLimitedText(Edit(column), QString::fromStdString(row.at(static_cast<std::size_t>(column))),
                       LimitOfColumn(column));
    // The stored road by its whole name: a road the table lacks has none and
    // selects nothing, rather than the first road.
    memberpage::SelectRoad(*m_pRoad, row.at(COL_ROAD), row.at(COL_ROAD_CODE));
    // Both strings are set together, so that ReadFields returns this row's own code for as long as
    // its road name stays in the combo.
    m_strLoadedRoad = row.at(COL_ROAD);
    m_strLoadedRoadCode = row.at(COL_ROAD_CODE);
}

void CPropPageProjectAddress::ClearFieldControls()
{
    for (int column : {0, 1, 2, 3, 5})
        SetLimitedText(Edit(column), QString(), LimitOfColumn(column));
    m_pRoad->SetCurSel(-1);
    // Forgetting the loaded pair keeps the code of the previous record from being attached to the
    // next one while the road is still blank.
    m_strLoadedRoad.clear();
    m_strLoadedRoadCode.clear();
}

CRecordCheckResult CPropPageProjectAddress::CheckRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows,
                                                        int nEditedRow) const
{
    // nEditedRow keeps the row being edited out of the comparison; otherwise saving it unchanged
    // would report it as its own duplicate.
    return CheckAddressRecord(fields, rows, nEditedRow);
}

// Writes the rows of m_table, not the fields, so a record still being edited is not part of the
// output. It also refreshes m_strLocation, which the information page reads right after this call.
std::string CPropPageProjectAddress::SaveToXml(CXmlDocument* pDoc, CXmlNode group)
{
    CAppDB& db = CAppDB::GetAppDB();
    auto lookup = [&db](const std::string& name) { return db.GetRoadCode(name); };
    // The old elements go first; otherwise a second save into the same document would list the
    // addresses twice.
    projectpage::RemoveChildren(group, "address");
    std::vector<CRecordRow> rows;
    for (int row = 0; row < m_table.GetRowCount(); ++row) {
        rows.push_back(TableRow(row));
        const CRecordRow& cells = rows.back();
        // The lookup by name runs just for a row without a code. A row that has one writes it back
        // even if its description is empty.
        const std::string code = RowCode(cells, COL_ROAD_CODE, COL_ROAD, lookup);
        const CXmlNode address = AddXMLLeafNode(pDoc, group, "address", "");
        AddXMLLeafNode(pDoc, address, "building_name", cells[0].c_str());
        AddXMLLeafNode(pDoc, address, "house_block_no", cells[1].c_str());
        AddXMLLeafNode(pDoc, address, "level_no", cells[2].c_str());
        AddXMLLeafNode(pDoc, address, "unit_no", cells[3].c_str());
        AddXMLLeafNode(pDoc, address, "road_code_desc", cells[COL_ROAD].c_str());
        AddXMLLeafNode(pDoc, address, "road_code", code.c_str());
        AddXMLLeafNode(pDoc, address, "postal_code", cells[5].c_str());
    }
    m_strLocation = QString::fromStdString(AddressLocationPart(rows));
    return std::string();
}

std::string CPropPageProjectAddress::LoadFromXml(CXmlDocument*, CXmlNode group)
{
    using projectpage::ChildText;
    CAppDB& db = CAppDB::GetAppDB();
    // Loading replaces the rows. A null group therefore leaves an empty table rather than the
    // addresses of the project loaded before.
    m_table.RemoveAll();
    if (group) {
        for (const CXmlNode address : group.ChildElements("address")) {
            const std::string code = ChildText(address, "road_code");
            const int row = m_table.AddRow();
            m_table.SetAt(row, 0, ChildText(address, "building_name"));
            m_table.SetAt(row, 1, ChildText(address, "house_block_no"));
            m_table.SetAt(row, 2, ChildText(address, "level_no"));
            m_table.SetAt(row, 3, ChildText(address, "unit_no"));
            // The name comes from the code, not from the stored "road_code_desc", so a road
            // renamed in the tables appears under its present name. An empty code gives an empty
            // name without a lookup.
            m_table.SetAt(row, COL_ROAD, code.empty() ? std::string() : db.GetRoadDescription(code));
            m_table.SetAt(row, 5, ChildText(address, "postal_code"));
            m_table.SetAt(row, COL_ROAD_CODE, code);
        }
    }
    // Before the window exists there are no controls to refresh, and the loaded rows simply wait
    // in m_table.
    if (IsWindowCreated()) {
        CheckFields(false, true);
        UpdateData(false);
    }
    return std::string();
}
