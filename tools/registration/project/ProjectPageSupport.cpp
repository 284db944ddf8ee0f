/*
 * Moves values between the XML elements of a profile, the member strings of the pages and their Qt
 * controls. The element functions work on the children of a given parent and differ in whether a
 * missing child is created. Each DDX function runs in two directions, chosen by
 * m_bSaveAndValidate: saving reads the control into the value, loading sets the control from it.
 * An id that belongs to another type of widget leaves both sides untouched.
 */
#include "ProjectPageSupport.h"

#include "FilterEdit.h"
#include "XmlDoc.h"

#include <QComboBox>
#include <QtGlobal>
#include <QDateTime>
#include <QDateTimeEdit>

#include <algorithm>

// Outside any namespace, as the resource's registration asks.
static void InitProjectIconResource()
{
    Q_INIT_RESOURCE(ProjectIcons);
}

namespace projectpage {

void EnsureProjectIcons()
{
    // A local static is initialised once, even with several threads, so later calls cost nothing;
    // the comma expression only turns the void call into a value.
    static const bool registered = (InitProjectIconResource(), true);
    (void)registered;
}

namespace {

bool IsBlankText(CXmlNode node)
{
    if (node.GetType() != XmlNodeType::Text)
        return false;
    const std::string text = node.GetText();
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string ReadChild(CXmlDocument* pDoc, CXmlNode parent, const char* name)
{
    return GetNodeText(GetNode(pDoc, parent, name, 1, ""));
}

std::string ChildText(CXmlNode parent, const char* name)
{
    return parent ? parent.FirstChildElement(name).GetText() : std::string();
}

CXmlNode WriteChild(CXmlDocument* pDoc, CXmlNode parent, const char* name, const std::string& text)
{
    const CXmlNode node = GetNode(pDoc, parent, name, 1, text.c_str());
    SetNodeText(node, text.c_str());
    return node;
}

void RemoveChildren(CXmlNode parent, const char* name)
{
    if (!parent)
        return;
    for (CXmlNode element : parent.ChildElements(name)) {
        // The neighbour is fetched while the element is still in the tree. It goes only when it is
        // blank text, the line break and indent before the element; otherwise repeated saves would
        // pile up empty lines.
        CXmlNode before = element.PreviousSibling();
        if (before && IsBlankText(before))
            before.Delete();
        element.Delete();
    }
}

int FindComboText(const QComboBox* pCombo, const QString& value)
{
    if (pCombo == nullptr || value.isEmpty())
        return -1;
    // With items "LOT A" and "Lot A", the value "Lot A" finds the second here, while "lot a" fails
    // and falls through to the first, since MatchFixedString alone ignores case.
    const int exact = pCombo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : pCombo->findText(value, Qt::MatchFixedString);
}

void SelectComboText(QComboBox* pCombo, const QString& value)
{
    if (pCombo != nullptr)
        pCombo->setCurrentIndex(FindComboText(pCombo, value));
}

void SelectCodeItem(QComboBox* pCombo, const QString& value, const QString& code)
{
    if (pCombo == nullptr)
        return;
    const int coded = code.isEmpty() ? -1 : pCombo->findData(code);
    // The code decides only while its item still shows the value; a code whose item has another
    // text is passed over and the text picks the item.
    if (coded >= 0 && pCombo->itemText(coded) == value)
        pCombo->setCurrentIndex(coded);
    else
        SelectComboText(pCombo, value);
}

void DDX_ComboText(CDataExchange* pDX, int nID, QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nID));
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = combo->currentText();
    else
        SelectComboText(combo, value);
}

void DDX_CodeCombo(CDataExchange* pDX, int nID, QString& value, QString& code)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nID));
    if (combo == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        SelectCodeItem(combo, value, code);
        return;
    }
    const int index = combo->currentIndex();
    if (index >= 0) {
        // The value keeps its code, as it came, while it is the one shown;
        // another value takes the code of its item.
        const QString text = combo->itemText(index);
        // A value that came without a code gains one here even when unchanged. The old value is
        // needed for this test, so it is overwritten afterwards.
        if (text != value || code.isEmpty())
            code = combo->itemData(index).toString();
        value = text;
        return;
    }
    // A value that was shown and is gone takes its code along.
    if (!value.isEmpty())
        code.clear();
    value.clear();
}

void DDX_DateTime(CDataExchange* pDX, int nID, std::time_t& value)
{
    auto* picker = qobject_cast<QDateTimeEdit*>(pDX->PrepareCtrl(nID));
    if (picker == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<std::time_t>(picker->dateTime().toSecsSinceEpoch());
    else
        picker->setDateTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(value)));
}

void DDX_PlainText(CDataExchange* pDX, int nID, QString& value, int nLimit)
{
    auto* edit = qobject_cast<CFilterTextEdit*>(pDX->PrepareCtrl(nID));
    if (edit == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = edit->toPlainText();
        DDV_MaxChars(pDX, value, nLimit);
        return;
    }
    // The limit stops typing only: a longer stored text is shown whole and
    // refused when it is taken back.
    edit->SetLimitText(std::max<int>(nLimit, static_cast<int>(value.size())));
    // Setting the text again would reset the cursor and the undo history, so an equal text is left
    // alone.
    if (edit->toPlainText() != value)
        edit->setPlainText(value);
}

}  // namespace projectpage
