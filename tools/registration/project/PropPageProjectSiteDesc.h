#pragma once
// CPropPageProjectSiteDesc: the site description page of the nested sheet
// (template 133): the site description and up to four road names.

#include "ListSearch.h"
#include "MemberPageSupport.h"
#include "RecordTable.h"
#include "ToolTipPropertySheet.h"

#include <QString>

class CDropListCombo;
class CFilterTextEdit;
class CHoverIconButton;
class CListCtrl;

class CPropPageProjectSiteDesc : public CToolTipPropertyPage, public CXmlExchange {
    Q_OBJECT
public:
    enum { IDC_REMOVE = 1011, IDC_ROAD = 1024, IDC_ADD = 1026, IDC_SITE_DESC = 1030, IDC_LIST = 1059 };
    // The longest site description.
    static constexpr int kSiteDescLimit = 255;

    explicit CPropPageProjectSiteDesc(CToolTipProvider* pProvider);
    ~CPropPageProjectSiteDesc() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    // Into and from the profile element itself.
    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode profile) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode profile) override;

    // The add (>>) and remove (<<) buttons.
    void OnAdd();
    void OnRemove();

    int GetRoadCount() const { return m_roads.GetRowCount(); }
    const QString& GetLocationPart() const { return m_strLocation; }

    // As the address page's.
    void SetRoadSource(CListSearch* pRoads) { m_pRoadSource = pRoads; }

    QString m_strSiteDesc;
    // One road per row: its name and its code (SITE_ROAD_CODE_COLUMN, never
    // shown).
    CRecordTable m_roads{2};

protected:
    QString m_strLocation;

private:
    std::vector<std::string> RoadNames() const;

    CListSearch* m_pRoadSource = nullptr;
    memberpage::CCharsValidator m_validator;
    CDropListCombo* m_pRoad = nullptr;
    CHoverIconButton* m_pAdd = nullptr;
    CHoverIconButton* m_pRemove = nullptr;
    CListCtrl* m_pList = nullptr;
    CFilterTextEdit* m_pSiteDesc = nullptr;
    bool m_bExchange = false;
};
