// The preview of a contact comes from the stylesheet beside the library only,
// and pictures of the control and its dialog as a user sees them.
#include "ContactsTestSupport.h"
#include "WidgetPicture.h"

#include <QLabel>
#include <QTest>
#include <QTextBrowser>

namespace fs = std::filesystem;

namespace {

// Prints the marker in place of the contact, whatever the book holds, so its use would show at
// once in the preview.
std::string Stylesheet(const std::string& marker)
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:template match=\"/\"><html><body>" +
           marker + "</body></html></xsl:template></xsl:stylesheet>";
}

TEST_F(ContactsTest, OnlyTheInstalledStylesheetIsUsed)
{
    // Checked before the decoy is written. With VARNEL_STAGE_BIN unset, StageBin() is an empty
    // path and this name is looked up in the current folder, where the decoy would then pass for
    // the installed file.
    ASSERT_TRUE(fs::exists(StageBin() / "Contacts.xsl")) << "staged beside the library";
    // One in the current folder, one that the book itself names.
    WriteFile(m_current / "Contacts.xsl", Stylesheet("FROM THE CURRENT FOLDER"));
    const fs::path named = m_files / "named.xsl";
    WriteFile(named, Stylesheet("FROM THE FILE"));
    std::string book = ContactsXml(MemberXml("TAN AH KOW"));
    const std::string href = "href=\"Contacts.xsl\"";
    book.replace(book.find(href), href.size(), "href=\"" + named.string() + "\"");
    WriteFile(ContactsFile(), book);

    Open();
    auto* browser = PageItem<QTextBrowser>(207, 214);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->toPlainText().trimmed(), QStringLiteral("No record selected."));
    ClickRow(0);
    const QString shown = browser->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("TAN AH KOW"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("NRIC No.")));
    // The member stores the road code R02; the name comes from the code rows that SetUp() adds, so
    // this checks the look-up too.
    EXPECT_TRUE(shown.contains(QStringLiteral("BEACH ROAD")));
    EXPECT_FALSE(shown.contains(QStringLiteral("FROM THE")));
    Click(1010);
    EXPECT_EQ(browser->toPlainText().trimmed(), QStringLiteral("No record selected."));
}

TEST_F(ContactsTest, Pictures)
{
    CVarnelContactsCtrl& control = Control();
    SaveWidgetPicture(control, "contacts-control-normal");
    // The button is held down while the picture is taken. The release completes the click and
    // opens the dialog, which the next lines rely on.
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(40, 12));
    SaveWidgetPicture(control, "contacts-control-pressed");
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(40, 12));
    QDialog& dialog = *Dialog();
    WriteFile(ContactsFile(), ContactsXml(MemberXml("LIM SIEW LING", "S7654321A") + MemberXml("RAJ KUMAR")));
    dialog.hide();
    // A fresh control, so that it reads the book.
    MakeControl();
    Open();
    CTestContact c;
    Add(c);
    // Rows count from 0: two come from the book, so row 2 is the one just added.
    ClickRow(2);
    const char* pages[] = {"general", "address", "contact", "preview"};
    for (int i = 0; i < 4; ++i) {
        ShowPage(i);
        SaveWidgetPicture(*Dialog(), std::string("contacts-dialog-") + pages[i]);
    }
    Item<QAbstractButton>(203)->click();
    SaveWidgetPicture(*Dialog(), "contacts-dialog-collapsed");
    Dialog()->hide();

    // As a child the dialog lies within the host window, so the host is the widget pictured.
    MakeControl(true, true);
    Open();
    ClickRow(0);
    SaveWidgetPicture(*m_host, "contacts-dialog-child");

    // AboutBox() shows its dialog through the runner, so the handler that takes the picture has to
    // be queued first.
    m_runner.Then([](QDialog& about) {
        about.adjustSize();
        SaveWidgetPicture(about, "contacts-about");
        return QDialog::Accepted;
    });
    Control().AboutBox();
}

}  // namespace
