#pragma once
// CPropPageProjectMukimTS: the land lots page of the project information page's
// nested sheet (template 131): Mukim/TS, plot and lot numbers, partial flag.

#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

class CPropPageProjectMukimTS : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    explicit CPropPageProjectMukimTS(CToolTipProvider* pProvider);
    ~CPropPageProjectMukimTS() override;

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode group) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode group) override;

    // With bCheck: true when the entry fields hold no unsaved change. With
    // bClear: the fields are emptied.
    bool CheckFields(bool bCheck, bool bClear);

    int GetRowCount() const { return m_table.GetRowCount(); }
    const QString& GetLocationPart() const { return m_strLocation; }

    // Mukim/TS description, plot number, lot number, partial flag.
    CRecordTable m_table{4};

protected:
    QString m_strLocation;
};
