/*
 * Builds and fills the controls of the member pages and validates what is typed into them. The
 * validators answer with an empty string for a text that passes and a message otherwise, and two
 * of them relax their rules for the contacts variant. The road functions work on list indexes:
 * ChosenRoadCode turns a chosen entry into the code to save, and SelectRoad finds the entry again
 * from the stored name and code.
 */
#include "MemberPageSupport.h"

#include "AppDB.h"
#include "DropListCombo.h"
#include "InputValidator.h"
#include "ListSearch.h"

#include <QLineEdit>

namespace memberpage {

// The page becomes the label's Qt parent and deletes it along with itself.
QLabel* Label(QWidget* page, const CDialogCore& core, const QString& text, const QRect& du)
{
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("-1"));
    label->setGeometry(core.MapDialogRect(du));
    return label;
}

void SetTemplateFont(QWidget* page)
{
    page->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

void DDX_LimitedText(CDataExchange* pDX, int nID, QString& value, int nLimit, bool bCheckOnSave)
{
    // A control that is not a line edit is passed over, leaving value unchanged.
    auto* edit = qobject_cast<QLineEdit*>(pDX->PrepareCtrl(nID));
    if (edit == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        // The value is taken over before the length test, so it holds the typed text even when the
        // test fails.
        value = edit->text();
        if (bCheckOnSave)
            DDV_MaxChars(pDX, value, nLimit);
        return;
    }
    // A line edit cuts its text at its maximum length; a longer stored text is
    // shown whole and reported when the member is stored.
    edit->setMaxLength(std::max<int>(nLimit, static_cast<int>(value.size())));
    // Setting an equal text again would move the cursor and drop the undo history for nothing.
    if (edit->text() != value)
        edit->setText(value);
}

std::string CCharsValidator::ValidateChars(int, const std::string& allowed, int, const std::string& text)
{
    return CInputValidator::IsInCharSet(text, allowed) ? std::string() : std::string("Invalid Input");
}

std::string CCharsValidator::ValidateText(std::string&)
{
    return std::string();
}

// For contacts, letters are let through while typing; CheckContacts refuses them when a formatted
// address is stored.
std::string CPostalValidator::ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                                            const std::string& text)
{
    if (m_variant == EMemberVariant::Contacts)
        return std::string();
    return CCharsValidator::ValidateChars(nID, allowed, nAdvanceLength, text);
}

std::string CPostalValidator::ValidateText(std::string& text)
{
    // For contacts "12a456" passes, for registration it does not. An empty text fails for both,
    // unlike in CheckFieldRules.
    const bool ok = m_variant == EMemberVariant::Contacts
                        ? text.size() == 6
                        : text.size() == 6 && CInputValidator::IsInCharSet(text, MemberChars::Digits);
    return ok ? std::string() : MemberString(m_variant, 135);
}

std::string CEmailValidator::ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                                           const std::string& text)
{
    if (m_variant == EMemberVariant::Contacts)
        return std::string();
    return CCharsValidator::ValidateChars(nID, allowed, nAdvanceLength, text);
}

// The form is tested for both variants; they differ just in ValidateChars.
std::string CEmailValidator::ValidateText(std::string& text)
{
    return CInputValidator::IsEmail(text) ? std::string() : MemberString(m_variant, 125);
}

std::string RoadCodeAt(const CListSearch* pRoads, int nIndex)
{
    // A null list or another kind of list gives a null pointer here and ends in an empty code.
    const auto* rows = dynamic_cast<const CVariantRowSet*>(pRoads);
    const CQueryArray* array = rows != nullptr ? rows->GetArray() : nullptr;
    std::string code;
    // The cell is read last, after the bounds have been tested. An index of -1, meaning no
    // selection, gives an empty code.
    if (array == nullptr || nIndex < 0 || nIndex >= array->GetRowCount() || array->GetColumnCount() < 1 ||
        !QueryValueToText(array->GetCell(0, nIndex), code))
        return std::string();
    return code;
}

std::string ChosenRoadCode(const CListSearch* pRoads, int nIndex)
{
    const std::string code = RoadCodeAt(pRoads, nIndex);
    if (code.empty() || CAppDB::GetAppDB().GetRoadDescription(code).empty())
        return std::string();
    return code;
}

// Falls back to the first entry of that name when the code is empty or not among its namesakes.
int SelectRoad(CDropListCombo& combo, const std::string& name, const std::string& code)
{
    const CListSearch* roads = combo.GetListSource();
    int found = name.empty() || roads == nullptr ? -1 : roads->FindStringExactNoCase(0, name.c_str());
    if (found >= 0 && !code.empty()) {
        const std::string shown = roads->GetText(found);
        // Expects entries of the same name to stand together and stops at the first different one,
        // case included. If entries 4 to 6 share a name and the code belongs to 5, the selection
        // moves from 4 to 5.
        for (int i = found; i < roads->GetCount() && roads->GetText(i) == shown; ++i) {
            if (RoadCodeAt(roads, i) == code) {
                found = i;
                break;
            }
        }
    }
    // Also runs with -1, so a road that is not found clears the previous selection.
    combo.SetCurSel(found);
    return found;
}

}  // namespace memberpage
