#pragma once
// CPropPageProjectAddress: the project address page of the nested sheet
// (template 132).

#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

class CPropPageProjectAddress : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    explicit CPropPageProjectAddress(CToolTipProvider* pProvider);
    ~CPropPageProjectAddress() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode group) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode group) override;

    // As the land lots page's.
    bool CheckFields(bool bCheck, bool bClear);

    int GetRowCount() const { return m_table.GetRowCount(); }
    const QString& GetLocationPart() const { return m_strLocation; }

    // Building, block, level, unit, road name, postal code.
    CRecordTable m_table{6};

protected:
    QString m_strLocation;
};
