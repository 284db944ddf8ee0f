/*
 * Exercises the tooltip dialog, the property sheet, the mouse hook, data exchange and modal
 * running on real Qt widgets. Apart from the test of the hook's client set, the tests start with a
 * fixture that brings up the application and registers the strings. They then build a window and,
 * where set-up is the subject, compare its state before and after ShowActive triggers it. The
 * view-only policy and the hook's clients are process-wide, so a test has to leave them as it
 * found them, mostly through scope objects. Small local clients, pages and dialogs record the
 * callbacks that reach them.
 */
#include "DropListCombo.h"
#include "EditableListCtrl.h"
#include "FilterEdit.h"
#include "GroupFrame.h"
#include "HoverIconButton.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "SortListCtrl.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"
#include "UikitTestSupport.h"
#include "XLVSdk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds a view-only policy for one scope. The destructor puts back the default policy, not the one
// found on entry, so nesting two of these would end the outer policy early. Create it before the
// dialog is shown, because the controls are locked during set-up.
struct CPolicyScope {
    explicit CPolicyScope(CViewOnlyPolicy policy) { SetViewOnlyPolicy(std::move(policy)); }
    ~CPolicyScope() { SetViewOnlyPolicy(CViewOnlyPolicy()); }
};

// The order of the members matters: source keeps the address of roads, so roads must be built
// first and destroyed last. Construct the fixture before the first widget of a test, since Qt
// allows no widget without an application.
struct CTestDialogFixture {
    CTestDialogFixture() : roads(MakeRoadRows({"BEACH ROAD", "MARINA BOULEVARD", "ORCHARD ROAD"})), source(&roads)
    {
        EnsureApplication();
        RegisterTestStrings();
    }
    // The dialog comes back built but not shown, so a test can still look at it before set-up. It
    // uses source by pointer and therefore must be destroyed before the fixture; declaring it
    // after the fixture is enough.
    std::unique_ptr<CUikitTestDialog> Make()
    {
        auto dialog = std::make_unique<CUikitTestDialog>(&source);
        dialog->move(20, 20);
        return dialog;
    }
    CQueryArray roads;
    CVariantRowSet source;
};

TEST(ToolTipDialog, ControlsGetTheStringOfTheirIdWhenTheDialogIsSetUp)
{
    CTestDialogFixture f;
    auto dialog = f.Make();
    // Building the dialog creates the controls but neither its window nor the tooltips; ShowActive
    // does both.
    EXPECT_FALSE(dialog->IsWindowCreated());
    EXPECT_TRUE(dialog->m_pName->toolTip().isEmpty());
    ASSERT_TRUE(ShowActive(*dialog));
    EXPECT_TRUE(dialog->IsWindowCreated());
    EXPECT_TRUE(dialog->HasToolTips());
    EXPECT_EQ(dialog->m_pName->toolTip(), QStringLiteral("Name of the member"));
    EXPECT_EQ(dialog->m_pRoad->toolTip(), QStringLiteral("Select road name [MANDATORY]"));
    EXPECT_EQ(dialog->m_pCancel->toolTip(), QStringLiteral("Quit without saving"));
    EXPECT_EQ(dialog->m_pRoles->toolTip(),
              QStringLiteral("List of project roles added [MANDATORY]. Click on record to edit"));
    // No string, or an id below 1: no tooltip.
    EXPECT_TRUE(dialog->m_pLevel->toolTip().isEmpty());
    EXPECT_TRUE(dialog->m_pOk->toolTip().isEmpty());
    EXPECT_TRUE(dialog->m_pLabel->toolTip().isEmpty());
    // Nothing is locked outside view-only mode.
    EXPECT_FALSE(dialog->m_pName->isReadOnly());
    EXPECT_TRUE(dialog->m_pAdd->isEnabled());
    EXPECT_TRUE(dialog->m_pRoles->isEnabled());
}

TEST(ToolTipDialog, OnlyDirectChildrenCount)
{
    CTestDialogFixture f;
    QWidget window;
    auto* box = new QWidget(&window);
    SetDlgCtrlID(box, 1);
    auto* nested = new QLineEdit(box);
    // The nested and the direct edit share id 1032, so the only thing that can tell them apart is
    // their parent.
    SetDlgCtrlID(nested, 1032);
    auto* direct = new QLineEdit(&window);
    SetDlgCtrlID(direct, 1032);
    auto* named = new QLineEdit(&window);
    named->setObjectName(QStringLiteral("name"));
    AddToolTipsAndLock(&window);
    EXPECT_TRUE(nested->toolTip().isEmpty());
    EXPECT_EQ(direct->toolTip(), QStringLiteral("Name of the member"));
    EXPECT_TRUE(named->toolTip().isEmpty());
    // A null window has to be accepted; the test passes here if the call simply returns.
    AddToolTipsAndLock(nullptr);
}

TEST(ToolTipDialog, AmpersandsShowAsTheStringsMeantThem)
{
    CTestDialogFixture f;
    // The fixture's table has no entry for 1055 or 1013, so the expected texts can only come from
    // this one. A doubled ampersand must come out as one, and a single one, which marks a shortcut
    // key in Windows captions, must vanish.
    static const XLVStringEntry entries[] = {{1055, "Save && Quit"}, {1013, "&Import [*.xml]"}};
    RegisterStringTable("ampersands", entries, 2);
    const CStringModuleScope scope("ampersands");
    QWidget window;
    auto* ok = new QPushButton(&window);
    SetDlgCtrlID(ok, 1055);
    auto* import = new QPushButton(&window);
    SetDlgCtrlID(import, 1013);
    AddToolTipsAndLock(&window);
    EXPECT_EQ(ok->toolTip(), QStringLiteral("Save & Quit"));
    EXPECT_EQ(import->toolTip(), QStringLiteral("Import [*.xml]"));
}

TEST(ToolTipDialog, ViewOnlyLocksEachKindOfControl)
{
    CTestDialogFixture f;
    // The log is declared before the policy because the policy's lambda refers to it. Destruction
    // runs backwards, so the dialog and the policy are gone before the vector is.
    std::vector<std::string> log;
    CPolicyScope policy(CViewOnlyPolicy{true, [&log](const std::string& line) { log.push_back(line); }});
    auto dialog = f.Make();
    ASSERT_TRUE(ShowActive(*dialog));
    CUikitTestDialog& d = *dialog;

    // Edits are read-only but still take the focus and scroll.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(d.m_pName), static_cast<QLineEdit*>(d.m_pPostal),
                            static_cast<QLineEdit*>(d.m_pLevel)}) {
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
        EXPECT_TRUE(edit->isEnabled()) << edit->objectName().toStdString();
    }
    EXPECT_TRUE(d.m_pSite->isReadOnly());
    d.m_pName->setFocus();
    EXPECT_TRUE(d.m_pName->hasFocus());

    // Buttons of every kind, combo boxes and date edits are disabled.
    for (QWidget* w : std::vector<QWidget*>{d.m_pAdd, d.m_pUpdate, d.m_pDelete, d.m_pToggle, d.m_pOk, d.m_pFormatted,
                                            d.m_pNric, d.m_pCountry, d.m_pRoad, d.m_pRoadChild, d.m_pDate})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // A drop-list combo's list goes with it.
    EXPECT_FALSE(d.m_pRoadChild->GetDropList().isEnabled());

    // Labels, lists and frames as they were; the two lists 1059 and 1060 not.
    EXPECT_TRUE(d.m_pLabel->isEnabled());
    EXPECT_TRUE(d.m_pMembers->isEnabled());
    EXPECT_TRUE(d.m_pFrame->isEnabled());
    EXPECT_FALSE(d.m_pRoadList->isEnabled());
    EXPECT_FALSE(d.m_pRoles->isEnabled());
    // Cancel stays.
    EXPECT_TRUE(d.m_pCancel->isEnabled());

    // One log line per control with an id, its class.
    EXPECT_NE(std::find(log.begin(), log.end(), "CFilterEdit"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "CDropListCombo"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "QDateEdit"), log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "QLabel"), 0);
    // Counts the direct child widgets with an id of at least 1 and expects one log line for each,
    // locked or not: Cancel is counted too, although it stays enabled. The captions have no such
    // id, which is why QLabel does not appear in the log.
    int withIds = 0;
    for (QObject* child : d.children())
        withIds += qobject_cast<QWidget*>(child) != nullptr && GetDlgCtrlID(qobject_cast<QWidget*>(child)) >= 1;
    EXPECT_EQ(static_cast<int>(log.size()), withIds);
}

TEST(ToolTipDialog, ViewOnlyWithoutALogStillLocks)
{
    CTestDialogFixture f;
    // The policy has no log function here; locking must not depend on one, and calling an empty
    // function would fail.
    CPolicyScope policy(CViewOnlyPolicy{true, nullptr});
    auto dialog = f.Make();
    ASSERT_TRUE(ShowActive(*dialog));
    EXPECT_TRUE(dialog->m_pName->isReadOnly());
    EXPECT_FALSE(dialog->m_pAdd->isEnabled());
}

// A client of the hook that records what reaches it.
class CRecordingClient : public CMouseMsgClient {
public:
    explicit CRecordingClient(QWidget* window = nullptr) : m_pWindow(window) {}
    // Keeps the type and not the event, because the events sent by the tests live on the stack and
    // are gone after the dispatch.
    void RelayEvent(QObject*, QEvent* event) override { types.push_back(event->type()); }
    QWidget* GetHwnd() const override { return m_pWindow; }
    // Public so that a test can set it to null and play a client whose window no longer exists.
    QWidget* m_pWindow;
    std::vector<QEvent::Type> types;
};

TEST(MouseMsgHook, ClientSetAndResults)
{
    EnsureApplication();
    // The client set is static, so a client left behind by an earlier test would upset the counts
    // below; the test stops at once in that case.
    ASSERT_EQ(CMouseMsgHook::GetClientCount(), 0);
    EXPECT_EQ(CMouseMsgHook::RegisterClient(nullptr), HOOK_NULL_CLIENT);
    EXPECT_EQ(CMouseMsgHook::UnregisterClient(nullptr), HOOK_NULL_CLIENT);

    QWidget target;
    target.resize(50, 50);
    // Two clients; the set keeps them in the order of their addresses.
    auto clients = std::make_unique<CRecordingClient[]>(2);
    CRecordingClient& first = clients[0];
    CRecordingClient& second = clients[1];
    first.m_pWindow = &target;
    second.m_pWindow = &target;
    EXPECT_EQ(CMouseMsgHook::RegisterClient(&second), HOOK_OK);
    EXPECT_TRUE(CMouseMsgHook::IsInstalled());
    EXPECT_EQ(CMouseMsgHook::RegisterClient(&first), HOOK_OK);
    // Registering the same client again succeeds without adding it twice: three calls, two
    // clients.
    EXPECT_EQ(CMouseMsgHook::RegisterClient(&first), HOOK_OK);
    EXPECT_EQ(CMouseMsgHook::GetClientCount(), 2);

    // Sends a mouse press and then a user event. Exactly one recorded type per click shows that
    // the second event is not relayed.
    auto click = [&target] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
        QEvent other(QEvent::User);
        QApplication::sendEvent(&target, &other);
    };
    // One client per message: the first whose window exists.
    click();
    EXPECT_EQ(first.types, std::vector<QEvent::Type>{QEvent::MouseButtonPress});
    EXPECT_TRUE(second.types.empty());
    // With its window gone, the first client is passed over although it is still registered, and
    // the press goes to the second.
    first.m_pWindow = nullptr;
    click();
    EXPECT_EQ(second.types, std::vector<QEvent::Type>{QEvent::MouseButtonPress});

    // Unknown client: refused, the hook stays.
    CRecordingClient stranger(&target);
    EXPECT_EQ(CMouseMsgHook::UnregisterClient(&stranger), HOOK_E_INVALIDARG);
    EXPECT_TRUE(CMouseMsgHook::IsInstalled());
    EXPECT_EQ(CMouseMsgHook::UnregisterClient(&first), HOOK_OK);
    EXPECT_TRUE(CMouseMsgHook::IsInstalled());
    // The hook is removed with the last client, not before. Unregistering that client once more is
    // refused as for a stranger.
    EXPECT_EQ(CMouseMsgHook::UnregisterClient(&second), HOOK_OK);
    EXPECT_FALSE(CMouseMsgHook::IsInstalled());
    EXPECT_EQ(CMouseMsgHook::UnregisterClient(&second), HOOK_E_INVALIDARG);
}

TEST(MouseMsgHook, DialogRegistersWhenSetUpAndLeavesWithItsWindow)
{
    CTestDialogFixture f;
    {
        auto dialog = f.Make();
        EXPECT_EQ(CMouseMsgHook::GetClientCount(), 0);
        ASSERT_TRUE(ShowActive(*dialog));
        EXPECT_EQ(CMouseMsgHook::GetClientCount(), 1);
        EXPECT_TRUE(CMouseMsgHook::IsInstalled());
    }
    EXPECT_EQ(CMouseMsgHook::GetClientCount(), 0);
    EXPECT_FALSE(CMouseMsgHook::IsInstalled());
}

// A page that counts its exchanges and can refuse to be left.
class CCountingPage : public CToolTipPropertyPage {
public:
    CCountingPage(CToolTipProvider* provider, const QString& caption, int id) : CToolTipPropertyPage(provider)
    {
        setWindowTitle(caption);
        field = new QLineEdit(this);
        SetDlgCtrlID(field, id);
        field->setGeometry(10, 10, 100, 22);
    }
    bool OnInitDialog() override
    {
        ++inits;
        // Noted before the base set-up runs, to show that the sheet's window already exists when a
        // page is initialised.
        sheetReady = GetSheet() != nullptr && GetSheet()->IsWindowCreated();
        return CToolTipPropertyPage::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        (pDX->m_bSaveAndValidate ? saves : loads)++;
        // The text moves before the refusal is considered, so a refused save still changes value.
        // PrepareCtrl has to name the field before Fail, since that is how the failure knows which
        // control gets the focus.
        DDX_Text(pDX, GetDlgCtrlID(field), value);
        if (refuse && pDX->m_bSaveAndValidate) {
            pDX->PrepareCtrl(GetDlgCtrlID(field));
            pDX->Fail();
        }
    }
    bool OnSetActive() override
    {
        // The page asks the sheet for its own index each time, so the highlight follows the page
        // and not a fixed tab number.
        GetSheet()->HighlightItem(GetSheet()->GetPageIndex(this), true);
        return CToolTipPropertyPage::OnSetActive();
    }
    bool OnKillActive() override
    {
        GetSheet()->HighlightItem(GetSheet()->GetPageIndex(this), false);
        return CToolTipPropertyPage::OnKillActive();
    }
    QLineEdit* field;
    QString value;
    int inits = 0;
    int saves = 0;
    int loads = 0;
    bool refuse = false;
    bool sheetReady = false;
};

// A dialog whose sheet holds two pages; the pages are the dialog's members.
class CSheetDialog : public CToolTipDialog {
public:
    // The sheet is declared after the pages, so it is built last and destroyed first, while both
    // pages still exist. As members the pages must not be deleted by the sheet as its child
    // widgets.
    CSheetDialog()
        : CToolTipDialog(300), general(this, QStringLiteral("General"), 1032),
          contact(this, QStringLiteral("Contact"), 1033), sheet(this, this)
    {
        sheet.AddPage(&general);
        sheet.AddPage(&contact);
        sheet.setGeometry(10, 10, 300, 150);
        resize(320, 170);
    }
    CCountingPage general;
    CCountingPage contact;
    CToolTipPropertySheet sheet;
};

TEST(ToolTipPropertySheet, PagesAreSetUpWhenFirstShownAndAskedWhenLeft)
{
    CTestDialogFixture f;
    auto d = std::make_unique<CSheetDialog>();
    // Set before the dialog is shown, so the load during set-up has something to bring into the
    // field.
    d->general.value = QStringLiteral("TAN");
    ASSERT_TRUE(ShowActive(*d));
    EXPECT_TRUE(d->sheet.IsWindowCreated());
    EXPECT_TRUE(d->general.IsWindowCreated());
    EXPECT_TRUE(d->general.sheetReady);
    EXPECT_EQ(d->general.inits, 1);
    EXPECT_EQ(d->general.loads, 1);  // the set-up, not the first activation
    EXPECT_EQ(d->general.field->text(), QStringLiteral("TAN"));
    EXPECT_EQ(d->general.field->toolTip(), QStringLiteral("Name of the member"));
    EXPECT_TRUE(d->sheet.IsItemHighlighted(0));
    // The other page's window does not exist yet.
    EXPECT_FALSE(d->contact.IsWindowCreated());
    EXPECT_TRUE(d->contact.field->toolTip().isEmpty());

    d->general.field->setText(QStringLiteral("LIM"));
    // Leaving a page saves it first: the edited LIM reaches the member, then the highlight moves
    // and the second page gets its window and tooltips.
    ASSERT_TRUE(d->sheet.SetActivePage(1));
    EXPECT_EQ(d->general.saves, 1);
    EXPECT_EQ(d->general.value, QStringLiteral("LIM"));
    EXPECT_FALSE(d->sheet.IsItemHighlighted(0));
    EXPECT_TRUE(d->sheet.IsItemHighlighted(1));
    EXPECT_TRUE(d->contact.IsWindowCreated());
    EXPECT_EQ(d->contact.field->toolTip(), QStringLiteral("Click to enter NRIC number"));

    // Back again: the members move into the controls.
    d->general.value = QStringLiteral("RAJ");
    ASSERT_TRUE(d->sheet.SetActivePage(&d->general));
    EXPECT_EQ(d->general.field->text(), QStringLiteral("RAJ"));
    EXPECT_EQ(d->general.inits, 1);

    // A page whose check fails keeps the sheet.
    d->general.refuse = true;
    EXPECT_FALSE(d->sheet.SetActivePage(1));
    EXPECT_EQ(d->sheet.GetActivePage(), &d->general);
    // The focus is back in the field because the page named it with PrepareCtrl before failing.
    EXPECT_TRUE(d->general.field->hasFocus());
    // Changing the tab bar directly takes the way of a user's click, which must also bounce back
    // to page 0 when the page refuses.
    d->sheet.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(d->sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(d->sheet.SetActivePage(5));
}

TEST(ToolTipPropertySheet, PagesMayGoBeforeTheSheet)
{
    CTestDialogFixture f;
    auto sheet = std::make_unique<CToolTipPropertySheet>();
    {
        CCountingPage page(nullptr, QStringLiteral("Only"), 1032);
        sheet->AddPage(&page);
        EXPECT_EQ(sheet->GetPageCount(), 1);
    }
    EXPECT_EQ(sheet->GetPageCount(), 0);
    auto page = std::make_unique<CCountingPage>(nullptr, QStringLiteral("Kept"), 1032);
    sheet->AddPage(page.get());
    sheet.reset();
    // The sheet has to release the page before it dies. As a child widget it would be deleted by
    // Qt, and the unique_ptr would then delete it a second time.
    EXPECT_EQ(page->parentWidget(), nullptr);
}

TEST(DataExchange, LimitFailureKeepsTheFocusInTheField)
{
    CTestDialogFixture f;
    // Catches the message of the failed check, so the test can read it and no message box waits
    // for a user.
    CScriptedPrompter prompter;
    class CLimitedDialog : public CToolTipDialog {
    public:
        CLimitedDialog() : CToolTipDialog(301)
        {
            edit = new QLineEdit(this);
            SetDlgCtrlID(edit, 1040);
            other = new QLineEdit(this);
            other->move(0, 30);
            check = new QCheckBox(this);
            SetDlgCtrlID(check, 1042);
            check->move(0, 60);
            combo = new QComboBox(this);
            SetDlgCtrlID(combo, 1041);
            combo->addItems({QStringLiteral("Malaysia"), QStringLiteral("Singapore")});
            combo->move(0, 90);
        }
        void DoDataExchange(CDataExchange* pDX) override
        {
            // The order is part of the test: a failure in the length check must leave flag and
            // country untouched, because their lines come later.
            DDX_Text(pDX, 1040, text);
            DDV_MaxChars(pDX, text, 5);
            DDX_Check(pDX, 1042, flag);
            DDX_CBString(pDX, 1041, country);
        }
        QLineEdit* edit;
        QLineEdit* other;
        QCheckBox* check;
        QComboBox* combo;
        QString text = QStringLiteral("ABC");
        int flag = 1;
        QString country = QStringLiteral("sing");
    } dialog;
    ASSERT_TRUE(ShowActive(dialog));
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("ABC"));
    // On loading, the length check does not test the text but passes its limit on to the edit.
    EXPECT_EQ(dialog.edit->maxLength(), 5);
    EXPECT_TRUE(dialog.check->isChecked());
    // The member held "sing", so the entry is found by its beginning and without regard to case.
    EXPECT_EQ(dialog.combo->currentText(), QStringLiteral("Singapore"));

    // QLineEdit cuts text to its maximum length, so the limit is raised first; otherwise the seven
    // characters would arrive as five and pass the check.
    dialog.edit->setMaxLength(100);
    dialog.edit->setText(QStringLiteral("ABCDEFG"));
    dialog.check->setChecked(false);
    // Moves the focus away, so that finding it in the edit afterwards proves the failed check put
    // it there.
    dialog.other->setFocus();
    EXPECT_FALSE(dialog.UpdateData(true));
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "Please enter no more than 5 characters.");
    EXPECT_TRUE(dialog.edit->hasFocus());
    EXPECT_EQ(dialog.text, QStringLiteral("ABCDEFG"));
    EXPECT_EQ(dialog.flag, 1);  // the exchange stopped at the failure

    // Exactly five characters is still allowed. This time the exchange runs to its end, so flag
    // and country are saved as well.
    dialog.edit->setText(QStringLiteral("ABCDE"));
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.flag, 0);
    EXPECT_EQ(dialog.country, QStringLiteral("Singapore"));
    // An empty member clears the selection. It must not pick the first entry, although an empty
    // text is the beginning of any string.
    dialog.country.clear();
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.combo->currentIndex(), -1);
}

TEST(ToolTipDialog, DoModalGoesThroughTheDialogRunner)
{
    CTestDialogFixture f;
    // Must be in place before DoModal, which would otherwise wait for a user. The function given
    // to Then sees the dialog and supplies its result.
    CScriptedDialogRunner runner;
    bool wasSetUp = false;
    runner.Then([&wasSetUp](QDialog& dialog) {
        wasSetUp = dynamic_cast<CToolTipDialog&>(dialog).IsWindowCreated();
        return static_cast<int>(QDialog::Accepted);
    });
    auto dialog = f.Make();
    EXPECT_EQ(dialog->DoModal(), QDialog::Accepted);
    EXPECT_TRUE(wasSetUp);
    // The runner lists the dialog under "200", the id that CUikitTestDialog passes to its base.
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"200"});
}

}  // namespace
