/*
 * Fills in the main dialog page by page with simulated clicks and keys, reading back much of what
 * the widgets then show. ProjectPage runs first, then MemberPage, and Ok is pressed last. Both
 * pages work through one CHands, whose failure flag they share: the first failed check is reported
 * and latched, and later checks return false. The chains of || and && therefore stop at the first
 * problem, and the order of their terms is the order of the user's actions.
 */
#include "NewProjectByHand.h"

#include "BrevantDlg.h"
#include "DropListCombo.h"
#include "DropListHands.h"
#include "EditableListCtrl.h"
#include "ToolTipPropertySheet.h"
#include "UserInput.h"
#include "WidgetPicture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QTabBar>
#include <QTreeWidget>

namespace brevant_hands {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The steps, each reporting what the user would have seen go wrong.
class CHands {
public:
    explicit CHands(const CFailure& fail) : m_fail(fail) {}

    bool Failed() const { return m_bFailed; }
    // Returns false once anything has failed, even for a true bOk, so a caller can't carry on
    // after an earlier failure. Only the first failure reaches m_fail: if a control is missing and
    // a later check on it fails too, one line is reported.
    bool Check(bool bOk, const std::string& what)
    {
        if (!bOk && !m_bFailed) {
            m_bFailed = true;
            m_fail(what);
        }
        return bOk && !m_bFailed;
    }

    // Gives null, with the failure recorded, when the id is missing on this page or its widget
    // isn't a T. Callers must test m_bFailed or Failed() before they use the pointer. Ids are
    // looked up per page: 1024 is a road on three different pages.
    template <class T>
    T* Control(CDialogCore& page, int id)
    {
        T* control = qobject_cast<T*>(page.GetDlgItem(id));
        Check(control != nullptr, "no control " + std::to_string(id));
        return control;
    }
    bool Type(CDialogCore& page, int id, const std::string& text)
    {
        QWidget* field = Control<QWidget>(page, id);
        if (m_bFailed)
            return false;
        hands::ClickAndType(field, Q(text));
        return true;
    }
    // A successful click on the entry isn't enough; the closed combo must also show the text. The
    // leading !m_bFailed keeps a null combo from being dereferenced.
    bool Choose(CDialogCore& page, int id, const std::string& text)
    {
        auto* combo = Control<QComboBox>(page, id);
        return !m_bFailed && Check(hands::Choose(combo, Q(text)), "\"" + text + "\" not chosen in " +
                                                                        std::to_string(id)) &&
               Check(combo->currentText() == Q(text), "the drop-down " + std::to_string(id) + " shows \"" +
                                                          combo->currentText().toStdString() + "\"");
    }
    bool ChooseRoad(CDialogCore& page, int id, const std::string& text)
    {
        auto* combo = Control<CDropListCombo>(page, id);
        return !m_bFailed && Check(hands::ChooseRow(combo, Q(text)), "road \"" + text + "\" not chosen") &&
               Check(combo->currentText() == Q(text), "the road shows \"" + combo->currentText().toStdString() + "\"");
    }
    bool Press(CDialogCore& page, int id)
    {
        auto* button = Control<QAbstractButton>(page, id);
        if (m_bFailed)
            return false;
        // A widget on a tab that isn't open is not visible, so a forgotten Tab step fails here
        // rather than clicking something a user couldn't see.
        if (!Check(button->isEnabled() && button->isVisible(), "button " + std::to_string(id) + " cannot be pressed"))
            return false;
        hands::Click(button);
        return true;
    }
    bool Tab(CToolTipPropertySheet* sheet, const char* text)
    {
        return Check(sheet != nullptr && hands::ClickTab(sheet->GetTabControl(), QString::fromLatin1(text)),
                     std::string("no tab ") + text) &&
               Check(sheet->tabText(sheet->currentIndex()) == QString::fromLatin1(text),
                     std::string("the tab ") + text + " did not open");
    }
    // A row stored with Save as New: the page's list has one row more, and
    // nothing was said.
    bool SaveAsNew(CDialogCore& page, int nList, const char* what)
    {
        auto* list = Control<QTreeWidget>(page, nList);
        if (m_bFailed)
            return false;
        // Taken before the click, because the test is on growth and not on a fixed count: an empty
        // list must hold 1 row afterwards, a list of 2 must hold 3.
        const int before = list->topLevelItemCount();
        return Press(page, 1067) &&
               Check(list->topLevelItemCount() == before + 1, std::string(what) + " was not stored by Save as New");
    }

private:
    // A reference, so the function given to the constructor must outlive this object.
    const CFailure& m_fail;
    bool m_bFailed = false;
};

bool ProjectPage(CHands& h, CBrevantDlg& dlg, const CNewProjectInput& in)
{
    CPropPageProjectInfo& info = dlg.m_projectInfo;
    if (!h.Tab(dlg.GetSheet(), "Project Information *") || !h.Type(info, 1001, in.serial) ||
        !h.Type(info, 1004, in.title))
        return false;
    // The completion from its calendar: next month, the 15th.
    auto* complete = h.Control<QDateTimeEdit>(info, 1006);
    if (h.Failed())
        return false;
    // Worked out before the calendar changes the field. From 31 December 2024, addMonths gives 31
    // January 2025, and the expected date is 15 January 2025; the year comes from the moved date,
    // so the turn of the year is right.
    const QDate next = complete->date().addMonths(1);
    if (!h.Check(hands::ChooseDate(complete, 1, 15), "no day 15 in the completion's calendar") ||
        !h.Check(complete->date() == QDate(next.year(), next.month(), 15),
                 "the completion shows " + complete->date().toString(Qt::ISODate).toStdString()))
        return false;
    if (!h.Choose(info, 1054, in.category) || !h.Choose(info, 1008, in.landOwnership) ||
        !h.Choose(info, 1007, in.classification))
        return false;

    // The land pages sit in a sheet nested in the project page, with its own tabs, so each group
    // below opens its tab before touching the fields.
    CToolTipPropertySheet* land = info.GetNestedSheet();
    if (!h.Tab(land, "Mukim/TS Plot/Lot No.") || !h.Choose(info.m_mukimTS, 1018, in.mukim) ||
        !h.Type(info.m_mukimTS, 1015, in.lot) || !h.SaveAsNew(info.m_mukimTS, 1020, "the land lot"))
        return false;
    if (!h.Tab(land, "Project Address") || !h.Type(info.m_address, 1014, in.building) ||
        !h.ChooseRoad(info.m_address, 1024, in.addressRoad) || !h.Type(info.m_address, 1023, in.postal) ||
        !h.SaveAsNew(info.m_address, 1058, "the address"))
        return false;
    if (!h.Tab(land, "Project Site Description") || !h.ChooseRoad(info.m_siteDesc, 1024, in.siteRoad) ||
        !h.Press(info.m_siteDesc, 1026))
        return false;
    // Counts the rows after button 1026 was pressed; exactly one is expected, so the site must
    // have had no road before.
    auto* roads = h.Control<QTreeWidget>(info.m_siteDesc, 1059);
    return !h.Failed() && h.Check(roads->topLevelItemCount() == 1, "the road was not added to the site") &&
           h.Type(info.m_siteDesc, 1030, in.siteDescription);
}

bool MemberPage(CHands& h, CBrevantDlg& dlg, const CNewProjectInput& in)
{
    CPropPageMemberInfo& members = dlg.m_memberInfo;
    if (!h.Tab(dlg.GetSheet(), "Member Information *"))
        return false;
    CToolTipPropertySheet* sheet = members.GetMemberSheet();
    CPropPageMemberGeneral& general = members.m_general;
    if (!h.Tab(sheet, "General *") || !h.Type(general, 1032, in.memberName) || !h.Type(general, 1036, in.nric) ||
        !h.Press(general, 1042))
        return false;

    // The role: Add, a click on the new row's role cell opens its drop-down,
    // a click on the entry; then the professional number in the next cell.
    auto* roles = h.Control<CEditableListCtrl>(general, 1060);
    // Press fails if the roles list wasn't found, as that failure is latched, so roles is not null
    // when its rows are counted.
    if (!h.Press(general, 1069) || !h.Check(roles->GetItemCount() == 1, "Add gave no role row") ||
        !h.Check(hands::ClickCell(roles, 0, 0), "the role cell cannot be clicked"))
        return false;
    // The in-place editor exists only while a cell is being edited, so it is fetched after the
    // click and not used once the entry is chosen.
    auto* combo = qobject_cast<QComboBox*>(roles->GetEditor());
    if (!h.Check(combo != nullptr && hands::WaitFor([combo] { return combo->view()->isVisible(); }),
                 "the role's drop-down did not open"))
        return false;
    // The open list is a window of its own, so it is passed along with the dialog, and the picture
    // must be taken before the click on the entry closes it.
    SaveCompositePicture(dlg, {combo->view()->window()}, "brevant-by-hand-role-drop-down");
    if (!h.Check(hands::ClickEntry(combo->view(), Q(in.role)), "no role \"" + in.role + "\" in the drop-down") ||
        !h.Check(hands::WaitFor([roles] { return roles->GetEditor() == nullptr; }), "the role's drop-down stayed") ||
        !h.Check(roles->GetItemText(0, 0) == Q(in.role),
                 "the role cell holds \"" + roles->GetItemText(0, 0).toStdString() + "\" after the choice") ||
        !h.Check(hands::ClickCell(roles, 0, 1), "the professional number cell cannot be clicked"))
        return false;
    // No widget is named here: the keys rely on the click on cell (0, 1) just before. Return ends
    // the entry, and the cell is then read back.
    hands::Type(Q(in.professionalNo));
    hands::Key(Qt::Key_Return);
    if (!h.Check(roles->GetItemText(0, 1) == Q(in.professionalNo), "the professional number was not stored"))
        return false;
    SaveWidgetPicture(dlg, "brevant-by-hand-role");

    if (!h.Tab(sheet, "Address *") || !h.ChooseRoad(members.m_memberAddress, 1024, in.memberRoad) ||
        !h.Type(members.m_memberAddress, 1023, in.memberPostal))
        return false;
    if (!h.Tab(sheet, "Contact *") || !h.Type(members.m_contact, 1047, in.tel) ||
        !h.Type(members.m_contact, 1025, in.email))
        return false;
    // The empty roles list stands for the cleared pages; the other member fields are not read
    // back.
    return h.SaveAsNew(members, 1061, "the member") &&
           h.Check(roles->GetItemCount() == 0, "the member's pages were not cleared after Save as New");
}

}  // namespace

bool MakeNewProjectByHand(CBrevantDlg& dlg, const CNewProjectInput& input, const CFailure& fail)
{
    CHands h(fail);
    if (!ProjectPage(h, dlg, input) || !MemberPage(h, dlg, input))
        return false;
    SaveWidgetPicture(dlg, "brevant-by-hand-before-ok");
    // Visibility is read straight after the click, without a wait, so Ok must close the dialog
    // before Press returns.
    return h.Press(dlg, 1055) && h.Check(!dlg.isVisible(), "Ok left the dialog open");
}

}  // namespace brevant_hands
