/*
 * Shows two lists of files as one column of check boxes and, on OK, splits them again by their
 * check marks. The caller sets the public members, calls OnInitDialog to build the rows, and reads
 * the two vectors after the dialog is accepted; Cancel leaves them as they were. Changes to rows
 * reach OnItemChanged, which recounts them for the "Select All" box, while m_bFilling mutes that
 * handler during bulk changes, each of which ends with one recount.
 */
#include "AssignFilesDlg.h"

#include "ChecklistAssignModel.h"
#include "WaitDlg.h"
#include "workarea/ProjectDoc.h"

#include <QListWidget>
#include <QPushButton>

#include <unordered_map>

namespace {

// The dialog's template, in dialog units.
constexpr QRect kDialog(0, 0, 213, 169);
constexpr QRect kList(7, 7, 199, 126);
constexpr QRect kSelectAll(7, 139, 80, 10);
constexpr QRect kOK(102, 148, 50, 14);
constexpr QRect kCancel(156, 148, 50, 14);

QRect Units(const QWidget& dialog, const QRect& r)
{
    return DialogUnitsToPixels(dialog.font(), r.x(), r.y(), r.width(), r.height());
}

} // namespace

void CSelectAllBox::nextCheckState()
{
    // A tristate box would by default step through the indeterminate state on clicks, a state
    // OnSelectAll has no row setting for.
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

CAssignFilesDlg::CAssignFilesDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("278"));
    setWindowTitle(QStringLiteral("Assign Files"));

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("1051"));
    m_pList->setGeometry(Units(*this, kList));

    m_pSelectAll = new CSelectAllBox(QStringLiteral("Select All"), this);
    m_pSelectAll->setObjectName(QStringLiteral("1236"));
    m_pSelectAll->setTristate(true);
    m_pSelectAll->setGeometry(Units(*this, kSelectAll));

    auto* pOK = new QPushButton(QStringLiteral("OK"), this);
    pOK->setObjectName(QStringLiteral("1"));
    pOK->setDefault(true);
    pOK->setGeometry(Units(*this, kOK));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("2"));
    pCancel->setAutoDefault(false);
    pCancel->setGeometry(Units(*this, kCancel));
    setFixedSize(Units(*this, kDialog).size());

    connect(m_pList, &QListWidget::itemChanged, this, &CAssignFilesDlg::OnItemChanged);
    // clicked comes from the user's click and not from setCheckState, so OnItemChanged can update
    // the box without starting OnSelectAll.
    connect(m_pSelectAll, &QCheckBox::clicked, this, &CAssignFilesDlg::OnSelectAll);
    connect(pOK, &QPushButton::clicked, this, &CAssignFilesDlg::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CAssignFilesDlg::OnInitDialog()
{
    // AddRow changes items that are already in the list, so each row would otherwise start a
    // recount of the rows so far.
    m_bFilling = true;
    m_pList->clear();
    for (CProjectDoc* pFile : m_assigned)
        AddRow(pFile, true);
    for (CProjectDoc* pFile : m_available)
        AddRow(pFile, false);
    m_bFilling = false;
    OnItemChanged(nullptr);
}

void CAssignFilesDlg::AddRow(CProjectDoc* pFile, bool bChecked)
{
    // Passing the list to the constructor appends the item and makes the list its owner.
    auto* pItem = new QListWidgetItem(QString::fromStdString(pFile->GetNamePath(m_pAncestor)), m_pList);
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    pItem->setData(Qt::UserRole, pFile->m_nNodeId);
    pItem->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

void CAssignFilesDlg::OnItemChanged(QListWidgetItem*)
{
    if (m_bFilling)
        return;
    int nChecked = 0;
    for (int i = 0; i < m_pList->count(); ++i)
        if (m_pList->item(i)->checkState() == Qt::Checked)
            ++nChecked;
    // Indexed by SelectAllState, so the order must stay 0 unchecked, 1 checked, 2 indeterminate.
    // With 2 of 5 rows checked the result is 2, the partial state.
    static const Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    m_pSelectAll->setCheckState(kStates[CChecklistAssignModel::SelectAllState(nChecked, m_pList->count())]);
}

void CAssignFilesDlg::OnSelectAll()
{
    // nextCheckState has already run when clicked arrives, so this reads the new state, the one to
    // give to the rows.
    const Qt::CheckState state = m_pSelectAll->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    m_bFilling = true;
    for (int i = 0; i < m_pList->count(); ++i)
        m_pList->item(i)->setCheckState(state);
    m_bFilling = false;
    OnItemChanged(nullptr);
}

void CAssignFilesDlg::OnOK()
{
    // The rows hold only ids, so the way back to the nodes must be built before both vectors are
    // cleared. If an id occurs twice, emplace keeps the first file, the assigned one before the
    // available one.
    std::unordered_map<int, CProjectDoc*> byId;
    for (CProjectDoc* pFile : m_assigned)
        byId.emplace(pFile->m_nNodeId, pFile);
    for (CProjectDoc* pFile : m_available)
        byId.emplace(pFile->m_nNodeId, pFile);
    m_assigned.clear();
    m_available.clear();
    for (int i = 0; i < m_pList->count(); ++i) {
        const QListWidgetItem* pItem = m_pList->item(i);
        const auto it = byId.find(pItem->data(Qt::UserRole).toInt());
        if (it == byId.end())
            continue;
        (pItem->checkState() == Qt::Checked ? m_assigned : m_available).push_back(it->second);
    }
    accept();
}
