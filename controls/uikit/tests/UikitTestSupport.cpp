/*
 * Provides what the control tests share: an application with substitute icons, a beep counter, a
 * string table, generated road rows and a dialog full of controls. That dialog is built in two
 * steps. The constructor creates the controls, numbers them and places them in dialog units;
 * OnInitDialog later adds validators, list sources, columns and sample rows. Where a control's id
 * is also in the string table, that text becomes its tooltip, so the ids in both places have to
 * stay in step.
 */
#include "UikitTestSupport.h"

#include "DropListCombo.h"
#include "EditableListCtrl.h"
#include "FilterEdit.h"
#include "GroupFrame.h"
#include "HoverIconButton.h"
#include "InfoTipWnd.h"
#include "InputValidator.h"
#include "SortListCtrl.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cstdio>

// The icon loader is installed only when EnsureTestApplication returns true. It asks for the style
// on each call instead of keeping a pointer that a change of style would leave dangling. An id
// without a case gets a null icon.
void EnsureApplication()
{
    if (!EnsureTestApplication())
        return;
    // Icons by resource id: the style's own pictures stand in for the module's.
    SetIconLoader([](int id) {
        QStyle* style = QApplication::style();
        switch (id) {
        case 184:
            return style->standardIcon(QStyle::SP_FileDialogNewFolder);
        case 173:
            return style->standardIcon(QStyle::SP_TrashIcon);
        case 181:
            return style->standardIcon(QStyle::SP_DialogApplyButton);
        case 176:
            return style->standardIcon(QStyle::SP_DialogResetButton);
        case 172:
            return style->standardIcon(QStyle::SP_DialogSaveButton);
        default:
            return QIcon();
        }
    });
}

CBeepCounter::CBeepCounter()
{
    // The lambda holds a pointer to this counter, so the destructor has to take it out again. The
    // module has one beep function: a second counter would take over from the first, and the end
    // of either leaves none set.
    SetBeepFunction([this](unsigned) { ++m_nCount; });
}

CBeepCounter::~CBeepCounter()
{
    SetBeepFunction(nullptr);
}

void RegisterTestStrings()
{
    // Static, so the array outlives the call even if its pointer is kept. The level field 1017 and
    // the OK button 1 have no entry, and the tests rely on their empty tooltips.
    static const XLVStringEntry entries[] = {
        {113, "Confirm delete selected record?"},
        {1023, "MANDATORY Max. 6 digits"},
        {1024, "Select road name [MANDATORY]"},
        {1030, "OPTIONAL Max. 225 chars"},
        {1032, "Name of the member"},
        {1033, "Click to enter NRIC number"},
        {1046, "Tick for a formatted address"},
        {1056, "Quit without saving"},
        {1059, "List of road names added [Max. 4]"},
        {1060, "List of project roles added [MANDATORY]. Click on record to edit"},
        {1061, "List of members added"},
        {1069, "Add a role"},
    };
    RegisterStringTable("", entries, static_cast<int>(std::size(entries)));
}

namespace {

std::string Folded(const std::string& text)
{
    // Works on A to Z alone, so the order does not depend on the locale and the bytes of
    // multi-byte characters stay intact.
    std::string folded = text;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

}  // namespace

CQueryArray MakeRoadRows(std::vector<std::string> names)
{
    // Names that differ only in case keep their given order. Codes are handed out after the sort
    // and rise with the names: from ORCHARD ROAD and BEACH ROAD, the second becomes R00000 and the
    // first R00001. Column 0 is the code, column 1 the name.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); });
    CQueryArray rows(2, static_cast<int>(names.size()));
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "R%05d", i);
        rows.Cell(0, i) = std::string(code);
        rows.Cell(1, i) = names[static_cast<size_t>(i)];
    }
    return rows;
}

CQueryArray MakeNumberedRoads(int n)
{
    CQueryArray rows(2, n);
    for (int i = 0; i < n; ++i) {
        char name[32];
        // Counting starts at 0, so row 12 holds "ROAD 000012"; name + 5 skips "ROAD " and leaves
        // "000012" as the code. The padding keeps text order equal to number order up to 999999.
        std::snprintf(name, sizeof name, "ROAD %06d", i);
        rows.Cell(0, i) = std::string(name + 5);
        rows.Cell(1, i) = std::string(name);
    }
    return rows;
}

std::string CPageValidator::ValidateChars(int, const std::string& allowed, int, const std::string& text)
{
    // An empty return means accepted; anything else is the message for the refusal.
    return CInputValidator::IsInCharSet(text, allowed) ? std::string() : std::string("Invalid Input");
}

std::string CPageValidator::ValidateText(std::string&)
{
    return std::string();
}

std::string CPostalValidator::ValidateText(std::string& text)
{
    // The length is tested too, because all_of is true for an empty text. "012345" passes, "12345"
    // and "01234A" do not.
    const bool sixDigits =
        text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return sixDigits ? std::string() : std::string("Invalid postal code");
}

namespace {

constexpr const char* Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqurstuvwxyz0123456789- .";

// Makes the control a child of the dialog, so Qt deletes it with its parent and callers must not.
// The rectangle du is in dialog units, which MapDialogRect converts.
template <class T>
T* Control(CUikitTestDialog* dlg, int id, const QRect& du)
{
    auto* control = new T(dlg);
    SetDlgCtrlID(control, id);
    control->setGeometry(dlg->MapDialogRect(du));
    return control;
}

}  // namespace

CUikitTestDialog::CUikitTestDialog(CListSearch* pRoads, QWidget* parent)
    : CToolTipDialog(200, parent), m_pRoads(pRoads)
{
    setWindowTitle(QStringLiteral("Member Details"));
    // Dialog units are measured by the dialog's font, so the font is set before the first
    // rectangle is mapped.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto label = [this](const QString& text, const QRect& du) {
        auto* l = new QLabel(text, this);
        // Captions do not go through SetDlgCtrlID; the tests expect neither a tooltip nor a
        // view-only log line for them.
        l->setObjectName(QStringLiteral("-1"));
        l->setGeometry(MapDialogRect(du));
        return l;
    };
    m_pLabel = label(QStringLiteral("Name *"), QRect(7, 9, 40, 8));
    m_pName = Control<CFilterEdit>(this, 1032, QRect(50, 7, 120, 12));
    label(QStringLiteral("Postal Code *"), QRect(180, 9, 48, 8));
    m_pPostal = Control<CFilterEdit>(this, 1023, QRect(232, 7, 50, 12));

    m_pFrame = Control<CGroupFrame>(this, 1050, QRect(7, 22, 190, 44));
    m_pFrame->setTitle(QStringLiteral("Formatted Address"));
    label(QStringLiteral("Level No."), QRect(14, 36, 34, 8));
    m_pLevel = Control<CFilterEdit>(this, 1017, QRect(50, 34, 30, 12));
    label(QStringLiteral("Unit No."), QRect(90, 36, 30, 8));
    m_pUnit = Control<CFilterEdit>(this, 1022, QRect(122, 34, 40, 12));
    m_pFormatted = Control<QCheckBox>(this, 1046, QRect(14, 51, 70, 10));
    m_pFormatted->setText(QStringLiteral("Formatted"));

    label(QStringLiteral("Road Name *"), QRect(205, 24, 60, 8));
    m_pRoad = Control<CDropListCombo>(this, 1024, QRect(250, 22, 140, 12));
    label(QStringLiteral("Site Roads"), QRect(205, 42, 40, 8));
    m_pRoadChild = Control<CDropListCombo>(this, 1025, QRect(250, 40, 140, 12));
    m_pRoadChild->GetDropList().SetChildMode(true);
    m_pRoadChild->GetDropList().SetVisibleRows(5);

    m_pSite = Control<CFilterTextEdit>(this, 1030, QRect(7, 72, 190, 30));
    m_pRoadList = Control<CSortListCtrl>(this, 1059, QRect(205, 108, 80, 60));
    m_pMembers = Control<CSortListCtrl>(this, 1061, QRect(7, 108, 190, 60));
    m_pRoles = Control<CEditableListCtrl>(this, 1060, QRect(290, 108, 100, 60));

    m_pCountry = Control<QComboBox>(this, 1041, QRect(7, 174, 90, 12));
    m_pDate = Control<QDateEdit>(this, 1080, QRect(104, 174, 70, 12));
    m_pNric = Control<QRadioButton>(this, 1033, QRect(182, 175, 55, 10));
    m_pNric->setText(QStringLiteral("NRIC No."));
    m_pToggle = Control<CHoverIconButton>(this, 1070, QRect(242, 172, 55, 14));
    m_pToggle->setText(QStringLiteral("Preview"));
    m_pToggle->setCheckable(true);

    m_pAdd = Control<CHoverIconButton>(this, 1069, QRect(7, 192, 55, 16));
    m_pAdd->setText(QStringLiteral("Add"));
    m_pUpdate = Control<CHoverIconButton>(this, 1012, QRect(66, 192, 55, 16));
    m_pUpdate->setText(QStringLiteral("Update"));
    m_pDelete = Control<CHoverIconButton>(this, 1011, QRect(125, 192, 55, 16));
    m_pDelete->setText(QStringLiteral("Delete"));
    m_pOk = Control<QPushButton>(this, 1, QRect(280, 192, 52, 16));
    m_pOk->setText(QStringLiteral("OK"));
    m_pCancel = Control<QPushButton>(this, 1056, QRect(338, 192, 52, 16));
    m_pCancel->setText(QStringLiteral("Cancel"));
    // Qt lets push buttons in a dialog become the default button when they gain the focus; Cancel
    // is taken out of that.
    m_pCancel->setAutoDefault(false);

    // The rightmost controls end at 338 + 52 = 390 units and the lowest at 192 + 16 = 208, which
    // leaves a small margin.
    setFixedSize(MapDialogRect(0, 0, 398, 214).size());
}

bool CUikitTestDialog::OnInitDialog()
{
    const bool result = CToolTipDialog::OnInitDialog();
    for (CFilterEdit* edit : {m_pName, m_pLevel, m_pUnit}) {
        edit->SetAllowedChars(Letters);
        edit->SetFieldValidator(&m_pageValidator);
        edit->SetUpperCase(true);
    }
    m_pName->setMaxLength(66);
    m_pPostal->SetAllowedChars("0123456789");
    // The limit stops a seventh digit; a text that is too short is left to the postal validator.
    m_pPostal->setMaxLength(6);
    m_pPostal->SetFieldValidator(&m_postalValidator);
    m_pSite->SetAllowedChars(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                             "abcdefghijklmnopqrstuvwxyz{|}~");
    m_pSite->SetFieldValidator(&m_pageValidator);
    m_pSite->SetLimitText(255);

    // Both combos share one source, which the dialog does not own and which must outlive it. It is
    // attached before SelectString, which needs rows to search.
    m_pRoad->SetListSource(m_pRoads);
    m_pRoadChild->SetListSource(m_pRoads);
    m_pRoad->SelectString(0, "BEACH");

    m_pRoadList->InsertColumn(0, QStringLiteral("Road Name"), LVCFMT_LEFT, 120);
    m_pRoadList->InsertItem(0, QStringLiteral("ORCHARD ROAD"));

    m_pMembers->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 110);
    // A width of 0 keeps the flag in the row without showing it, and the columns after it keep
    // indexes 2 and 3.
    m_pMembers->InsertColumn(1, QStringLiteral("IC Flag"), LVCFMT_LEFT, 0);
    m_pMembers->InsertColumn(2, QStringLiteral("IC/Passport no."), LVCFMT_LEFT, 90);
    m_pMembers->InsertColumn(3, QStringLiteral("Email address"), LVCFMT_LEFT, 120);
    const char* members[][4] = {{"* TAN AH KOW", "Y", "S1234567D", "tan@example.sg"},
                                {"LIM SIEW LING", "N", "E7654321", "lim@example.sg"},
                                {"RAJ KUMAR", "Y", "S7654321A", "raj@example.sg"}};
    for (const auto& member : members) {
        // The insert fills column 0 and returns the row that was used; the loop adds columns 1 to
        // 3 to that row.
        const int row = m_pMembers->InsertItem(m_pMembers->GetItemCount(), QString::fromLatin1(member[0]));
        for (int c = 1; c < 4; ++c)
            m_pMembers->SetItemText(row, c, QString::fromLatin1(member[c]));
    }
    m_pMembers->SetCurrentRow(1);
    m_pMembers->GetHeaderCtrl().SetSortImage(0, true);

    m_pRoles->InsertColumn(0, QStringLiteral("Role"), LVCFMT_LEFT, 90);
    m_pRoles->InsertColumn(1, QStringLiteral("Professional No."), LVCFMT_LEFT, 90);
    m_pRoles->GetChoices() << QStringLiteral("ARCHITECT") << QStringLiteral("PROFESSIONAL ENGINEER")
                           << QStringLiteral("REGISTERED SURVEYOR");
    m_pRoles->SetColumnKind([](int column) { return column == 0 ? 1 : 0; });
    const int role = m_pRoles->InsertItem(0, QStringLiteral("ARCHITECT"));
    m_pRoles->SetItemText(role, 1, QStringLiteral("A1234"));

    m_pCountry->addItems({QStringLiteral("Malaysia"), QStringLiteral("Singapore")});
    m_pCountry->setCurrentIndex(1);
    m_pNric->setChecked(true);

    m_pAdd->SetIcon(184, 0);
    m_pDelete->SetIcon(173, 0);
    m_pUpdate->SetIcon(181, 0);
    for (CHoverIconButton* button : {m_pAdd, m_pDelete, m_pUpdate, m_pToggle})
        button->SetFlat(true, true);
    for (int index : {1, 3, 5})
        m_pUpdate->SetColor(index, 0xFF0000, true);
    CreateInfoTip(this);
    return result;
}
