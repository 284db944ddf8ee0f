#pragma once
// "Assign Files" (dialog 278): the files an item of a checklist may take, in
// a list with check boxes; the checked ones are the item's after OK. Rows keep
// node ids; the caller's lists hold the nodes.

#include <QCheckBox>
#include <QDialog>
#include <vector>

class CNode;
class CProjectDoc;
class QListWidget;
class QListWidgetItem;

// The "Select All" box: a click on a checked or indeterminate box clears it,
// on a clear box checks it; the indeterminate state is only set by the rows.
class CSelectAllBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

class CAssignFilesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAssignFilesDlg(QWidget* pParent = nullptr);

    // Filled by the caller before OnInitDialog; after OK the checked rows are
    // the assigned files and the others the available ones, in row order.
    std::vector<CProjectDoc*> m_assigned;
    std::vector<CProjectDoc*> m_available;
    // Row texts begin below this node.
    const CNode* m_pAncestor = nullptr;

    // The rows: the assigned files checked, then the available ones.
    void OnInitDialog();

    QListWidget* List() const { return m_pList; }
    QCheckBox* SelectAll() const { return m_pSelectAll; }

private slots:
    void OnItemChanged(QListWidgetItem* pItem);
    void OnSelectAll();
    void OnOK();

private:
    void AddRow(CProjectDoc* pFile, bool bChecked);

    QListWidget* m_pList;
    CSelectAllBox* m_pSelectAll;
    bool m_bFilling = false;
};
