#pragma once
// CPropPageProjectSiteDesc: the site description page of the nested sheet
// (template 133): the site description and up to four road names.

#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

class CPropPageProjectSiteDesc : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    explicit CPropPageProjectSiteDesc(CToolTipProvider* pProvider);
    ~CPropPageProjectSiteDesc() override;

    // Into and from the profile element itself.
    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode profile) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode profile) override;

    int GetRoadCount() const { return m_roads.GetRowCount(); }
    const QString& GetLocationPart() const { return m_strLocation; }

    QString m_strSiteDesc;
    // One road name per row.
    CRecordTable m_roads{1};

protected:
    QString m_strLocation;
};
