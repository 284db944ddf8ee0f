#pragma once
// Shared pieces of the control library's tests: the widget application, beep
// counting, the module's string table, road rows, and a dialog that holds one
// control of each kind.

#include "AppDB.h"
#include "FilterEdit.h"
#include "ListSearch.h"
#include "TestApplication.h"
#include "ToolTipDialog.h"

#include <QApplication>

#include <string>
#include <vector>

class CFilterEdit;
class CFilterTextEdit;
class CHoverIconButton;
class CGroupFrame;
class CDropListCombo;
class CSortListCtrl;
class CEditableListCtrl;
class QComboBox;
class QDateEdit;
class QCheckBox;
class QRadioButton;
class QLabel;
class QPushButton;

// The widget application, with the style's pictures for the module's icons.
void EnsureApplication();

// Counts the beeps of the module while it lives.
class CBeepCounter {
public:
    CBeepCounter();
    ~CBeepCounter();
    int Count() const { return m_nCount; }
    void Reset() { m_nCount = 0; }

private:
    int m_nCount = 0;
};

// Registers the program's string table with the texts the tests use.
void RegisterTestStrings();

// Road rows as the code-table query gives them: (code, name), ordered by name
// without regard to ASCII case.
CQueryArray MakeRoadRows(std::vector<std::string> names);
// n road names "ROAD 000001" ... in order.
CQueryArray MakeNumberedRoads(int n);

// The pages' two kinds of check: the characters against the field's set
// ("Invalid Input"), and a postal code of six digits.
class CPageValidator : public CFieldValidator {
public:
    std::string ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                              const std::string& text) override;
    std::string ValidateText(std::string& text) override;
};
class CPostalValidator : public CPageValidator {
public:
    std::string ValidateText(std::string& text) override;
};

// A tooltip dialog with one control of each kind of the library (and of Qt
// where the view-only walk treats a kind apart).
class CUikitTestDialog : public CToolTipDialog {
    Q_OBJECT
public:
    explicit CUikitTestDialog(CListSearch* pRoads, QWidget* parent = nullptr);
    bool OnInitDialog() override;

    QLabel* m_pLabel;
    CFilterEdit* m_pName;
    CFilterEdit* m_pPostal;
    CGroupFrame* m_pFrame;
    CFilterEdit* m_pLevel;
    CFilterEdit* m_pUnit;
    QCheckBox* m_pFormatted;
    CDropListCombo* m_pRoad;
    CDropListCombo* m_pRoadChild;
    CSortListCtrl* m_pRoadList;
    CFilterTextEdit* m_pSite;
    CSortListCtrl* m_pMembers;
    CEditableListCtrl* m_pRoles;
    QComboBox* m_pCountry;
    QDateEdit* m_pDate;
    QRadioButton* m_pNric;
    CHoverIconButton* m_pToggle;
    CHoverIconButton* m_pAdd;
    CHoverIconButton* m_pUpdate;
    CHoverIconButton* m_pDelete;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;

    CPageValidator m_pageValidator;
    CPostalValidator m_postalValidator;

private:
    CListSearch* m_pRoads;
};
