#pragma once
// "Assign Checklist Item" (dialog 274): the folder's checklist as a grid, one
// row per item, where the user gives the folder's files to the items: from a
// drop-down (one file) or through "Assign Files" (several). Every rule lives
// in CChecklistAssignModel; the dialog shows it and forwards the user's acts.

#include <QDialog>
#include <QIcon>
#include <memory>

class CChecklistAssignModel;
class CChecklistGrid;
class CColorStatic;
class CProjectFolder;
class QComboBox;
class QLabel;

class CAssignChecklistItemDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAssignChecklistItemDlg(QWidget* pParent = nullptr);
    ~CAssignChecklistItemDlg() override;

    // Set by the caller before OnInitDialog.
    CProjectFolder* m_pFolder = nullptr;
    bool m_bStrict = false;

    // Starts the rules and fills the dialog; false when it must end as
    // cancelled before it is shown (the rules have said why).
    bool OnInitDialog();

    CChecklistAssignModel& Model() { return *m_pModel; }
    CChecklistGrid* Grid() const { return m_pGrid; }
    QComboBox* ChecklistCombo() const { return m_pChecklist; }

    // The pictures of the first column (our own image list): 0 blank, 1 the red tick.
    QIcon TickImage(int nImage) const;

public slots:
    void OnReset();
    void OnCloseupChecklist(int nIndex);
    void OnOK();
    // "Assign Files" for the row of an item that takes several files.
    void OnAssignFiles(int nRow);

private:
    void FillGrid();
    void RefreshComboRow(int nRow);
    void RefreshButtonRow(int nRow);
    void RefreshTick(int nRow);
    int LinesHeight(int nLines) const;
    void MakeTickImages();

    // Kept out of this header: moc cannot read the core headers it needs.
    std::unique_ptr<CChecklistAssignModel> m_pModel;
    CChecklistAssignModel& m_model;
    QLabel* m_pFolderText;
    QComboBox* m_pChecklist;
    CChecklistGrid* m_pGrid;
    CColorStatic* m_pWarning;
    QIcon m_ticks[2];
};
