// The preview page and its browser, from inside: what it shows, the "app:"
// commands of its links, and that it fetches nothing by itself.
#include "HtmlCtrl.h"
#include "PropPageMemberPreview.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "TestApplication.h"
#include "ToolTipDialog.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The page and the sheet take a provider when they are constructed; this one adds no tool tips.
class CNoTools : public CToolTipProvider {
public:
    void AddTools(QWidget*) override {}
};

// The text is public so that a test can change it; the page picks up the change at its next
// Refresh().
class COwner : public CPreviewOwner {
public:
    QString GetPreviewText() const override { return text; }
    QString text = QStringLiteral("<font face=\"Courier\">No record selected.</font>");
};

// The application comes before any widget of the window.
struct CApplicationFirst {
    CApplicationFirst() { EnsureTestApplication(); }
};

// The base is constructed before the members, so the application exists when page, a widget, is
// made. tools stands before page because its address goes into the page's constructor.
struct CPreviewWindow : CApplicationFirst {
    CPreviewWindow() : page(&tools)
    {
        dialog = std::make_unique<QDialog>();
        sheet = new CToolTipPropertySheet(&tools, dialog.get());
        sheet->AddPage(&page);
        sheet->resize(640, 360);
        dialog->resize(640, 360);
        page.SetOwner(&owner);
    }
    // Deleted by hand so that it goes while page and owner still exist. Deletion also takes it off
    // the dialog's children, so the dialog does not delete it a second time.
    ~CPreviewWindow() { delete sheet; }
    bool Show()
    {
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get());
    }
    void Click(const QString& url)
    {
        // Raises the signal by name, so a url can be tried that is not in the shown text.
        QMetaObject::invokeMethod(&page.GetHtmlCtrl(), "anchorClicked", Q_ARG(QUrl, QUrl(url)));
    }

    CNoTools tools;
    COwner owner;
    CPropPageMemberPreview page;
    std::unique_ptr<QDialog> dialog;
    CToolTipPropertySheet* sheet;
};

TEST(PreviewPage, ShowsTheOwnersTextOnceSetUp)
{
    CPreviewWindow w;
    w.owner.text = QStringLiteral("<b>TAN AH KOW</b>");
    w.page.Refresh();  // no window yet: nothing happens
    EXPECT_TRUE(w.page.GetHtmlCtrl().toPlainText().isEmpty());
    // The owner's text must appear with the window itself, with no further Refresh().
    ASSERT_TRUE(w.Show());
    CHtmlCtrl& html = w.page.GetHtmlCtrl();
    EXPECT_EQ(GetDlgCtrlID(&html), 214) << "the browser takes the placeholder's place and id";
    EXPECT_EQ(html.parentWidget(), &w.page);
    EXPECT_EQ(html.toPlainText(), QStringLiteral("TAN AH KOW"));
    w.owner.text = QStringLiteral("<font face=\"Courier\">No record selected.</font>");
    w.page.Refresh();
    EXPECT_EQ(html.toPlainText(), QStringLiteral("No record selected."));
    EXPECT_TRUE(html.toHtml().contains(QStringLiteral("Courier")));
    EXPECT_EQ(w.page.windowTitle(), QStringLiteral("Print Preview"));
}

struct CLinkCase {
    const char* url;
    int beeps;
    const char* message;  // "" when no message
};

TEST(PreviewPage, AppLinksRunCommandsAndNothingIsFollowed)
{
    CPreviewWindow w;
    ASSERT_TRUE(w.Show());
    int beeps = 0;
    SetBeepFunction([&beeps](unsigned type) {
        EXPECT_EQ(type, 0x40u) << "the asterisk sound";
        ++beeps;
    });
    // The scheme matches in upper or lower case, the command does not: APP:Beep beeps, while
    // app:beep is answered with a message naming the unknown command. The other schemes give
    // neither sound nor message.
    const CLinkCase cases[] = {
        {"app:Beep", 1, ""},
        {"APP:Beep", 1, ""},
        {"App:Beep", 1, ""},
        {"app:beep", 0, "beep"},
        {"app:Format C", 0, "Format C"},
        {"file:///etc/hosts", 0, ""},
        {"http://127.0.0.1:9/page.html", 0, ""},
        {"javascript:alert(1)", 0, ""},
    };
    for (const CLinkCase& c : cases) {
        SCOPED_TRACE(c.url);
        // A new prompter for each case starts without messages, so the counts below belong to this
        // link.
        CScriptedPrompter prompter;
        beeps = 0;
        w.Click(QString::fromLatin1(c.url));
        EXPECT_EQ(beeps, c.beeps);
        if (*c.message == '\0') {
            EXPECT_TRUE(prompter.Messages().empty());
        } else {
            ASSERT_EQ(prompter.Messages().size(), 1u);
            EXPECT_EQ(prompter.Messages()[0].text, c.message);
            EXPECT_EQ(prompter.Messages()[0].caption, "Unexpected Command");
            EXPECT_EQ(prompter.Messages()[0].type, unsigned{MB_OK | MB_ICONQUESTION});
        }
        EXPECT_TRUE(w.page.GetHtmlCtrl().source().isEmpty()) << "no navigation";
    }
    // The function set above holds a reference to the local beeps, so it has to be taken out
    // before the test returns.
    SetBeepFunction(nullptr);
}

TEST(PreviewPage, MinimiseIsForTheHostsMainWindow)
{
    CPreviewWindow w;
    ASSERT_TRUE(w.Show());
    // Without a host nothing is minimised, the dialog least of all.
    w.Click(QStringLiteral("app:Minimise"));
    EXPECT_FALSE(w.dialog->isMinimized());

    QWidget main;
    main.setGeometry(30, 30, 200, 100);
    // The host given is a child widget, not a window; the window around it is the one that gets
    // minimised.
    auto* control = new QWidget(&main);
    w.page.GetHtmlCtrl().SetHost(control);
    w.Click(QStringLiteral("app:Minimise"));
    EXPECT_FALSE(main.isVisible()) << "a host window that is not shown stays so";
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    w.Click(QStringLiteral("app:Minimise"));
    EXPECT_TRUE(main.isMinimized());
    EXPECT_FALSE(w.dialog->isMinimized());
}

TEST(PreviewPage, ImagesAndLinksFetchNothing)
{
    CPreviewWindow w;
    ASSERT_TRUE(w.Show());
    // The server listens on a free port, so a request for the web picture would show up as a
    // waiting connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    CTempDir dir;
    const std::filesystem::path picture = dir / "picture.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The file really exists, so an empty result for it below means that it was not loaded, not
    // that it was missing.
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    const QString web = QStringLiteral("http://127.0.0.1:%1/tracker.png").arg(server.serverPort());
    const QUrl local = QUrl::fromLocalFile(QString::fromStdString(picture.string()));
    w.owner.text = QStringLiteral("<p><img src=\"%1\"/><img src=\"%2\"/><img src=\"picture.png\"/>"
                                  "<a href=\"%2\">a local file</a></p>")
                       .arg(web, local.toString());
    w.page.Refresh();
    CHtmlCtrl& html = w.page.GetHtmlCtrl();
    html.repaint();
    // Gives the event loop time to paint and to start a request; the wait below adds up to 200 ms
    // more for one to arrive.
    QTest::qWait(100);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(server.waitForNewConnection(200));
    for (const QUrl& url : {QUrl(web), local, QUrl(QStringLiteral("picture.png"))}) {
        // The document is asked for the three forms of address in turn, web, local and relative,
        // and must answer with an empty byte array for each.
        const QVariant resource = html.document()->resource(QTextDocument::ImageResource, url);
        // Nothing loaded: not a picture, no bytes.
        EXPECT_EQ(resource.typeId(), QMetaType::QByteArray) << url.toString().toStdString();
        EXPECT_TRUE(resource.toByteArray().isEmpty()) << url.toString().toStdString();
    }
    // The link names a file that exists, so an empty source shows that it was not followed.
    w.Click(local.toString());
    EXPECT_TRUE(html.source().isEmpty());
}

}  // namespace
