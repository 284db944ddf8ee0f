#pragma once
// CProjectRecordPage: the record-list editing of the land lots and address
// pages. The user edits one record at a time in entry fields above a list of
// the records; Reset, Delete, Update and Save as New move the fields into the
// list and back, and a click on a row loads it into the fields. The edited row
// is the list's current row.
//
// The record table is the page's state before its window exists; afterwards
// the list is the working copy, and the table follows it after every change,
// so that the row count is right at any time.

#include "ProjectRules.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

#include <vector>

class CHoverIconButton;
class CSortListCtrl;
class QTreeWidgetItem;

class CProjectRecordPage : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    // Control ids shared by both pages.
    enum { IDC_RESET = 1010, IDC_DELETE = 1011, IDC_UPDATE = 1012, IDC_SAVE_AS_NEW = 1067 };

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    // With bCheck: false when the entry fields hold input that is not stored
    // (compared with the edited row, or any input without one). With bClear:
    // asks before discarding such input (No keeps it and gives false), then
    // empties the fields. True before the page has its window.
    bool CheckFields(bool bCheck, bool bClear);

    // The buttons and the click on a row.
    void OnReset();
    void OnDelete();
    void OnUpdate();
    void OnSaveAsNew();
    void OnRowActivated(int nRow);

    // The row whose values are in the fields, -1 when none.
    int GetEditedRow() const;
    CSortListCtrl* GetList() const { return m_pList; }
    CHoverIconButton* GetUpdateButton() const { return m_pUpdate; }

protected:
    struct CColumn {
        const char* heading;
        int width;
    };
    CProjectRecordPage(CToolTipProvider* pProvider, int nIDTemplate, CRecordTable& table, int nListId);
    ~CProjectRecordPage() override;

    // Made by the page's constructor: the list and the four buttons with their
    // ids, placed in dialog units.
    void CreateRecordControls(const QRect& list, int buttonsTop);

    // The page's part of initialisation, between the columns and the clearing
    // of the fields: limits, allowed characters, combos.
    virtual void InitFields() = 0;
    virtual std::vector<CColumn> Columns() const = 0;
    // The fields' values in column order, as they would be stored.
    virtual CRecordRow ReadFields() const = 0;
    // True when the fields hold anything while no row is edited.
    virtual bool FieldsHoldInput() const = 0;
    // Loads a row into the fields / empties them.
    virtual void WriteFields(const CRecordRow& row) = 0;
    virtual void ClearFieldControls() = 0;
    // The checks of Update on the fields against the other rows.
    virtual CRecordCheckResult CheckRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows,
                                           int nEditedRow) const = 0;

    // Every row of the list (or of the table before the list exists).
    std::vector<CRecordRow> Rows() const;
    // One of them.
    CRecordRow Row(int nRow) const;
    // A row of the table.
    CRecordRow TableRow(int nRow) const;
    // Sets an edit's text; a longer stored text is shown whole (the limit rises
    // for it) so that it is checked, not cut, when it is stored again.
    static void SetLimitedText(QWidget* pEdit, const QString& text, int nLimit);

    CRecordTable& m_recordTable;
    int m_nListId;

private:
    void SetUpdateButton(const QString& caption, bool bEnabled);
    void SyncTable();
    void OnItemClicked(QTreeWidgetItem* item, int column);

    CSortListCtrl* m_pList = nullptr;
    CHoverIconButton* m_pReset = nullptr;
    CHoverIconButton* m_pDelete = nullptr;
    CHoverIconButton* m_pUpdate = nullptr;
    CHoverIconButton* m_pSaveAsNew = nullptr;
    bool m_bExchange = false;
};
