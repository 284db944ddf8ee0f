#pragma once
// CPropPageProjectMukimTS: the land lots page of the project information page's
// nested sheet (template 131): Mukim/TS, plot and lot numbers, partial flag.

#include "MemberPageSupport.h"
#include "ProjectRecordPage.h"
#include "RecordTable.h"

#include <QString>

class CFilterEdit;
class QCheckBox;
class QComboBox;

class CPropPageProjectMukimTS : public CProjectRecordPage {
    Q_OBJECT
public:
    enum { IDC_PLOT = 1013, IDC_LOT = 1015, IDC_PARTIAL = 1016, IDC_MUKIM_TS = 1018, IDC_LIST = 1020 };

    explicit CPropPageProjectMukimTS(CToolTipProvider* pProvider);
    ~CPropPageProjectMukimTS() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode group) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode group) override;

    // With bCheck: true when the entry fields hold no unsaved change. With
    // bClear: the fields are emptied (CProjectRecordPage::CheckFields).
    using CProjectRecordPage::CheckFields;

    int GetRowCount() const { return m_table.GetRowCount(); }
    const QString& GetLocationPart() const { return m_strLocation; }

    // Mukim/TS description, plot number, lot number, partial flag, and the
    // Mukim/TS code (MUKIM_TS_CODE_COLUMN, never shown).
    CRecordTable m_table{5};

protected:
    void InitFields() override;
    std::vector<CColumn> Columns() const override;
    CRecordRow ReadFields() const override;
    bool FieldsHoldInput() const override;
    void WriteFields(const CRecordRow& row) override;
    void ClearFieldControls() override;
    CRecordCheckResult CheckRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows,
                                   int nEditedRow) const override;

    QString m_strLocation;

private:
    // The Mukim/TS of the row loaded into the fields: its description and its
    // code, which the fields keep while they show that description.
    std::string m_strLoadedMukimTS;
    std::string m_strLoadedCode;
    memberpage::CCharsValidator m_validator;
    QComboBox* m_pMukimTS = nullptr;
    CFilterEdit* m_pLot = nullptr;
    CFilterEdit* m_pPlot = nullptr;
    QCheckBox* m_pPartial = nullptr;
};
