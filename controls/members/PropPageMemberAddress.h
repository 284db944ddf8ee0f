#pragma once
// CPropPageMemberAddress: the second page of the member sheet: the member's
// mailing address, either formatted (building, house or block, level, unit,
// road from the road list, postal code) or as four free lines. The Formatted
// box chooses the form; the group of the other form is disabled, its contents
// kept.
//
// The registration program gives the page its road list (SetRoadSource); the
// contacts control's page reads the road rows itself when it first needs them.

#include "ListSearch.h"
#include "MemberPageSupport.h"
#include "MemberVariant.h"
#include "ToolTipPropertySheet.h"

#include <QString>

#include <memory>

class CDropListCombo;
class CFilterEdit;
class CGroupFrame;
class QCheckBox;

class CPropPageMemberAddress : public CToolTipPropertyPage {
    Q_OBJECT
public:
    CPropPageMemberAddress(EMemberVariant variant, CToolTipProvider* pProvider);
    ~CPropPageMemberAddress() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    void ClearFields();
    // The road list of the registration program (not owned; set before the
    // page is first shown).
    void SetRoadSource(CListSearch* pRoads) { m_pRoadSource = pRoads; }
    CListSearch* GetRoadSource() const { return m_pRoadSource; }

    EMemberVariant GetVariant() const { return m_variant; }
    const CMemberAddressIds& Ids() const { return MemberAddressIds(m_variant); }

    QString m_strRoad;
    // The road's code. The host gives it with the road (as loaded); it stays
    // while the page shows that road's name, else it becomes the code of the
    // road chosen (memberpage::ChosenRoadCode). A road the table lacks has no
    // name and keeps its code until another road is chosen.
    QString m_strRoadCode;
    QString m_strBuilding;
    QString m_strBlock;
    QString m_strLevel;
    QString m_strPostal;
    QString m_strLines[4];
    QString m_strUnit;
    int m_bFormatted = 1;

private:
    void OnFormatted();
    void EnableGroups();
    void EnsureOwnRoads();

    EMemberVariant m_variant;
    CListSearch* m_pRoadSource = nullptr;
    // The contacts control's own road rows.
    std::unique_ptr<CQueryArray> m_pRoadRows;
    std::unique_ptr<CVariantRowSet> m_pRoadSet;
    bool m_bRoadsTried = false;

    memberpage::CCharsValidator m_plainValidator;
    memberpage::CPostalValidator m_postalValidator;

    QCheckBox* m_pFormatted = nullptr;
    CGroupFrame* m_pGroupFormatted = nullptr;
    CGroupFrame* m_pGroupUnformatted = nullptr;
    CFilterEdit* m_pBuilding = nullptr;
    CFilterEdit* m_pBlock = nullptr;
    CFilterEdit* m_pLevel = nullptr;
    CFilterEdit* m_pUnit = nullptr;
    CDropListCombo* m_pRoad = nullptr;
    CFilterEdit* m_pPostal = nullptr;
    CFilterEdit* m_pLines[4] = {};
};
