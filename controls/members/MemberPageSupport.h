#pragma once
// Pieces the three member pages share: placing controls in dialog units, the
// text exchange of a limited field, and the field checks the edits run when
// they are left.

#include "DialogBase.h"
#include "FilterEdit.h"
#include "MemberVariant.h"
#include "UikitModule.h"

#include <QLabel>
#include <QRect>
#include <QString>

#include <string>

class CDropListCombo;
class CListSearch;

namespace memberpage {

// A control of the page with its id, placed at a rectangle in dialog units.
template <class T>
T* Create(QWidget* page, const CDialogCore& core, int id, const QRect& du)
{
    auto* control = new T(page);
    SetDlgCtrlID(control, id);
    control->setGeometry(core.MapDialogRect(du));
    return control;
}

// A label of the template (no id, no tooltip).
QLabel* Label(QWidget* page, const CDialogCore& core, const QString& text, const QRect& du);

// The dialog font of the member templates.
void SetTemplateFont(QWidget* page);

// The text of a limited edit. Loading never cuts a longer text (the limit
// stops only typing, so a stored text is shown and checked as it is); saving
// refuses a longer text with the framework's message when bCheckOnSave is set.
void DDX_LimitedText(CDataExchange* pDX, int nID, QString& value, int nLimit, bool bCheckOnSave);

// The characters of a field against its set ("Invalid Input"); every text passes
// ValidateText.
class CCharsValidator : public CFieldValidator {
public:
    std::string ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                              const std::string& text) override;
    std::string ValidateText(std::string& text) override;
};

// The postal code: the registration program's checks the characters and asks
// for six digits; the contacts control's only asks for six characters.
class CPostalValidator : public CCharsValidator {
public:
    explicit CPostalValidator(EMemberVariant variant) : m_variant(variant) {}
    std::string ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                              const std::string& text) override;
    std::string ValidateText(std::string& text) override;

private:
    EMemberVariant m_variant;
};

// An e-mail field: an '@' followed somewhere by a '.'; the registration
// program's also checks the characters.
class CEmailValidator : public CCharsValidator {
public:
    explicit CEmailValidator(EMemberVariant variant) : m_variant(variant) {}
    std::string ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                              const std::string& text) override;
    std::string ValidateText(std::string& text) override;

private:
    EMemberVariant m_variant;
};

// ---- the road lists (the rows of the road query: code, name)

// The road code of entry nIndex; "" for no entry.
std::string RoadCodeAt(const CListSearch* pRoads, int nIndex);
// The code a road chosen from the list saves: the entry's own code, never a
// lookup of its name (two roads may differ only in case), while the road is
// active; a road no longer active saves none, as a name the table lacks.
std::string ChosenRoadCode(const CListSearch* pRoads, int nIndex);
// Selects a stored road by its whole name (exact case first), and among
// entries of that very name the one with the code; no selection for an empty
// name or one the list lacks. The index selected, or -1.
int SelectRoad(CDropListCombo& combo, const std::string& name, const std::string& code);

}  // namespace memberpage
