/*
 * Land lots are held as rows of m_table, and this page gives CProjectRecordPage what is particular
 * to them: the columns, the entry fields and the check of a record. LoadFromXml fills the table
 * from the "lotmkts" elements, WriteFields and ReadFields carry one row into and out of the
 * fields, and SaveToXml writes the table back and composes the location part. A row keeps its
 * Mukim/TS code beside the description, so a code survives editing as long as the description
 * shown stays the same.
 */
#include "PropPageProjectMukimTS.h"

#include "AppDB.h"
#include "FilterEdit.h"
#include "ProjectPageSupport.h"
#include "StringUtil.h"
#include "XmlDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>

using memberpage::Create;
using memberpage::Label;

namespace {

// Column 0 is the Mukim/TS description and column 3 the partial flag, both used below as plain
// numbers. Columns, ReadFields, WriteFields and the XML methods all rely on this order.
enum { COL_PLOT = 1, COL_LOT = 2, COL_CODE = MUKIM_TS_CODE_COLUMN };

const CProjectFieldRule& RuleOf(int nColumn)
{
    return RuleOfColumn(MukimTSColumnRules(), nColumn);
}

}  // namespace

// The base constructor runs before m_table is constructed, so nothing may read the table until
// this body is reached.
CPropPageProjectMukimTS::CPropPageProjectMukimTS(CToolTipProvider* pProvider)
    : CProjectRecordPage(pProvider, 131, m_table, IDC_LIST)
{
    setWindowTitle(QStringLiteral("Mukim/TS Plot/Lot No."));
    memberpage::SetTemplateFont(this);

    // Created before the fields because Qt stacks later siblings on top; created last, the box
    // would lie over them.
    auto* group = new QGroupBox(this);
    group->setGeometry(MapDialogRect(7, 3, 358, 46));
    Label(this, *this, QStringLiteral("Mukim/TS *"), QRect(14, 16, 44, 8));
    m_pMukimTS = Create<QComboBox>(this, *this, IDC_MUKIM_TS, QRect(60, 14, 130, 12));
    m_pMukimTS->setMaxVisibleItems(12);
    Label(this, *this, QStringLiteral("Lot Number *"), QRect(204, 16, 50, 8));
    m_pLot = Create<CFilterEdit>(this, *this, IDC_LOT, QRect(256, 14, 60, 12));
    Label(this, *this, QStringLiteral("Plot Number    (if any)"), QRect(14, 32, 80, 8));
    m_pPlot = Create<CFilterEdit>(this, *this, IDC_PLOT, QRect(96, 30, 60, 12));
    m_pPartial = Create<QCheckBox>(this, *this, IDC_PARTIAL, QRect(204, 31, 62, 10));
    m_pPartial->setText(QStringLiteral("Partial Lot"));
    // The text stands left of the box.
    m_pPartial->setLayoutDirection(Qt::RightToLeft);

    CreateRecordControls(QRect(7, 72, 358, 72), 54);
    resize(MapDialogRect(0, 0, 372, 150).size());
}

CPropPageProjectMukimTS::~CPropPageProjectMukimTS() = default;

// The headings stand in the order of the cells in a row. Width 0 keeps the code column out of
// sight while its text still travels with the row.
std::vector<CProjectRecordPage::CColumn> CPropPageProjectMukimTS::Columns() const
{
    return {{"MK/TS", 120}, {"Plot No", 70}, {"Lot No", 70}, {"Partial", 50}, {"MK/TS Code", 0}};
}

void CPropPageProjectMukimTS::InitFields()
{
    const struct {
        CFilterEdit* edit;
        int nColumn;
    } edits[] = {{m_pLot, COL_LOT}, {m_pPlot, COL_PLOT}};
    // Limit and allowed characters come from the same column rules that WriteFields uses, so a
    // loaded text and a typed one meet the same limit.
    for (const auto& [edit, column] : edits) {
        const CProjectFieldRule& rule = RuleOf(column);
        edit->setMaxLength(rule.nLimit);
        edit->SetAllowedChars(rule.allowed);
        edit->SetFieldValidator(&m_validator);
        edit->SetUpperCase(true);
    }
    CAppDB::GetAppDB().LoadMukimTS(m_pMukimTS);
    // A filled combo box may already have its first entry selected, and FieldsHoldInput would take
    // that for input.
    m_pMukimTS->setCurrentIndex(-1);
}

CRecordRow CPropPageProjectMukimTS::ReadFields() const
{
    // A row whose description is empty keeps its code too: with nothing chosen, "" equals the
    // loaded "" and the loaded code is returned. After ClearFieldControls both are empty, so the
    // code is empty as well.
    const std::string mukim = m_pMukimTS->currentText().toStdString();
    // The loaded row's code while its Mukim/TS is shown, else the code of the
    // entry chosen (none when nothing is).
    const std::string code = mukim == m_strLoadedMukimTS ? m_strLoadedCode
                                                          : m_pMukimTS->currentData().toString().toStdString();
    return {mukim, m_pPlot->text().toStdString(), m_pLot->text().toStdString(), m_pPartial->isChecked() ? "Y" : "N",
            code};
}

bool CPropPageProjectMukimTS::FieldsHoldInput() const
{
    return m_pMukimTS->currentIndex() >= 0 || !m_pPlot->text().isEmpty() || !m_pLot->text().isEmpty() ||
           m_pPartial->isChecked();
}

void CPropPageProjectMukimTS::WriteFields(const CRecordRow& row)
{
    // The stored description itself, not the first that merely begins with it
    // ("MUKIM 1" must not come back as "MUKIM 10"), and of two that differ
    // only in case the row's own.
    projectpage::SelectCodeItem(m_pMukimTS, QString::fromStdString(row.at(0)), QString::fromStdString(row.at(COL_CODE)));
    // Taken from the row, not from the combo box: should the box show another text, ReadFields
    // sees the difference and uses the code of the entry shown.
    m_strLoadedMukimTS = row.at(0);
    m_strLoadedCode = row.at(COL_CODE);
    SetLimitedText(m_pPlot, QString::fromStdString(row.at(COL_PLOT)), RuleOf(COL_PLOT).nLimit);
    SetLimitedText(m_pLot, QString::fromStdString(row.at(COL_LOT)), RuleOf(COL_LOT).nLimit);
    // Only "Y" or "y" ticks the box. An empty flag leaves it clear, and ReadFields then returns
    // "N" for it.
    m_pPartial->setChecked(EqualsNoCase(row.at(3), "Y"));
}

void CPropPageProjectMukimTS::ClearFieldControls()
{
    m_pMukimTS->setCurrentIndex(-1);
    // Forgotten together with the selection; otherwise choosing the same description for a new
    // record would bring back the former row's code.
    m_strLoadedMukimTS.clear();
    m_strLoadedCode.clear();
    SetLimitedText(m_pPlot, QString(), RuleOf(COL_PLOT).nLimit);
    SetLimitedText(m_pLot, QString(), RuleOf(COL_LOT).nLimit);
    m_pPartial->setChecked(false);
}

CRecordCheckResult CPropPageProjectMukimTS::CheckRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows,
                                                        int nEditedRow) const
{
    return CheckMukimTSRecord(fields, rows, nEditedRow);
}

// Works from m_table alone, so input still standing in the entry fields is not written.
std::string CPropPageProjectMukimTS::SaveToXml(CXmlDocument* pDoc, CXmlNode group)
{
    CAppDB& db = CAppDB::GetAppDB();
    auto lookup = [&db](const std::string& description) { return db.GetMukimTSCode(description); };
    // A group saved into before gets its rows once.
    projectpage::RemoveChildren(group, "lotmkts");
    std::vector<CRecordRow> rows;
    for (int row = 0; row < m_table.GetRowCount(); ++row) {
        rows.push_back(TableRow(row));
        // This reference is good only until the next push_back, which may move the rows. Codes
        // filled in through it reach the XML and the location part but not m_table.
        CRecordRow& cells = rows.back();
        cells[COL_CODE] = RowCode(cells, COL_CODE, 0, lookup);
        const CXmlNode lot = AddXMLLeafNode(pDoc, group, "lotmkts", "");
        AddXMLLeafNode(pDoc, lot, "mk_ts_code_desc", cells[0].c_str());
        AddXMLLeafNode(pDoc, lot, "mk_ts_code", cells[COL_CODE].c_str());
        AddXMLLeafNode(pDoc, lot, "plot_no", cells[1].c_str());
        AddXMLLeafNode(pDoc, lot, "lot_no", cells[2].c_str());
        AddXMLLeafNode(pDoc, lot, "part_lot_flag", cells[3].c_str());
    }
    // Composed after the loop because it needs the complete rows with their codes. An empty table
    // replaces the part of an earlier save too.
    m_strLocation = QString::fromStdString(MukimTSLocationPart(rows, lookup));
    return std::string();
}

std::string CPropPageProjectMukimTS::LoadFromXml(CXmlDocument*, CXmlNode group)
{
    using projectpage::ChildText;
    CAppDB& db = CAppDB::GetAppDB();
    // Emptied before the group is tested, so a profile without the group leaves no lots of the
    // previous one behind.
    m_table.RemoveAll();
    if (group) {
        for (const CXmlNode lot : group.ChildElements("lotmkts")) {
            const std::string code = ChildText(lot, "mk_ts_code");
            const int row = m_table.AddRow();
            // The description the table gives today; the code as it came.
            m_table.SetAt(row, 0, code.empty() ? std::string() : db.GetMukimTSDescription(code));
            m_table.SetAt(row, 1, ChildText(lot, "plot_no"));
            m_table.SetAt(row, 2, ChildText(lot, "lot_no"));
            m_table.SetAt(row, 3, ChildText(lot, "part_lot_flag"));
            m_table.SetAt(row, COL_CODE, code);
        }
    }
    // A page already shown shows what was loaded.
    if (IsWindowCreated()) {
        // Empties the entry fields first, as they may still hold a row of the profile shown
        // before.
        CheckFields(false, true);
        UpdateData(false);
    }
    return std::string();
}
