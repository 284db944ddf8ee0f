/*
 * Lets the user tick projects in a two-column grid and writes the ticks back into the caller's
 * list. The constructor adds one row per entry in list order, so a row number is also an index
 * into m_entries, and accept relies on that. The list is held by reference: it must outlive the
 * dialog and keep its order while the dialog is open.
 */
#include "AddExistingProjectDlg.h"

#include "DialogRunner.h"
#include "Dialogs.h"
#include "Prompter.h"
#include "sync/ProjectList.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem* ReadOnlyCell(const std::string& text)
{
    auto* pItem = new QTableWidgetItem(QString::fromStdString(text));
    // Replaces the default flags of an item, which would also allow editing, dragging and ticking.
    // The constructor adds ticking back for column 0.
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return pItem;
}

}  // namespace

CAddExistingProjectDlg::CAddExistingProjectDlg(std::vector<ProjectListEntry>& entries, QWidget* pParent)
    : QDialog(pParent), m_entries(entries)
{
    setObjectName("156");
    setWindowTitle(QStringLiteral("Add Existing Project"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Avaliable Projects"), this));

    m_pGrid = new QTableWidget(0, 2, this);
    m_pGrid->setObjectName("1307");
    m_pGrid->setHorizontalHeaderLabels({QStringLiteral("Project Reference No"), QStringLiteral("Type")});
    m_pGrid->verticalHeader()->hide();
    m_pGrid->horizontalHeader()->setStretchLastSection(true);
    m_pGrid->horizontalHeader()->setSectionsClickable(false);
    m_pGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row height follows the style's scroll bar thickness: 17 pixels give rows of 21.
    const int nRowHeight = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    for (const ProjectListEntry& entry : m_entries) {
        const int nRow = m_pGrid->rowCount();
        m_pGrid->insertRow(nRow);
        QTableWidgetItem* pCheck = ReadOnlyCell(entry.m_strProjectRef);
        pCheck->setFlags(pCheck->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so even an unticked one must
        // be set.
        pCheck->setCheckState(Qt::Unchecked);
        m_pGrid->setItem(nRow, 0, pCheck);
        m_pGrid->setItem(nRow, 1, ReadOnlyCell(entry.m_strProjectTypeDesc));
        m_pGrid->setRowHeight(nRow, nRowHeight);
    }
    m_pGrid->setMinimumSize(420, 200);
    pLayout->addWidget(m_pGrid);

    pLayout->addWidget(new QLabel(QStringLiteral("Select required projects and click OK to begin download"), this));

    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pOk = pButtons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    QPushButton* pCancel = pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    pCancel->setObjectName("2");
    // accept is virtual, so this connection still reaches the override below with its check for an
    // empty selection.
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    SizeColumns();
}

void CAddExistingProjectDlg::SizeColumns()
{
    // Column 0 half the grid's width; the last takes what is left.
    m_pGrid->setColumnWidth(0, m_pGrid->viewport()->width() / 2);
}

void CAddExistingProjectDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // The viewport has its real width only once the dialog is laid out, so the split made in the
    // constructor is worked out again here and on each resize.
    SizeColumns();
}

void CAddExistingProjectDlg::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    SizeColumns();
}

void CAddExistingProjectDlg::accept()
{
    std::vector<std::size_t> ticked;
    // The second bound keeps the index inside the list even if it holds fewer entries than the
    // grid has rows.
    for (int nRow = 0; nRow < m_pGrid->rowCount() && static_cast<std::size_t>(nRow) < m_entries.size(); ++nRow) {
        const QTableWidgetItem* pItem = m_pGrid->item(nRow, 0);
        if (pItem != nullptr && pItem->checkState() == Qt::Checked)
            ticked.push_back(static_cast<std::size_t>(nRow));
    }
    if (ticked.empty()) {
        ShowMessage(ADD_PROJECT_NONE_TICKED_TEXT, MB_OK);
        return;
    }
    // The entries are written only after at least one tick was found, so Cancel or a refused OK
    // leaves them as they came.
    for (std::size_t nAt : ticked)
        m_entries[nAt].m_nSelected = 1;
    QDialog::accept();
}

int CQtWorkspaceDialogs::RunAddExistingProjectDlg(std::vector<ProjectListEntry>& entries)
{
    CAddExistingProjectDlg dlg(entries);
    // Any result other than Accepted counts as a cancel, including closing the window from its
    // title bar.
    return RunDialog(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}
