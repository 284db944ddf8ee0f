// The real main window on fresh installations: what its menus, toolbars and
// shortcut bar show under each set of system switches, what a shortcut item
// asks for, the routing of the Edit commands, the swap of the lower pane, the
// window's placement and pane sizes, pane 59142 and the periodic check.
#include "FrameTestSupport.h"

#include "DialogRunner.h"
#include "IniFile.h"
#include "Prompter.h"
#include "WidgetPicture.h"
#include "frame/BitmapStatusBar.h"
#include "frame/CommandIds.h"
#include "frame/FlatSplitterWnd.h"
#include "frame/FrameModel.h"
#include "frame/ShortcutBar.h"
#include "TempDir.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <map>

namespace {

// A menu's items as ids, 0 for a separator.
std::vector<int> MenuIds(QMenu* pMenu)
{
    std::vector<int> ids;
    for (QAction* pAction : pMenu->actions())
        ids.push_back(pAction->isSeparator() ? 0 : pAction->objectName().toInt());
    return ids;
}

std::vector<int> BarIds(QToolBar* pBar)
{
    std::vector<int> ids;
    for (QAction* pAction : pBar->actions())
        if (pAction->isVisible())
            ids.push_back(pAction->isSeparator() ? 0 : pAction->objectName().toInt());
    return ids;
}

QMenu* MenuOf(CMainFrame* pFrame, const QString& name)
{
    for (QAction* pAction : pFrame->menuBar()->actions())
        if (pAction->menu() != nullptr && pAction->menu()->objectName() == name)
            return pAction->menu();
    return nullptr;
}

// The placement kept in the ini file: ShowStatus and the outer rectangle.
void KeepPlacement(CIniFile& ini, int nShowStatus, const QRect& rc)
{
    ini.WriteString("Application", "ShowStatus", std::to_string(nShowStatus));
    ini.WriteString("Application", "MainFrm_Left", std::to_string(rc.left()));
    ini.WriteString("Application", "MainFrm_Top", std::to_string(rc.top()));
    ini.WriteString("Application", "MainFrm_Right", std::to_string(rc.left() + rc.width()));
    ini.WriteString("Application", "MainFrm_Bottom", std::to_string(rc.top() + rc.height()));
}

// A picture is blank when every pixel has one colour.
bool IsBlank(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The relative luminance of a colour and the contrast of two (1 to 21), as
// the accessibility guidelines for the web measure them.
double ShortcutLuminance(QRgb rgb)
{
    auto channel = [](int n) {
        const double c = n / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double ShortcutContrast(QRgb a, QRgb b)
{
    const double la = ShortcutLuminance(a);
    const double lb = ShortcutLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well a shortcut item's label stands out in its picture: the band of
// its text lines (below the icon, inside the button's edges) is mostly
// background; the text is what differs most from it.
double ShortcutLabelContrast(const QImage& image, int nLines, int nLineHeight)
{
    constexpr int kInset = 4;
    const int nTop = std::max(0, image.height() - kInset - nLines * nLineHeight);
    std::map<QRgb, int> counts;
    for (int y = nTop; y < image.height() - kInset; ++y)
        for (int x = kInset; x < image.width() - kInset; ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0.0;
    QRgb background = counts.begin()->first;
    for (const auto& [rgb, n] : counts)
        if (n > counts[background])
            background = rgb;
    double best = 1.0;
    for (const auto& entry : counts)
        best = std::max(best, ShortcutContrast(entry.first, background));
    return best;
}

class FrameTest : public CFrameTest {};

struct SwitchCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> switches;
    std::vector<std::string> shortcuts;
    std::vector<int> file;
    std::vector<int> tool;
    std::vector<int> view;
    std::vector<int> projectBar;
    bool bProjectBarShown;
};

TEST_F(FrameTest, BarsAndMenusFollowTheSwitches)
{
    const std::vector<int> edit = {ID_UNDELETE, 0, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_DELETE, 0,
                                   ID_EDIT_SELECT_ALL};
    const std::vector<int> help = {ID_HELP_TOPICS, ID_SUPPORT, 0, ID_APP_ABOUT};
    const std::vector<int> mainBar = {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_RESUME_OUTSTANDING,
                                      ID_REMOVE_OUTSTANDING, 0, ID_APP_ABOUT};
    const std::vector<SwitchCase> cases = {
        {"Defaults",
         {},
         {"Project\nProperties", "Set\nRecipients", "Send\nSubmission", "Synchronise"},
         {ID_ADD_EXISTING_PROJECT, 0, ID_IMPORT_PROJECT, ID_EXPORT_PROJECT, 0, ID_UPDATE_PROJECT_PROFILE,
          ID_PROJECT_PROPERTIES, 0, ID_APP_EXIT},
         {ID_SUBMIT, ID_SYNCHRONIZE, ID_DOWNLOAD_TEMPLATE, 0, ID_RESUME_OUTSTANDING, ID_REMOVE_OUTSTANDING,
          ID_VIEW_OUTSTANDING},
         {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_LOCAL_TEMPLATE_ONLY},
         {ID_ADD_EXISTING_PROJECT},
         true},
        {"AllOn",
         {{"CreateProject_On", "1"}, {"Case_On", "1"}, {"Encrypt_On", "1"}, {"Correspondence_On", "1"},
          {"CONTACT_LIST_ON", "1"}, {"TEMPLGROUP_AREA_ON", "1"}},
         {"New\nProject", "New\nAncilllary\nProject", "Project\nProperties", "Digital\nSignature",
          "Set\nRecipients", "Send\nSubmission", "Send\nCorrespondence", "Synchronise"},
         {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT, 0, ID_NEW_ANCILLARY_PROJECT, 0, ID_IMPORT_PROJECT,
          ID_EXPORT_PROJECT, 0, ID_UPDATE_PROJECT_PROFILE, ID_PROJECT_PROPERTIES, 0, ID_APP_EXIT},
         {ID_SUBMIT, ID_CORRESPONDENCE, ID_SYNCHRONIZE, ID_DOWNLOAD_TEMPLATE, 0, ID_RESUME_OUTSTANDING,
          ID_REMOVE_OUTSTANDING, ID_VIEW_OUTSTANDING, 0, ID_CONTACT_LIST},
         {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_LOCAL_TEMPLATE_ONLY, 0, ID_VIEW_TEMPLATE_GROUP},
         {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT, ID_NEW_ANCILLARY_PROJECT},
         true},
        {"ProjectsOffRecipientsOff",
         {{"Project_On", "0"}, {"Recipient_On", "0"}, {"CreateProject_On", "1"}},
         {"Send\nSubmission", "Synchronise"},
         {ID_IMPORT, ID_EXPORT, 0, ID_APP_EXIT},
         {ID_SUBMIT, ID_SYNCHRONIZE, ID_DOWNLOAD_TEMPLATE, 0, ID_RESUME_OUTSTANDING, ID_REMOVE_OUTSTANDING,
          ID_VIEW_OUTSTANDING},
         {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_LOCAL_TEMPLATE_ONLY},
         // Its commands are pruned with the projects: nothing shows.
         {},
         false},
        {"CaseOnlyAndAnUnknownValue",
         {{"Case_On", "1"}, {"CreateProject_On", "0"}, {"Project_On", "yes"}},
         {"New\nAncilllary\nProject", "Project\nProperties", "Set\nRecipients", "Send\nSubmission", "Synchronise"},
         {ID_ADD_EXISTING_PROJECT, 0, ID_NEW_ANCILLARY_PROJECT, 0, ID_IMPORT_PROJECT, ID_EXPORT_PROJECT, 0,
          ID_UPDATE_PROJECT_PROFILE, ID_PROJECT_PROPERTIES, 0, ID_APP_EXIT},
         {ID_SUBMIT, ID_SYNCHRONIZE, ID_DOWNLOAD_TEMPLATE, 0, ID_RESUME_OUTSTANDING, ID_REMOVE_OUTSTANDING,
          ID_VIEW_OUTSTANDING},
         {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_LOCAL_TEMPLATE_ONLY},
         {ID_ADD_EXISTING_PROJECT, ID_NEW_ANCILLARY_PROJECT},
         true},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFreshAppFolder folder(true);
        PostponeSyncReminder(folder);
        {
            CWorkAreaFixture fixture(folder);
            for (const auto& [key, value] : c.switches)
                fixture.Switch(key, value);
        }
        CPalodinApp app;
        InstallWorkspace(app);
        ASSERT_TRUE(app.InitInstance());
        auto* pFrame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
        ASSERT_NE(pFrame, nullptr);

        CShortcutBar* pBar = pFrame->GetShortcutBar();
        EXPECT_EQ(pBar->FolderButton()->text(), "Shortcuts");
        std::vector<std::string> texts;
        for (int i = 0; i < pBar->GetItemCount(); ++i) {
            texts.push_back(pBar->GetItemText(i).toStdString());
            EXPECT_EQ(pBar->GetItemImage(i), pBar->GetItemData(i));
        }
        EXPECT_EQ(texts, c.shortcuts);

        EXPECT_EQ(MenuIds(MenuOf(pFrame, "File")), c.file);
        EXPECT_EQ(MenuIds(MenuOf(pFrame, "Edit")), edit);
        EXPECT_EQ(MenuIds(MenuOf(pFrame, "Tool")), c.tool);
        EXPECT_EQ(MenuIds(MenuOf(pFrame, "View")), c.view);
        EXPECT_EQ(MenuIds(MenuOf(pFrame, "Help")), help);
        // A pruned command is hidden everywhere and cannot run.
        for (int nId : {ID_NEW_PROJECT, ID_NEW_ANCILLARY_PROJECT, ID_CORRESPONDENCE, ID_VIEW_TEMPLATE_GROUP})
            if (pFrame->Commands().IsPruned(nId)) {
                EXPECT_FALSE(pFrame->Commands().Action(nId)->isVisible()) << nId;
                EXPECT_FALSE(pFrame->Commands().Run(nId)) << nId;
            }

        EXPECT_EQ(BarIds(pFrame->GetMainToolBar()), mainBar);
        EXPECT_EQ(BarIds(pFrame->GetProjectToolBar()), c.projectBar);
        EXPECT_EQ(pFrame->GetProjectToolBar()->isVisible(), c.bProjectBarShown);
        // Both bars in one row, the project bar first, one button size.
        EXPECT_EQ(pFrame->toolBarArea(pFrame->GetMainToolBar()), Qt::TopToolBarArea);
        EXPECT_FALSE(pFrame->toolBarBreak(pFrame->GetMainToolBar()));
        if (c.bProjectBarShown) {
            EXPECT_LT(pFrame->GetProjectToolBar()->x(), pFrame->GetMainToolBar()->x());
        }
        for (QToolButton* pButton : pFrame->findChildren<QToolButton*>()) {
            EXPECT_NE(pButton->text(), "Dummy");
        }
        QSize buttonSize;
        for (QToolBar* pToolBar : {pFrame->GetMainToolBar(), pFrame->GetProjectToolBar()})
            for (QAction* pAction : pToolBar->actions())
                if (QWidget* pButton = pToolBar->widgetForAction(pAction); pButton && !pAction->isSeparator()) {
                    if (!buttonSize.isValid())
                        buttonSize = pButton->size();
                    EXPECT_EQ(pButton->size(), buttonSize);
                }
        EXPECT_EQ(pFrame->GetMainToolBar()->widgetForAction(pFrame->Commands().Action(ID_EDIT_CUT))->property("text"),
                  "Cut");

        ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
        SaveWidgetPicture(*pFrame, std::string("FrameSwitches") + c.name);
        pFrame->close();
        app.ExitInstance();
    }
}

TEST_F(FrameTest, EachMenuAsTheUserSeesIt)
{
    {
        CWorkAreaFixture fixture(Folder());
        fixture.Switch("TEMPLGROUP_AREA_ON", "1");
        fixture.Switch("Correspondence_On", "1");
    }
    ASSERT_NE(Start(), nullptr);
    ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
    for (const char* pszName : {"File", "Edit", "Tool", "View", "Help"}) {
        QMenu* pMenu = MenuOf(m_pFrame, pszName);
        ASSERT_NE(pMenu, nullptr);
        emit pMenu->aboutToShow();
        pMenu->popup(m_pFrame->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::processEvents();
        SaveWidgetPicture(*pMenu, std::string("FrameMenu") + pszName);
        pMenu->hide();
    }
    // The lower pane as Template Group Area, as the user sees it.
    ASSERT_TRUE(Commands().Run(ID_VIEW_TEMPLATE_GROUP));
    SaveWidgetPicture(*m_pFrame, "FrameTemplateGroup");
    ASSERT_TRUE(Commands().Run(ID_VIEW_TEMPLATE_GROUP));
    SaveWidgetPicture(*m_pFrame->GetStatusBar(), "FrameStatusBar");
    // Commands nobody takes are disabled: Download Template, Shift+Insert, Ctrl+Z.
    m_pFrame->Commands().UpdateStates();
    for (int nId : {ID_DOWNLOAD_TEMPLATE, ID_EDIT_PASTE_ALT, ID_EDIT_UNDO, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE}) {
        EXPECT_FALSE(Commands().Action(nId)->isEnabled()) << nId;
        EXPECT_FALSE(Commands().Run(nId)) << nId;
    }
    EXPECT_TRUE(Commands().Action(ID_APP_ABOUT)->isEnabled());
    EXPECT_EQ(Commands().Action(ID_EDIT_COPY)->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
    // Shift+Del deletes for good; it is not also Cut.
    EXPECT_EQ(Commands().Action(ID_EDIT_DELETE)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence("Shift+Del")}));
    EXPECT_EQ(Commands().Action(ID_EDIT_CUT)->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+X")});
}

// Algorithm 5: what a click on a shortcut item asks for, by area and selection.
TEST_F(FrameTest, ShortcutItemsPostACommandOrShowTheirMessage)
{
    {
        CWorkAreaFixture fixture(Folder());
        for (const char* pszKey : {"CreateProject_On", "Case_On", "Encrypt_On", "Correspondence_On"})
            fixture.Switch(pszKey, "1");
        fixture.Project(1, "P1", 0, true);
        fixture.Project(2, "P2", 0, false);
        fixture.Folder(3, 1, "Drawings");
        fixture.File(4, 3, "plan.pdf");
        fixture.File(5, 3, "note.txt");
        fixture.Folder(6, 2, "Letters");
    }
    ASSERT_NE(Start(), nullptr);
    // The commands the items post are recorded here, whoever will handle them.
    std::vector<int> ran;
    for (int nId : {ID_NEW_PROJECT, ID_NEW_ANCILLARY_PROJECT, ID_PROJECT_PROPERTIES, ID_SIGN, ID_SET_FOLDER_RECIPIENT,
                    ID_SET_FILE_RECIPIENT, ID_SUBMIT, ID_CORRESPONDENCE, ID_SYNCHRONIZE})
        WorkCommands()->On(nId, [&ran, nId] { ran.push_back(nId); });
    bool bCanSubmit = false;
    WorkCommands()->SetSubmitRule([&] { return bCanSubmit; });
    ExpandAll();

    struct Case {
        int nAction;
        int nArea;
        std::vector<int> selection;
        bool bCanSubmit;
        int nCommand;
        std::string message;
    };
    const std::vector<Case> cases = {
        {0, AREA_SUBMITTED, {}, false, ID_NEW_PROJECT, ""},
        {1, AREA_WORK, {}, false, ID_NEW_ANCILLARY_PROJECT, ""},
        {2, AREA_WORK, {1}, false, ID_PROJECT_PROPERTIES, ""},
        {2, AREA_WORK, {1, 2}, false, 0, SHORTCUT_NO_PROJECT_TEXT},
        {2, AREA_WORK, {3}, false, 0, SHORTCUT_NO_PROJECT_TEXT},
        {2, AREA_SUBMITTED, {}, false, 0, SHORTCUT_NO_PROJECT_TEXT},
        {3, AREA_WORK, {4, 5}, false, ID_SIGN, ""},
        {3, AREA_WORK, {3}, false, 0, SHORTCUT_NO_SIGN_FILE_TEXT},
        {3, AREA_WORK, {}, false, 0, SHORTCUT_NO_SIGN_FILE_TEXT},
        {4, AREA_WORK, {1}, false, ID_SET_FOLDER_RECIPIENT, ""},
        {4, AREA_WORK, {2}, false, 0, SHORTCUT_NO_RECIPIENT_TEXT},
        {4, AREA_WORK, {3}, false, ID_SET_FOLDER_RECIPIENT, ""},
        {4, AREA_WORK, {4}, false, ID_SET_FILE_RECIPIENT, ""},
        {4, AREA_WORK, {5, 4}, false, ID_SET_FILE_RECIPIENT, ""},
        {4, AREA_WORK, {0}, false, 0, SHORTCUT_NO_RECIPIENT_TEXT},
        {4, AREA_SUBMITTED, {}, false, 0, SHORTCUT_NO_RECIPIENT_TEXT},
        {5, AREA_SUBMITTED, {3}, true, ID_SUBMIT, ""},
        {5, AREA_WORK, {3}, false, 0, SHORTCUT_E8117_TEXT},
        {6, AREA_WORK, {3}, true, ID_CORRESPONDENCE, ""},
        {7, AREA_WORK, {}, false, ID_SYNCHRONIZE, ""},
    };
    CShortcutBar* pBar = m_pFrame->GetShortcutBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.nAction << " area " << c.nArea);
        if (c.nArea == AREA_WORK)
            m_pFrame->SetActiveView(m_pFrame->GetView(AREA_WORK));
        else
            m_pFrame->SetActiveView(m_pFrame->GetView(AREA_SUBMITTED));
        SelectIds(c.selection);
        bCanSubmit = c.bCanSubmit;
        ran.clear();
        m_prompter.Clear();
        int nIndex = -1;
        for (int i = 0; i < pBar->GetItemCount(); ++i)
            if (pBar->GetItemData(i) == c.nAction)
                nIndex = i;
        ASSERT_GE(nIndex, 0);
        QTest::mouseClick(pBar->ItemButton(nIndex), Qt::LeftButton);
        // Posted: the command runs after the click, through the routing.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, c.nCommand == 0 ? std::vector<int>{} : std::vector<int>{c.nCommand});
        EXPECT_EQ(m_prompter.Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        if (c.nAction == 0 || c.nAction == 1 || c.nAction == 5 || c.nAction == 6) {
            EXPECT_EQ(Doc().m_nActiveArea, AREA_WORK);
        }
    }
    // The bar keeps label edits and drags, not folder changes.
    EXPECT_TRUE(m_pFrame->OnOutBarNotify(CShortcutBar::NM_OB_ONLABELENDEDIT, 0));
    EXPECT_TRUE(m_pFrame->OnOutBarNotify(CShortcutBar::NM_OB_DRAGITEM, 0));
    EXPECT_FALSE(m_pFrame->OnOutBarNotify(CShortcutBar::NM_FOLDERCHANGE, 0));
}

// Each item's white label stays readable on the grey bar as the hand goes
// over it and presses it, and while the window waits for a program.
TEST_F(FrameTest, ShortcutLabelsStayReadableInEveryState)
{
    ASSERT_NE(Start(), nullptr);
    ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
    CShortcutBar* pBar = m_pFrame->GetShortcutBar();
    ASSERT_GT(pBar->GetItemCount(), 0);
    // Well readable: the contrast the guidelines ask of large text and of a
    // control's parts.
    constexpr double kReadable = 3.0;
    QWidget* pLast = pBar->ItemButton(pBar->GetItemCount() - 1);
    // Below the last item: on the bar, over no item.
    const QPoint away(pBar->width() / 2, pLast->mapTo(pBar, QPoint(0, pLast->height())).y() + 20);
    ASSERT_LT(away.y(), pBar->height());

    const struct {
        const char* name;
        std::function<void(QToolButton*)> enter;
        std::function<void(QToolButton*)> leave;
    } states[] = {
        {"resting", [&](QToolButton*) { hands::Hover(pBar, away); }, {}},
        {"under the mouse", [](QToolButton* pButton) { hands::Hover(pButton); }, {}},
        {"pressed",
         [](QToolButton* pButton) {
             hands::Hover(pButton);
             QTest::mousePress(pButton->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               pButton->mapTo(pButton->window(), pButton->rect().center()));
         },
         // Released away from the item: nothing is clicked.
         [&](QToolButton*) {
             QTest::mouseRelease(pBar->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                 pBar->mapTo(pBar->window(), away));
         }},
        // While a program the window waits for runs, the window takes no input.
        {"under the mouse of a waiting window",
         [this](QToolButton* pButton) {
             m_pFrame->setEnabled(false);
             hands::Hover(pButton);
         },
         [this](QToolButton*) { m_pFrame->setEnabled(true); }},
    };
    for (const auto& state : states) {
        for (int i = 0; i < pBar->GetItemCount(); ++i) {
            QToolButton* pButton = pBar->ItemButton(i);
            SCOPED_TRACE(std::string(state.name) + ": " + pButton->text().toStdString());
            state.enter(pButton);
            QCoreApplication::processEvents();
            const QImage picture = pButton->grab().toImage();
            const int nLines = static_cast<int>(pButton->text().count('\n')) + 1;
            EXPECT_GE(ShortcutLabelContrast(picture, nLines, pButton->fontMetrics().height()), kReadable);
            if (i == 0)
                SaveWidgetPicture(*pButton, std::string("ShortcutItem-") + state.name);
            if (state.leave)
                state.leave(pButton);
            hands::Hover(pBar, away);
        }
    }
    // Nothing was clicked on the way.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(FrameTest, TemplateGroupSwapsTheLowerPaneBackAndForth)
{
    {
        CWorkAreaFixture fixture(Folder());
        fixture.Switch("TEMPLGROUP_AREA_ON", "1");
    }
    // Views the test can tell apart; each swap makes a new one and builds it.
    std::map<int, int> made;
    std::map<int, int> built;
    ASSERT_NE(Start([&] {
                  for (int nArea : {AREA_SUBMITTED, AREA_TEMPLGROUP})
                      SetViewFactory(nArea, [nArea, &made, &built](CPalodinDoc& doc, QWidget* pParent) {
                          struct CCountingView : CPalodinView {
                              CCountingView(CPalodinDoc& d, int a, QWidget* p, int& n) : CPalodinView(d, a, p), m_n(n) {}
                              void OnUpdate(int nHint, CNode*) override
                              {
                                  if (nHint == 0)
                                      ++m_n;
                              }
                              int& m_n;
                          };
                          ++made[nArea];
                          return new CCountingView(doc, nArea, pParent, built[nArea]);
                      });
              }),
              nullptr);
    const QList<int> sizes = m_pFrame->GetInnerSplitter()->sizes();
    EXPECT_EQ(made[AREA_SUBMITTED], 1);
    for (int nRound = 0; nRound < 2; ++nRound) {
        ASSERT_TRUE(Commands().Run(ID_VIEW_TEMPLATE_GROUP));
        Commands().UpdateStates();
        EXPECT_TRUE(m_pFrame->IsTemplateGroupView());
        EXPECT_EQ(m_pFrame->GetView(AREA_SUBMITTED), nullptr);
        ASSERT_NE(m_pFrame->GetView(AREA_TEMPLGROUP), nullptr);
        EXPECT_EQ(m_pFrame->GetActiveView(), m_pFrame->GetView(AREA_TEMPLGROUP));
        EXPECT_EQ(Doc().m_nActiveArea, AREA_TEMPLGROUP);
        EXPECT_TRUE(Commands().Action(ID_VIEW_TEMPLATE_GROUP)->isChecked());
        EXPECT_EQ(m_pFrame->GetInnerSplitter()->sizes(), sizes);

        ASSERT_TRUE(Commands().Run(ID_VIEW_TEMPLATE_GROUP));
        Commands().UpdateStates();
        EXPECT_FALSE(m_pFrame->IsTemplateGroupView());
        ASSERT_NE(m_pFrame->GetView(AREA_SUBMITTED), nullptr);
        EXPECT_EQ(m_pFrame->GetView(AREA_TEMPLGROUP), nullptr);
        EXPECT_EQ(Doc().m_nActiveArea, AREA_SUBMITTED);
        EXPECT_FALSE(Commands().Action(ID_VIEW_TEMPLATE_GROUP)->isChecked());
        EXPECT_EQ(m_pFrame->GetInnerSplitter()->count(), 2);
    }
    // Each showing was a new view, built anew.
    EXPECT_EQ(made[AREA_SUBMITTED], 3);
    EXPECT_EQ(made[AREA_TEMPLGROUP], 2);
    EXPECT_EQ(built[AREA_SUBMITTED], 3);
    EXPECT_EQ(built[AREA_TEMPLGROUP], 2);
}

TEST_F(FrameTest, LocalTemplateOnlyTogglesTellsTheViewsAndIsKept)
{
    ASSERT_NE(Start(), nullptr);
    std::vector<int> hints;
    QObject::connect(&Doc(), &CPalodinDoc::ViewUpdate, m_pFrame, [&](int nHint, CNode*) { hints.push_back(nHint); });
    Commands().UpdateStates();
    EXPECT_FALSE(Commands().Action(ID_VIEW_LOCAL_TEMPLATE_ONLY)->isChecked());
    ASSERT_TRUE(Commands().Run(ID_VIEW_LOCAL_TEMPLATE_ONLY));
    Commands().UpdateStates();
    EXPECT_TRUE(Commands().Action(ID_VIEW_LOCAL_TEMPLATE_ONLY)->isChecked());
    EXPECT_EQ(hints, std::vector<int>{HINT_TEMPLATES_REBUILT});
    EXPECT_EQ(CIniFile(Folder().IniFile()).GetString("Option", "ShowLocalFormOnly"), "1");
    ASSERT_TRUE(Commands().Run(ID_VIEW_LOCAL_TEMPLATE_ONLY));
    Commands().UpdateStates();
    EXPECT_FALSE(Commands().Action(ID_VIEW_LOCAL_TEMPLATE_ONLY)->isChecked());
    EXPECT_EQ(CIniFile(Folder().IniFile()).GetString("Option", "ShowLocalFormOnly"), "0");
}

// The kept rectangle is the window's outer one, its frame included (the
// offscreen platform frames a window with a border, as a window manager does).
TEST_F(FrameTest, PlacementNormalMaximisedAndOffScreen)
{
    CIniFile ini(Folder().IniFile());
    // The first start: the window, frame and all, is the default rectangle.
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(m_pFrame->frameGeometry().size(), m_pFrame->size());
    EXPECT_EQ(m_pFrame->frameGeometry(), QRect(0, 0, 800, 600));
    Stop();
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Right", -1), 800);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Bottom", -1), 600);

    // Normal: closed at a new place, it comes back there.
    ASSERT_NE(Start(), nullptr);
    m_pFrame->move(40, 30);
    m_pFrame->resize(700, 500);
    QCoreApplication::processEvents();
    const QRect placed = m_pFrame->frameGeometry();
    Stop();
    EXPECT_EQ(ini.GetString("Application", "ShowStatus"), "0");
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Left", -1), 40);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Top", -1), 30);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Right", -1), placed.x() + placed.width());
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Bottom", -1), placed.y() + placed.height());
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(m_pFrame->isMaximized());
    EXPECT_EQ(m_pFrame->frameGeometry(), placed);
    EXPECT_EQ(m_pFrame->size(), QSize(700, 500));

    // Maximised: the rectangle of the last normal state stays kept.
    m_pFrame->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_pFrame->isMaximized());
    Stop();
    EXPECT_EQ(ini.GetString("Application", "ShowStatus"), "1");
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Left", -1), placed.x());
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Right", -1), placed.x() + placed.width());
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(m_pFrame->isMaximized());
    Stop();

    // A rectangle on a screen that is gone comes back on the primary one.
    KeepPlacement(ini, 0, QRect(5000, 4000, 600, 450));
    ASSERT_NE(Start(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(m_pFrame->geometry().topLeft())) << m_pFrame->geometry().x();
    EXPECT_EQ(m_pFrame->frameGeometry().size(), QSize(600, 450));
}

// A window kept maximised comes back maximised and, un-maximised, returns to
// the rectangle of its last normal state: the one the ini file kept, or the
// one it had before it was maximised and closed.
TEST_F(FrameTest, UnmaximisedTheWindowReturnsToItsNormalRectangle)
{
    CIniFile ini(Folder().IniFile());
    // The window system answers with the normal rectangle a moment later.
    const auto unmaximise = [this] {
        const QRect maximised = m_pFrame->frameGeometry();
        m_pFrame->showNormal();
        return hands::WaitFor([&] { return !m_pFrame->isMaximized() && m_pFrame->frameGeometry() != maximised; },
                              1000);
    };
    KeepPlacement(ini, 1, QRect(100, 100, 800, 600));
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(m_pFrame->isMaximized());
    unmaximise();
    EXPECT_EQ(m_pFrame->frameGeometry(), QRect(100, 100, 800, 600));

    // Moved, maximised and closed: the place before the maximising is kept.
    m_pFrame->move(60, 50);
    QCoreApplication::processEvents();
    const QRect moved = m_pFrame->frameGeometry();
    ASSERT_EQ(moved, QRect(60, 50, 800, 600));
    m_pFrame->showMaximized();
    ASSERT_TRUE(hands::WaitFor([this] { return m_pFrame->isMaximized(); }));
    Stop();
    EXPECT_EQ(ini.GetString("Application", "ShowStatus"), "1");
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Left", -1), 60);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Top", -1), 50);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Right", -1), 860);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Bottom", -1), 650);
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(m_pFrame->isMaximized());
    unmaximise();
    EXPECT_EQ(m_pFrame->frameGeometry(), moved);

    // Closed maximised without ever being normal: the kept rectangle stays.
    m_pFrame->showMaximized();
    ASSERT_TRUE(hands::WaitFor([this] { return m_pFrame->isMaximized(); }));
    Stop();
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_pFrame->isMaximized());
    Stop();
    EXPECT_EQ(ini.GetString("Application", "ShowStatus"), "1");
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Left", -1), 60);
    EXPECT_EQ(ini.GetInt("Application", "MainFrm_Bottom", -1), 650);
}

// The trees keep the width they were given (kept in the ini file, or dragged)
// whatever the window's width; the properties pane takes the rest.
TEST_F(FrameTest, TreesKeepTheirWidthThePaneTakesTheRest)
{
    const struct {
        const char* name;
        int nKept; // Workarea_y in the ini file, 0 for none
        int nTrees; // the trees' width it gives
    } cases[] = {
        {"a new installation", 0, 360},
        {"a width kept", 250, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewFolder();
        if (c.nKept != 0)
            CIniFile(Folder().IniFile()).WriteString("Application", "Workarea_y", std::to_string(c.nKept));
        ASSERT_NE(Start(), nullptr);
        QSplitter* pMiddle = m_pFrame->GetMiddleSplitter();
        const auto trees = [pMiddle] { return pMiddle->sizes().value(0); };
        const auto pane = [pMiddle] { return pMiddle->sizes().value(1); };
        const auto rest = [pMiddle, trees] { return pMiddle->width() - trees() - pMiddle->handleWidth(); };
        EXPECT_EQ(trees(), c.nTrees);
        EXPECT_EQ(pane(), rest());

        // A wider window (maximised on a larger screen): all of it to the pane.
        const int nPane = pane();
        m_pFrame->resize(m_pFrame->width() + 800, m_pFrame->height() + 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(trees(), c.nTrees);
        EXPECT_EQ(pane(), nPane + 800);

        // The bar dragged by hand: the trees keep the new width, also when the
        // window becomes narrow again.
        hands::Drag(pMiddle->handle(1), QPoint(-100, 0));
        EXPECT_EQ(trees(), c.nTrees - 100);
        m_pFrame->resize(m_pFrame->width() - 800, m_pFrame->height() - 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(trees(), c.nTrees - 100);
        EXPECT_EQ(pane(), rest());
        Stop();
        EXPECT_EQ(CIniFile(Folder().IniFile()).GetInt("Application", "Workarea_y", -1), c.nTrees - 100);
    }
}

TEST_F(FrameTest, PaneSizesAreKeptAndComeBack)
{
    ASSERT_NE(Start(), nullptr);
    m_pFrame->resize(800, 600);
    QCoreApplication::processEvents();
    QSplitter* pMiddle = m_pFrame->GetMiddleSplitter();
    QSplitter* pInner = m_pFrame->GetInnerSplitter();
    const int nMiddle = pMiddle->sizes()[0] + pMiddle->sizes()[1];
    const int nInner = pInner->sizes()[0] + pInner->sizes()[1];
    pMiddle->setSizes({nMiddle - 200, 200});
    pInner->setSizes({nInner - 150, 150});
    const QList<int> middle = pMiddle->sizes();
    const QList<int> inner = pInner->sizes();
    // The shortcut bar's column starts at its ideal width, below the top band.
    EXPECT_EQ(m_pFrame->GetShortcutBar()->width(), CMainFrame::kShortcutBarWidth);
    EXPECT_EQ(m_pFrame->GetShortcutBar()->y(), CFlatSplitterWnd::kTopBand);
    const int nMiddleHeight = pMiddle->height();
    Stop();

    CIniFile ini(Folder().IniFile());
    EXPECT_EQ(ini.GetInt("Application", "Workarea_x", -1), inner[0]);
    EXPECT_EQ(ini.GetInt("Application", "Submitarea_x", -1), inner[1]);
    EXPECT_EQ(ini.GetInt("Application", "Workarea_y", -1), middle[0]);
    EXPECT_EQ(ini.GetInt("Application", "Submitarea_y", -1), middle[0]);
    EXPECT_EQ(ini.GetInt("Application", "Templatearea_x", -1), nMiddleHeight);
    EXPECT_EQ(ini.GetInt("Application", "Templatearea_y", -1), middle[1]);

    ASSERT_NE(Start(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pFrame->GetMiddleSplitter()->sizes(), middle);
    EXPECT_EQ(m_pFrame->GetInnerSplitter()->sizes(), inner);
}

TEST_F(FrameTest, OutstandingPaneIsBlankWithoutOneAndDrawnWithOne)
{
    COutstandingPane pane;
    pane.resize(pane.sizeHint().width(), 20);
    pane.SetText(NO_OUTSTANDING_TEXT);
    const QImage blank = pane.grab().toImage();
    EXPECT_TRUE(IsBlank(blank));
    SaveWidgetPicture(pane, "OutstandingPaneBlank");

    pane.SetText(OUTSTANDING_TEXT);
    pane.resize(pane.sizeHint().width(), 20);
    const QImage drawn = pane.grab().toImage();
    SaveWidgetPicture(pane, "OutstandingPaneDrawn");
    EXPECT_FALSE(IsBlank(drawn));
    // The bitmap fills a square of the pane's height at the left edge (its red
    // cross), the text begins 10 pixels to the right of it.
    const int nSquare = drawn.height();
    bool bRed = false;
    for (int y = 0; y < nSquare; ++y)
        for (int x = 0; x < nSquare; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                bRed = true;
        }
    EXPECT_TRUE(bRed);
    const QRgb background = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = nSquare; x < nSquare + 10 && x < drawn.width(); ++x) {
            EXPECT_EQ(drawn.pixel(x, y), background) << x << "," << y;
        }
    EXPECT_GE(pane.sizeHint().width(), pane.fontMetrics().horizontalAdvance(OUTSTANDING_TEXT) + nSquare + 10);
}

TEST_F(FrameTest, PeriodicCheckWaitsBehindAHeldDialog)
{
    ASSERT_NE(Start(), nullptr);
    // A modal dialog held open until the first tick came: the check is skipped.
    CScriptedDialogRunner runner;
    runner.Then([&](QDialog&) {
        ProcessEventsUntil([&] { return m_pFrame->SkippedTickCount() >= 1 || m_pFrame->TickCount() >= 1; }, 4000);
        return static_cast<int>(QDialog::Accepted);
    });
    QDialog dialog(m_pFrame);
    dialog.setObjectName("Held");
    RunDialog(dialog);
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"Held"});
    EXPECT_EQ(m_pFrame->SkippedTickCount(), 1);
    EXPECT_EQ(m_pFrame->TickCount(), 0);
    // Timer 1 took over; once the dialog has gone, its ticks run the check.
    EXPECT_TRUE(m_pFrame->findChild<QTimer*>("Timer1")->isActive());
    EXPECT_FALSE(m_pFrame->IsPeriodicCheckBlocked());
    // So does a message held open, and the wait popup.
    {
        CModalScope message;
        EXPECT_TRUE(m_pFrame->IsPeriodicCheckBlocked());
    }
    Doc().ShowWaitMessage("Downloading project list.");
    EXPECT_TRUE(m_pFrame->IsPeriodicCheckBlocked());
    Doc().HideWaitMessage();
    EXPECT_FALSE(m_pFrame->IsPeriodicCheckBlocked());
}

TEST_F(FrameTest, EditStatesFollowTheActiveController)
{
    {
        CWorkAreaFixture fixture(Folder());
        fixture.Project(1, "P1");
        fixture.Folder(2, 1, "Drawings");
        fixture.File(3, 2, "plan.pdf");
    }
    ASSERT_NE(Start(), nullptr);
    // The Work Area's controller answers what its tree may do.
    struct CEditRules {
        bool bCopy = false;
        bool bDelete = false;
    } rules;
    struct CEditView : CPalodinView {
        struct CCommands : CAreaCommands {
            CCommands(CPalodinDoc& doc, CEditRules& r) : CAreaCommands(doc, AREA_SUBMITTED), m_r(r) {}
            bool CanCopy() const override { return m_r.bCopy; }
            bool CanDelete() const override { return m_r.bDelete; }
            void OnDelete() override { ++m_nDeletes; }
            CEditRules& m_r;
            int m_nDeletes = 0;
        };
        CEditView(CPalodinDoc& doc, QWidget* pParent, CEditRules& r) : CPalodinView(doc, AREA_SUBMITTED, pParent)
        {
            SetController(std::make_unique<CCommands>(doc, r));
        }
    };
    Stop();
    ASSERT_NE(Start([&] {
                  SetViewFactory(AREA_SUBMITTED, [&rules](CPalodinDoc& doc, QWidget* pParent) {
                      return new CEditView(doc, pParent, rules);
                  });
              }),
              nullptr);
    CPalodinView* pLower = m_pFrame->GetView(AREA_SUBMITTED);
    auto* pLowerCommands = static_cast<CEditView::CCommands*>(pLower->GetController());
    EXPECT_EQ(m_pFrame->GetAreaTree(AREA_SUBMITTED), pLower->GetController());
    EXPECT_EQ(m_pFrame->GetAreaTree(AREA_WORK), WorkCommands());

    rules.bCopy = true;
    rules.bDelete = true;
    // The Work Area is active: the lower pane's rules do not count.
    ExpandAll();
    SelectIds({0});
    Commands().UpdateStates();
    EXPECT_EQ(Doc().m_nActiveArea, AREA_WORK);
    const bool bWorkDelete = WorkCommands()->CanDelete();
    EXPECT_EQ(Commands().Action(ID_EDIT_DELETE)->isEnabled(), bWorkDelete);

    // Focus moves to the lower pane: its controller's rules count.
    pLower->setFocus();
    m_pFrame->SetActiveView(pLower);
    QCoreApplication::processEvents();
    Commands().UpdateStates();
    EXPECT_EQ(Doc().m_nActiveArea, AREA_SUBMITTED);
    EXPECT_TRUE(Commands().Action(ID_EDIT_COPY)->isEnabled());
    EXPECT_TRUE(Commands().Action(ID_EDIT_DELETE)->isEnabled());
    rules.bDelete = false;
    // A rule that changed meanwhile is asked again when the command runs.
    EXPECT_FALSE(Commands().Run(ID_EDIT_DELETE));
    EXPECT_EQ(pLowerCommands->m_nDeletes, 0);
    EXPECT_FALSE(Commands().Action(ID_EDIT_DELETE)->isEnabled());
    rules.bDelete = true;
    EXPECT_TRUE(Commands().Run(ID_EDIT_DELETE));
    EXPECT_EQ(pLowerCommands->m_nDeletes, 1);
}

TEST_F(FrameTest, DeleteInALabelEditEditsTheName)
{
    {
        CWorkAreaFixture fixture(Folder());
        fixture.Project(1, "P1");
        fixture.Folder(2, 1, "Drawings");
        fixture.File(3, 2, "plan.pdf");
    }
    ASSERT_NE(Start(), nullptr);
    m_pFrame->activateWindow();
    ExpandAll();
    SelectIds({3});
    Tree()->setFocus();
    Tree()->editItem(Item(3), 0);
    QCoreApplication::processEvents();
    auto* pEdit = Tree()->findChild<QLineEdit*>();
    ASSERT_NE(pEdit, nullptr);
    pEdit->setFocus();
    pEdit->setCursorPosition(0);
    const int nDeletesBefore = Commands().RunCount(ID_EDIT_DELETE);
    QTest::keyClick(pEdit, Qt::Key_Delete);
    EXPECT_EQ(pEdit->text(), "lan.pdf");
    EXPECT_EQ(Commands().RunCount(ID_EDIT_DELETE), nDeletesBefore);
    EXPECT_NE(Item(3), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Folder().DataRoot() / "work/P1/Drawings/plan.pdf"));
    QTest::keyClick(pEdit, Qt::Key_Escape);
}

TEST(FlatSplitterLayout, IdealSizesTheLastTakesTheRestANarrowColumnCollapsesLeftwards)
{
    struct Case {
        int nTotal;
        std::vector<int> ideals;
        std::vector<int> minimums;
        std::vector<int> sizes;
    };
    const std::vector<Case> cases = {
        {800, {80, 0}, {0, 0}, {80, 716}},
        {50, {80, 0}, {0, 0}, {50, 0}},
        // The rest is below the last column's minimum: hidden, its room and bar to the left.
        {100, {80, 0}, {0, 30}, {100, 0}},
        {800, {80, 300, 0}, {0, 0, 500}, {80, 716, 0}},
        // An ideal size below the minimum counts as nothing.
        {800, {80, 10, 0}, {0, 20, 0}, {80, 0, 712}},
        // No room left: nothing for the columns after.
        {82, {80, 100, 0}, {0, 0, 0}, {82, 0, 0}},
        {0, {80, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<int> sizes = CFlatSplitterWnd::LayOut(c.nTotal, c.ideals, c.minimums, 4);
        EXPECT_EQ(sizes, c.sizes) << c.nTotal;
    }
}

}  // namespace

// Ctrl+P goes to the active view. An area view runs the print dialog through
// the dialog runner and prints one page, empty since the views draw nothing on
// paper; cancelled, nothing is printed; a job that cannot start says so. The
// properties pane does not print.
TEST_F(FrameTest, PrintGoesToTheActiveAreaView)
{
    {
        CWorkAreaFixture fixture(Folder());
        fixture.Switch("TEMPLGROUP_AREA_ON", "1");
        fixture.Project(1, "P1");
    }
    ASSERT_NE(Start(), nullptr);
    ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
    CScriptedDialogRunner runner;
    CTempDir tmp;
    const auto printTo = [&runner](const std::filesystem::path& path) {
        runner.Then([path](QDialog& dlg) {
            auto* pDlg = dynamic_cast<QPrintDialog*>(&dlg);
            if (pDlg == nullptr)
                return int(QDialog::Rejected);
            SaveWidgetPicture(dlg, "FramePrintDialog");
            pDlg->printer()->setOutputFormat(QPrinter::PdfFormat);
            pDlg->printer()->setOutputFileName(QString::fromStdString(path.string()));
            return int(QDialog::Accepted);
        });
    };
    // The number of pages of a PDF file, as pdfinfo reads it where it is
    // installed, else as the file's page tree says.
    const auto pages = [](const std::filesystem::path& path) {
        std::string text;
        if (!QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
            if (RunCommand({"pdfinfo", path.string()}, &text) != 0)
                return -1;
            const auto at = text.find("Pages:");
            return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
        }
        text = ReadFile(path);
        const auto at = text.find("/Type /Pages");
        const auto count = text.find("/Count ", at);
        return at == std::string::npos || count == std::string::npos ? -1 : std::atoi(text.c_str() + count + 7);
    };
    // The user clicks into a pane (it becomes the active view) and presses Ctrl+P.
    const auto focusPane = [this](QWidget* pWidget) {
        m_pFrame->activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([this] { return QApplication::activeWindow() == m_pFrame; }, 2000));
        pWidget->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    };
    const auto pressCtrlP = [this] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };

    const struct {
        const char* name;
        int nArea;
    } views[] = {{"Work Area", AREA_WORK}, {"Submitted Area", AREA_SUBMITTED}, {"Template Group Area", AREA_TEMPLGROUP}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        if (v.nArea == AREA_TEMPLGROUP) {
            ASSERT_TRUE(Commands().Run(ID_VIEW_TEMPLATE_GROUP));
        }
        CPalodinView* pView = m_pFrame->GetView(v.nArea);
        ASSERT_NE(pView, nullptr);
        focusPane(pView->GetTree());
        EXPECT_EQ(Doc().m_nActiveArea, v.nArea);
        Commands().UpdateStates();
        EXPECT_TRUE(Commands().Action(ID_FILE_PRINT)->isEnabled());
        const std::size_t nBefore = runner.Dialogs().size();

        // Cancelled: nothing printed, nothing said.
        const auto pdf = tmp / (std::string(v.name) + ".pdf");
        pressCtrlP();
        ASSERT_EQ(runner.Dialogs().size(), nBefore + 1);
        EXPECT_EQ(runner.Dialogs().back(), "PrintDlg");
        EXPECT_FALSE(std::filesystem::exists(pdf));

        // Printed to a file: one page.
        printTo(pdf);
        focusPane(pView->GetTree());
        pressCtrlP();
        ASSERT_EQ(runner.Dialogs().size(), nBefore + 2);
        ASSERT_TRUE(std::filesystem::is_regular_file(pdf));
        EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0U);
        EXPECT_EQ(pages(pdf), 1);
        EXPECT_TRUE(m_prompter.Messages().empty());

        // A file that cannot be written: the job cannot start.
        printTo(tmp / "no such folder" / "page.pdf");
        ASSERT_TRUE(Commands().Run(ID_FILE_PRINT));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Could not start print job."});
        EXPECT_FALSE(std::filesystem::exists(tmp / "no such folder"));
        m_prompter.Clear();
    }

    // The properties pane takes no Print: disabled, and no dialog.
    auto* pBrowser = m_pFrame->GetView(AREA_PROPERTIES)->findChild<QWidget*>("1294");
    ASSERT_NE(pBrowser, nullptr);
    focusPane(pBrowser);
    EXPECT_EQ(Doc().m_nActiveArea, AREA_PROPERTIES);
    Commands().UpdateStates();
    EXPECT_FALSE(Commands().Action(ID_FILE_PRINT)->isEnabled());
    const std::size_t nBefore = runner.Dialogs().size();
    EXPECT_FALSE(Commands().Run(ID_FILE_PRINT));
    pressCtrlP();
    EXPECT_EQ(runner.Dialogs().size(), nBefore);
}
