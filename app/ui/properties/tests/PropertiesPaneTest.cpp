// The properties pane in the real main window on a fresh folder: the file each
// kind of node writes and the page the browser shows, the switches, failures,
// hostile names and stylesheets, and the template page's stale tree.
#include "BrowserView.h"
#include "Database.h"
#include "FreshAppFolder.h"
#include "Golden.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "SplashWindow.h"
#include "TempDir.h"
#include "UiTestSupport.h"
#include "UserInput.h"
#include "WidgetPicture.h"
#include "Workspace.h"
#include "frame/MainFrame.h"
#include "properties/FormTemplatePage.h"
#include "properties/MyPropertyPage.h"
#include "properties/PropertyFormView.h"
#include "templates/TemplateTree.h"
#include "widgets/IconButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The title goes in as raw XML, so a caller must escape it: "&lt;Tower&gt;" in the file is
// "<Tower>" on the page.
constexpr char kProfile[] =
    "<?xml version=\"1.0\" ?>\n<?xml-stylesheet type=\"text/xsl\" href=\"%HREF%\"?>\n<?filetype type=\"MasterProfile\"?>\n"
    "<zuroot><project><profile><title>%TITLE%</title></profile><reference_no>%REF%</reference_no></project></zuroot>\n";

std::string Profile(const std::string& ref, const std::string& title, const std::string& href = "ZU_Project.xsl")
{
    // Each placeholder is replaced where it is first found. The counts 6, 7 and 5 are the lengths
    // of "%HREF%", "%TITLE%" and "%REF%" and must change with them.
    std::string text = kProfile;
    text.replace(text.find("%HREF%"), 6, href);
    text.replace(text.find("%TITLE%"), 7, title);
    text.replace(text.find("%REF%"), 5, ref);
    return text;
}

// Gives each test its own folder, database and running main window; the tests pick nodes by the
// ids inserted here. Members are destroyed in reverse order, so m_folder, declared first, outlives
// the application that works in it.
class PropertiesPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        PostponeSyncReminder(m_folder);
        {
            // The inner block destroys this CDatabase before InitInstance() starts the application
            // on the folder.
            CDatabase db;
            db.Open(m_folder.Database());
            auto exec = [&db](const std::string& sql, const CDbParams& params = {}) { db.Execute(sql, params); };
            auto work = [&](int id, int parent, const std::string& name, const std::string& type) {
                exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,?)",
                     {id, parent, name, type});
            };
            // A reference names its node in one area and has 0 for the other. Type 1 belongs to A2
            // and S2, the two that are expected on the Sidemoor pages; the other references have
            // type 0.
            auto ref = [&](const std::string& name, int type, int workId, int submitId) {
                exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?,?,?,?)",
                     {name, type, workId, submitId});
            };
            work(1, 0, "P1", "PJ");
            ref("P1", 0, 1, 0);
            work(2, 1, "Stage A", "FD");
            exec("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (2)");
            work(3, 2, "plan.dwg", "FL");
            // The remarks mix "\r\n" and "\n" and are bound as a parameter, so both line ends
            // reach the table as they are. The golden file and the search for "second" depend on
            // this text.
            exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, REMARKS, ORG_FILENAME) VALUES (3, 'plan.dwg', ?, 'BP1.xfdl')",
                 {std::string("first\r\nsecond\nthird")});
            work(4, 0, "A2", "PJ");
            ref("A2", 1, 4, 0);
            work(5, 0, "P3", "PJ"); // no profile
            ref("P3", 0, 5, 0);
            // Markup and an entity in a name; HostileNamesAndStylesheets expects to read it back
            // letter for letter.
            work(6, 1, "<b>x</b>&amp;", "FD");
            exec("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (6)");
            work(7, 0, "P7", "PJ"); // its profile names a stylesheet by a path
            ref("P7", 0, 7, 0);
            work(8, 0, "P8", "PJ"); // by an address
            ref("P8", 0, 8, 0);

            auto submit = [&](int id, int parent, const std::string& name, const std::string& type) {
                exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (?,?,?,?,1)",
                     {id, parent, name, type});
            };
            // Each submission hangs under project 21. Types 1 and 2 both lead to the Submission
            // page, type 3 to the Correspondence page; the remaining columns are the same for all
            // three.
            auto submission = [&](int id, const std::string& number, int type) {
                submit(id, 21, number, "SM");
                exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER, "
                     "LAST_SUB_REF, CORR_REPLY_NO) VALUES (?,?,?,'2004-03-07 14:05:09','SUCCESS','alice','S123','R9')",
                     {id, number, type});
            };
            submit(21, 0, "S1", "PJ");
            ref("S1", 0, 0, 21);
            submit(22, 0, "S2", "AP");
            ref("S2", 1, 0, 22);
            submission(23, "S123", 1);
            submission(24, "S124", 2);
            submission(25, "C300", 3);
            // The folder lies in submission 23 and the file in that folder, so 27 is reached
            // through 21, 23 and 26.
            submit(26, 23, "Plans", "FD");
            exec("INSERT INTO ZU_SUBMITFOLDER (NODE_ID) VALUES (26)");
            submit(27, 26, "a.pdf", "FL");
            exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME) VALUES (27, 'a.pdf')");
            // Three forms for the template page.
            exec("INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) "
                 "VALUES (1, 0, 'Forms', 'FD', 1, 'A'), (2, 1, 'Grey form', 'FL', 1, 'A')");
            exec("INSERT INTO ZU_TemplateFolder (NODE_ID, FOLDER_NAME, CREATABLE, EXPAND) VALUES (1, 'Forms', 1, 1)");
            exec("INSERT INTO ZU_Form (FORM_NODEID, FORM_NAME, FILENAME, URI) VALUES (2, 'G1', 'g1.xfdl', 1)");
        }
        // The profiles lie in folders named after the project reference. P3 gets none on purpose:
        // its node 5 is the project without a profile.
        const fs::path profiles = m_folder.DataRoot() / "ProjectProfile";
        WriteFile(profiles / "P1" / "MasterProfile.XML", Profile("P1", "Harbour &lt;Tower&gt; &amp; Co"));
        WriteFile(profiles / "A2" / "MasterProfile.XML", Profile("A2", "Annex"));
        WriteFile(profiles / "S1" / "MasterProfile.XML", Profile("S1", "Submitted one"));
        WriteFile(profiles / "S2" / "MasterProfile.XML", Profile("S2", "Submitted annex"));
        // From the XML folder this path leads to x.xsl in the data root, a file that
        // HostileNamesAndStylesheets writes.
        WriteFile(profiles / "P7" / "MasterProfile.XML", Profile("P7", "Seven", "../x.xsl"));
        WriteFile(profiles / "P8" / "MasterProfile.XML", Profile("P8", "Eight", "http://h/x.xsl"));

        InstallWorkspace(m_app);
        // Database and profiles must be complete by now. A failed ASSERT here skips the test body,
        // but TearDown() still runs, which is why it checks m_pFrame for null.
        ASSERT_TRUE(m_app.InitInstance());
        m_pFrame = dynamic_cast<CMainFrame*>(m_app.GetMainFrame());
        ASSERT_NE(m_pFrame, nullptr);
        m_pView = dynamic_cast<CPropertyFormView*>(m_pFrame->GetView(AREA_PROPERTIES));
        ASSERT_NE(m_pView, nullptr);
    }
    void TearDown() override
    {
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        if (m_pFrame != nullptr)
            m_pFrame->close();
        m_app.ExitInstance();
        // No event loop runs after the test, so objects given to deleteLater() are deleted here,
        // while the fixture's members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CPalodinDoc& Doc() { return *m_app.GetDocument(); }
    CNode* Work(int id) { return Doc().m_pWorkArea->FindNode(id); }
    CNode* Submitted(int id) { return Doc().m_pSubmittedArea->FindNode(id); }
    fs::path Xml(const std::string& name) { return m_folder.DataRoot() / "XML" / name; }
    CMyPropertyPage& Page() { return *m_pView->Sheet()->PropertiesPage(); }
    CBrowserView& Browser() { return *Page().Browser(); }
    // The file name alone, so that the tests need not know the fresh folder's path.
    std::string Shown() { return fs::path(Browser().Page()).filename().string(); }
    std::string Text() { return Browser().toPlainText().toStdString(); }

    CFreshAppFolder m_folder{true};
    CScriptedPrompter m_prompter;
    CPalodinApp m_app;
    CMainFrame* m_pFrame = nullptr;
    CPropertyFormView* m_pView = nullptr;
};

TEST_F(PropertiesPaneTest, EachKindOfNodeWritesItsFileAndShowsItsPage)
{
    // The start page, before any node has been selected.
    EXPECT_EQ(Shown(), "index.htm");
    // The null columns choose the checks. Without pszXml a row ends after the page's name and
    // text. With pszGolden the file is compared with the golden one, with pszProfile with that
    // project's profile; with neither, as for node 24, it only has to be well-formed.
    struct Row {
        int nHint;
        int nId;
        const char* pszXml;    // nullptr: no file
        const char* pszHtml;
        const char* pszGolden; // nullptr: a copy of the profile
        const char* pszProfile;
        const char* pszText;   // what the page says
    } rows[] = {
        {HINT_SHOW_WORK_NODE, 0, nullptr, "index.htm", nullptr, nullptr, "Select a project"},
        {HINT_SHOW_WORK_NODE, 1, "Project.xml", "Project.html", nullptr, "P1", "Harbour <Tower> & Co"},
        {HINT_SHOW_WORK_NODE, 4, "Sidemoor.xml", "Sidemoor.html", nullptr, "A2", "Annex"},
        {HINT_SHOW_WORK_NODE, 2, "ProjectFolder.xml", "ProjectFolder.html", "ProjectFolder.xml", nullptr, "Stage A"},
        {HINT_SHOW_WORK_NODE, 3, "ProjectDoc.xml", "ProjectDoc.html", "ProjectDoc.xml", nullptr, "second"},
        {HINT_SHOW_SUBMIT_NODE, 0, nullptr, "index.htm", nullptr, nullptr, "Select a project"},
        {HINT_SHOW_SUBMIT_NODE, 21, "SubmissionProject.xml", "SubmissionProject.html", nullptr, "S1", "Submitted one"},
        {HINT_SHOW_SUBMIT_NODE, 22, "SubmissionSidemoor.xml", "SubmissionSidemoor.html", nullptr, "S2", "Submitted annex"},
        {HINT_SHOW_SUBMIT_NODE, 23, "Submission.xml", "Submission.html", "Submission.xml", nullptr, "S123"},
        {HINT_SHOW_SUBMIT_NODE, 25, "Correspondence.xml", "Correspondence.html", "Correspondence.xml", nullptr, "R9"},
        {HINT_SHOW_SUBMIT_NODE, 26, "SubmissionFolder.xml", "SubmissionFolder.html", "SubmissionFolder.xml", nullptr, "Plans"},
        {HINT_SHOW_SUBMIT_NODE, 27, "SubmissionDoc.xml", "SubmissionDoc.html", "SubmissionDoc.xml", nullptr, "a.pdf"},
        // A resubmission is written and shown as a submission.
        {HINT_SHOW_SUBMIT_NODE, 24, "Submission.xml", "Submission.html", nullptr, nullptr, "Resubmission"},
    };
    // The rows share one window, so each page has to replace the one before it. Nodes 23 and 24
    // write the same Submission.xml; the golden check of 23 is done before 24 overwrites it.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.nHint) + " " + std::to_string(row.nId));
        // Id 0 has no row in the database, yet FindNode(0) must find a node in either area: the
        // one that stands for no selection.
        CNode* pNode = row.nHint == HINT_SHOW_WORK_NODE ? Work(row.nId) : Submitted(row.nId);
        ASSERT_NE(pNode, nullptr);
        // No events are processed between this call and the checks, so the file must be written
        // and the page loaded by the time it returns.
        Doc().UpdateAllViews(row.nHint, pNode);
        EXPECT_EQ(Shown(), row.pszHtml);
        EXPECT_NE(Text().find(row.pszText), std::string::npos) << Text();
        if (row.pszXml == nullptr)
            continue;
        EXPECT_TRUE(Browser().ShowsTransformedXml());
        const std::string written = ReadFile(Xml(row.pszXml));
        if (row.pszGolden != nullptr) {
            EXPECT_TRUE(MatchesGolden(written, SourcePath(std::string("app/ui/properties/tests/golden/") + row.pszGolden)));
        } else if (row.pszProfile != nullptr) {
            // Equal byte for byte: a project's file is its profile, copied and not written anew.
            EXPECT_EQ(written, ReadFile(m_folder.DataRoot() / "ProjectProfile" / row.pszProfile / "MasterProfile.XML"));
        }
        // xmllint ends with 0 only if the file parses; --noout keeps it from printing the
        // document. The tool must be installed where the tests run.
        EXPECT_EQ(RunCommand({"xmllint", "--noout", Xml(row.pszXml).string()}), 0);
    }
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(3));
    SaveWidgetPicture(*m_pView, "PropertiesPane-file");
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(1));
    SaveWidgetPicture(*m_pView, "PropertiesPane-project");
    Doc().UpdateAllViews(HINT_SHOW_SUBMIT_NODE, Submitted(25));
    SaveWidgetPicture(*m_pView, "PropertiesPane-correspondence");
}

TEST_F(PropertiesPaneTest, SwitchesShapeTheFilePages)
{
    // An UPDATE, so the switch must already have its row in ZU_System; for an unknown name it
    // would change nothing. The value is stored as text.
    auto setSwitch = [this](const char* pszName, const char* pszValue) {
        Doc().m_database.Execute("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {std::string(pszValue), std::string(pszName)});
    };
    setSwitch("Recipient_On", "0");
    // The application is not restarted after the change, so the switch has to be read when the
    // file is written.
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(3));
    EXPECT_EQ(ReadFile(Xml("ProjectDoc.xml")).find("recipient="), std::string::npos);
    setSwitch("CHECKLIST_ON", "1");
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(2));
    EXPECT_NE(ReadFile(Xml("ProjectFolder.xml")).find("checklist=\"None\""), std::string::npos);
    // The attribute in the file is not enough: the stylesheet has to bring it onto the page too.
    EXPECT_NE(Text().find("None"), std::string::npos);
}

TEST_F(PropertiesPaneTest, ThePageAlwaysBelongsToTheSelectedNode)
{
    // A folder's page has to be up first. Otherwise the index.htm expected below could simply be
    // the one left from the start.
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(2));
    ASSERT_EQ(Shown(), "ProjectFolder.html");
    // A project without a profile: index.htm, not the folder's page.
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(5));
    EXPECT_EQ(Shown(), "index.htm");
    // No other project was selected in this test, so a Project.xml could only come from node 5.
    EXPECT_FALSE(fs::exists(Xml("Project.xml")));
    // A save that fails: index.htm, and the folder's old file stays.
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(2));
    const std::string old = ReadFile(Xml("ProjectFolder.xml"));
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(3));
    // A directory in the file's place makes the save fail whatever rights the tests run with; a
    // write-protected file would not stop an administrator.
    fs::remove(Xml("ProjectDoc.xml"));
    fs::create_directory(Xml("ProjectDoc.xml"));
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(3));
    EXPECT_EQ(Shown(), "index.htm");
    // The failed save was for ProjectDoc.xml, so the file of the folder selected before it must be
    // untouched.
    EXPECT_EQ(ReadFile(Xml("ProjectFolder.xml")), old);
}

TEST_F(PropertiesPaneTest, HostileNamesAndStylesheets)
{
    // A name with markup shows as it is written.
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(6));
    EXPECT_EQ(Shown(), "ProjectFolder.html");
    EXPECT_TRUE(Browser().ShowsTransformedXml());
    // Had the name been taken as markup, the plain text would read "x&" and this search would
    // fail.
    EXPECT_NE(Text().find("<b>x</b>&amp;"), std::string::npos) << Text();
    // A stylesheet named by a path or an address is not followed: the page of
    // the same name is shown instead.
    WriteFile(m_folder.DataRoot() / "x.xsl", "<xsl:stylesheet version=\"1.0\" "
                                              "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                                              "match=\"/\">OUTSIDE</xsl:template></xsl:stylesheet>");
    // Node 7's profile leads to the stylesheet just written, which puts OUTSIDE on the page if it
    // is followed; node 8's names an http address. Both must end on the plain Project.html with
    // its "cannot be shown" text.
    for (int nId : {7, 8}) {
        SCOPED_TRACE(nId);
        Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(nId));
        EXPECT_EQ(Shown(), "Project.html");
        EXPECT_FALSE(Browser().ShowsTransformedXml());
        EXPECT_EQ(Text().find("OUTSIDE"), std::string::npos);
        EXPECT_NE(Text().find("cannot be shown"), std::string::npos);
    }
    // Nothing is read outside the XML folder, not even a page asked for.
    CTempDir outside;
    WriteFile(outside.Path() / "secret.html", "<p>SECRET</p>");
    // The page exists and is asked for by its full path, so its text cannot be absent merely
    // because the file was not found.
    Browser().Navigate((outside.Path() / "secret.html").string());
    EXPECT_EQ(Text().find("SECRET"), std::string::npos);
}

// The template page stands behind "Properties" at the start and makes its
// controls when first shown, in a pane that may have grown since: they must lie
// where a page made at the start would have laid them out, show, and activate
// the pane when clicked.
TEST_F(PropertiesPaneTest, TemplatePageMadeWhenFirstShownLaysOutAsAPageMadeAtTheStart)
{
    CMyPropertySheet& sheet = *m_pView->Sheet();
    CFormTemplatePage& templates = *sheet.TemplatePage();
    // Asked before anything else touches the page, while its controls are still to be made.
    EXPECT_FALSE(templates.IsBuilt());
    // The pane grows while the template page is behind the other tab, so the page's controls are
    // made later, at a size other than the one they were designed for.
    m_pFrame->resize(1400, 1000);
    QApplication::processEvents();
    // Makes the last check mean something: the click has to change the active area from work to
    // properties.
    ASSERT_EQ(Doc().m_nActiveArea, AREA_WORK);

    sheet.setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(templates.IsBuilt());
    CTemplateTree* pTree = templates.Tree();
    EXPECT_GT(pTree->topLevelItemCount(), 0);
    EXPECT_TRUE(pTree->isVisible());
    EXPECT_TRUE(templates.DownloadButton()->isVisible());

    CFormTemplatePage reference(Doc());
    // Called for its effect, not its result: the reference page gets its controls now, at its
    // first size, before it is resized.
    reference.Tree();
    // If the pane were no larger than the reference page, the two layouts could agree without
    // anything having been moved.
    ASSERT_GT(templates.width(), reference.width());
    ASSERT_GT(templates.height(), reference.height());
    reference.resize(templates.size());
    // The reference page is never shown, and Qt holds back the resize event of a hidden widget, so
    // the layout is told of the new size by hand.
    reference.Geometry().OnSize(templates.size());
    EXPECT_EQ(pTree->geometry(), reference.Tree()->geometry());
    EXPECT_EQ(templates.DownloadButton()->geometry(), reference.DownloadButton()->geometry());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pTree->viewport()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport because a scroll area's mouse events arrive there and not at the tree
    // itself.
    QApplication::sendEvent(pTree->viewport(), &press);
    EXPECT_EQ(Doc().m_nActiveArea, AREA_PROPERTIES);
}

// Every control of each page can be reached: in the first start's window and
// in a large one the pages lay themselves out to the pane, and where the pane
// is narrower than a page can be, its scroll bars reach all of the page. The
// Download button is clicked where it stands.
TEST_F(PropertiesPaneTest, EveryControlOfEachPageWithinReach)
{
    // The clicks and drags below start only when the splash window has gone.
    ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
    CMyPropertySheet& sheet = *m_pView->Sheet();
    auto* pScroll = m_pView->findChild<QScrollArea*>();
    ASSERT_NE(pScroll, nullptr);
    QWidget* pViewport = pScroll->viewport();
    QSplitter* pMiddle = m_pFrame->GetMiddleSplitter();
    // A widget lies wholly in the part of the pane the window shows.
    const auto inSight = [this, pViewport](QWidget* pWidget) {
        // Two steps, each in its own coordinates: the widget within the viewport, then the
        // viewport within the main window. The second catches a pane that reaches past the
        // window's edge, where the first alone would still pass.
        const QRect inViewport(pWidget->mapTo(pViewport, QPoint(0, 0)), pWidget->size());
        const QRect viewportInFrame(pViewport->mapTo(m_pFrame, QPoint(0, 0)), pViewport->size());
        return pWidget->isVisible() && pViewport->rect().contains(inViewport) &&
               m_pFrame->rect().contains(viewportInFrame);
    };
    // The scroll bar's far end clicked until it can go no further.
    const auto scrollToEnd = [](QScrollBar* pBar) {
        // The click lands 3 pixels from the bar's far end. The limit of 200 clicks ends the loop
        // if the bar does not move, and the result is then false. A hidden bar counts as being at
        // its end, as there is nothing to scroll.
        for (int i = 0; i < 200 && pBar->isVisible() && pBar->value() < pBar->maximum(); ++i)
            hands::Click(pBar, pBar->orientation() == Qt::Horizontal ? QPoint(pBar->width() - 3, pBar->height() / 2)
                                                                     : QPoint(pBar->width() / 2, pBar->height() - 3));
        return !pBar->isVisible() || pBar->value() == pBar->maximum();
    };
    // And its near end, back to the start.
    const auto scrollToStart = [](QScrollBar* pBar) {
        for (int i = 0; i < 200 && pBar->isVisible() && pBar->value() > pBar->minimum(); ++i)
            hands::Click(pBar, pBar->orientation() == Qt::Horizontal ? QPoint(2, pBar->height() / 2)
                                                                     : QPoint(pBar->width() / 2, 2));
    };

    // The cases build on each other in one window: the narrow pane is made from the large window
    // of the case before. Its drag moves the handle by the second pane's width less 200, so a pane
    // 600 wide is dragged by 400 and keeps about 200. bScrolls says whether the horizontal bar
    // must be visible.
    const struct {
        const char* name;
        std::function<void()> make;
        bool bScrolls;
    } cases[] = {
        {"the first start's window", [] {}, false},
        {"a large window",
         [this] {
             m_pFrame->resize(1600, 1000);
             QApplication::processEvents();
         },
         false},
        // (Wide enough still for both tabs.)
        {"a pane narrower than its pages",
         [pMiddle] { hands::Drag(pMiddle->handle(1), QPoint(pMiddle->sizes().value(1) - 200, 0)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        for (const char* pszPage : {"Properties", "Form Template"}) {
            SCOPED_TRACE(pszPage);
            // The tabs scroll along with the sheet, and the page before may have been left at its
            // far end, so both bars go back first to bring the tab under the mouse.
            scrollToStart(pScroll->horizontalScrollBar());
            scrollToStart(pScroll->verticalScrollBar());
            ASSERT_TRUE(hands::ClickTab(sheet.tabBar(), QString::fromLatin1(pszPage)));
            QApplication::processEvents();
            QWidget* pPage = sheet.currentWidget();
            // The click must really have changed the tab, or the first page would be measured
            // twice.
            ASSERT_EQ(sheet.tabText(sheet.currentIndex()), QString::fromLatin1(pszPage));
            EXPECT_EQ(pScroll->horizontalScrollBar()->isVisible(), c.bScrolls);
            if (c.bScrolls) {
                ASSERT_TRUE(scrollToEnd(pScroll->horizontalScrollBar()));
                ASSERT_TRUE(scrollToEnd(pScroll->verticalScrollBar()));
                // The scroll bars reach the page's right and bottom edges.
                const QRect page(pPage->mapTo(pViewport, QPoint(0, 0)), pPage->size());
                // Both edges are in viewport coordinates. A page 500 wide in a viewport 200 wide
                // starts at -300 when scrolled to the end, so its right edge is 199, the same as
                // the viewport's.
                EXPECT_LE(page.right(), pViewport->rect().right());
                EXPECT_LE(page.bottom(), pViewport->rect().bottom());
            }
            // Direct children only: the inner parts of a control, such as a tree's viewport, are
            // not judged by themselves.
            for (QWidget* pControl : pPage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // isHidden() is about the control itself. One that is shown but lies out of sight
                // is not skipped and has to pass the check below.
                if (pControl->isHidden())
                    continue;
                SCOPED_TRACE(pControl->objectName().toStdString());
                // In a pane that scrolls, the controls at the bottom-right corner.
                if (c.bScrolls && pControl->objectName() != "1049")
                    continue;
                // In the scrolled pane only control 1049 gets here; a page without it is judged by
                // its edges alone.
                EXPECT_TRUE(inSight(pControl));
            }
        }
        SaveWidgetPicture(*m_pFrame, std::string("PropertiesPane-reach-") + c.name);
        // The button where it stands, clicked: no form is marked.
        m_prompter.Clear();
        // "Form Template" is the last page of the loop above, so its tab is still in front and, in
        // the narrow pane, scrolled to the end. Changing the order of the pages would leave the
        // button hidden.
        CIconButton* pDownload = sheet.TemplatePage()->DownloadButton();
        ASSERT_TRUE(inSight(pDownload));
        hands::Click(pDownload);
        // Compares the whole list: one click must bring exactly one message.
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"You have not selected any template to download."});
    }
}

TEST_F(PropertiesPaneTest, TemplateHintsUnderPropertiesWaitForTheTab)
{
    CMyPropertySheet& sheet = *m_pView->Sheet();
    CFormTemplatePage& templates = *sheet.TemplatePage();
    ASSERT_EQ(sheet.currentIndex(), 0);
    EXPECT_TRUE(templates.IsStale());
    // Asking for the tree does not fill it: it stays empty and the page stale until its tab comes
    // to the front.
    EXPECT_EQ(templates.Tree()->topLevelItemCount(), 0);
    // A rebuild announced behind the other tab must not fill the tree either; the page only stays
    // stale.
    Doc().UpdateAllViews(HINT_TEMPLATES_REBUILT, nullptr);
    EXPECT_TRUE(templates.IsStale());
    EXPECT_EQ(templates.Tree()->topLevelItemCount(), 0);
    // The checks follow without processing events, so the change of tab itself has to fill the
    // tree.
    sheet.setCurrentIndex(1);
    EXPECT_FALSE(templates.IsStale());
    EXPECT_GT(templates.Tree()->topLevelItemCount(), 0);

    // With the template tab in front a folder still writes its page, and the
    // Properties tab shows it when it comes back.
    Doc().UpdateAllViews(HINT_SHOW_WORK_NODE, Work(2));
    EXPECT_TRUE(fs::exists(Xml("ProjectFolder.xml")));
    // The browser has already moved on although its tab is behind; going back to the tab below
    // needs no new hint.
    EXPECT_EQ(Shown(), "ProjectFolder.html");
    SaveWidgetPicture(*m_pView, "PropertiesPane-templates");
    sheet.setCurrentIndex(0);
    EXPECT_NE(Text().find("Stage A"), std::string::npos);
    // The document's Edit commands reach the template tree only while its tab is in front.
    EXPECT_EQ(m_pFrame->GetAreaTree(AREA_PROPERTIES)->CanDelete(), false);
}

} // namespace
