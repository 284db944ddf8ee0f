#pragma once
// CPropPageProjectAddress: the project address page of the nested sheet
// (template 132).

#include "ListSearch.h"
#include "MemberPageSupport.h"
#include "ProjectRecordPage.h"
#include "RecordTable.h"

#include <QString>

class CDropListCombo;
class CFilterEdit;

class CPropPageProjectAddress : public CProjectRecordPage {
    Q_OBJECT
public:
    enum {
        IDC_BUILDING = 1014, IDC_LEVEL = 1017, IDC_UNIT = 1022, IDC_POSTAL = 1023, IDC_ROAD = 1024,
        IDC_BLOCK = 1052, IDC_LIST = 1058
    };

    explicit CPropPageProjectAddress(CToolTipProvider* pProvider);
    ~CPropPageProjectAddress() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode group) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode group) override;

    // As the land lots page's.
    using CProjectRecordPage::CheckFields;

    int GetRowCount() const { return m_table.GetRowCount(); }
    const QString& GetLocationPart() const { return m_strLocation; }

    // The road list of the road combo (not owned), set before the page is
    // first shown; without one the page takes the program's road rows.
    void SetRoadSource(CListSearch* pRoads) { m_pRoadSource = pRoads; }

    // Building, block, level, unit, road name, postal code, and the road's
    // code (ADDRESS_ROAD_CODE_COLUMN, never shown).
    CRecordTable m_table{7};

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
    CFilterEdit* Edit(int nColumn) const;

    CListSearch* m_pRoadSource = nullptr;
    // The road of the row loaded into the fields: its name and its code, which
    // the fields keep while they show that name.
    std::string m_strLoadedRoad;
    std::string m_strLoadedRoadCode;
    memberpage::CCharsValidator m_validator;
    memberpage::CPostalValidator m_postalValidator{EMemberVariant::Registration};
    CFilterEdit* m_pBuilding = nullptr;
    CFilterEdit* m_pBlock = nullptr;
    CFilterEdit* m_pLevel = nullptr;
    CFilterEdit* m_pUnit = nullptr;
    CDropListCombo* m_pRoad = nullptr;
    CFilterEdit* m_pPostal = nullptr;
};
