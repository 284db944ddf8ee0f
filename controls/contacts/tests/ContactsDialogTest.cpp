// The contacts dialog as a host drives it: the contacts book in the user's data
// folder, the contact handed to the host, the list's commands and the dialog's
// layouts.
#include "ContactsTestSupport.h"
#include "Golden.h"
#include "XmlDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Keeps the permission bits and drops the file type, so a plain file with mode 0600 gives 0600
    // and not 0100600. The struct starts zeroed, so a path that cannot be read gives 0.
    return st.st_mode & 07777;
}

// Separates storing from saving: adding a contact puts a row in the list, and the file appears
// only once OK (1055) is clicked.
TEST_F(ContactsTest, FirstUseAddOneContactAndSave)
{
    QDialog& dialog = Open();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Varnel CONTACTS"));
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_FALSE(fs::exists(ContactsFile())) << "nothing is written before a save";
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr);

    Add(CTestContact());
    EXPECT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    Click(1055);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_nClosed, 1);
    EXPECT_EQ(m_nSelected, 0);
    ASSERT_TRUE(fs::exists(ContactsFile()));
    EXPECT_TRUE(MatchesGolden(ReadFile(ContactsFile()), SourcePath("controls/contacts/tests/golden/Contacts-one.xml")));
    // The book is readable and writable by its owner alone, and its folder is closed to others
    // too.
    EXPECT_EQ(ModeOf(ContactsFile()), 0600u);
    EXPECT_EQ(ModeOf(ContactsFile().parent_path()), 0700u);
    // Nothing in the current folder.
    EXPECT_TRUE(fs::is_empty(m_current.Path()));
    std::string output;
    // With --noout xmllint parses without printing the document, so exit status 0 means
    // well-formed XML. The tool has to be installed where the test runs.
    EXPECT_EQ(RunCommand({"xmllint", "--noout", ContactsFile().string()}, &output), 0) << output;
}

TEST_F(ContactsTest, SelectedContactDocument)
{
    WriteFile(ContactsFile(), ReadFile(SourcePath("controls/contacts/tests/golden/Contacts-one.xml")));
    Open();
    ASSERT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
    // Loading the book makes no record current, so there is no document until a row is clicked.
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr);
    ClickRow(0);
    CXmlDocument* doc = Control().GetSelectedContactDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(MatchesGolden(TextOf(doc), SourcePath("controls/contacts/tests/golden/contact-doc.xml")));
    // The host reads it by XPath and frees it.
    EXPECT_EQ(GetNodeTextXPath(doc, doc->DocumentNode(), "/zuroot/members/member/road_name", ""), "ORCHARD ROAD");
    // Released after the last read through doc, since the nodes reached from it belong to the
    // document.
    Release(doc);
    // Each call hands out a document of its own.
    CXmlDocument* again = Control().GetSelectedContactDoc();
    ASSERT_NE(again, nullptr);
    Release(again);
    Click(1010);
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr) << "none after a reset";
}

}  // namespace

namespace {

// A book of the given members, written as the dialog writes it.
void WriteBook(const fs::path& file, const std::vector<std::string>& names)
{
    // Names are joined in the order given, which becomes the row order; an empty vector writes a
    // book without members.
    std::string members;
    for (const std::string& name : names)
        members += MemberXml(name);
    WriteFile(file, ContactsXml(members));
}

// Writes through one control and reads back through a second one, so the checked values come from
// the file and not from widgets that still hold them.
TEST_F(ContactsTest, NricAndAddressTypeRoundTrip)
{
    Open();
    CTestContact c;
    c.name = "LIM SIEW LING";
    // Given without its leading letter, which has a drop-down of its own (1047). The file holds
    // the joined form S1234567D, and loading splits it into "S" and "1234567D" again.
    c.identity = "1234567D";
    Add(c);
    CTestContact passport;
    passport.name = "ALI BIN AHMAD";
    // Type N goes with the other identity field (1031) and a country, and its number is saved as
    // typed, with no letter put in front.
    passport.identityType = "N";
    passport.identity = "A7654321";
    passport.country = "Malaysia";
    passport.formatted = false;
    passport.line1 = "12 JALAN BUKIT";
    Add(passport);
    Click(1055);
    const std::string file = ReadFile(ContactsFile());
    EXPECT_NE(file.find("<ic_passport_no>S1234567D</ic_passport_no>"), std::string::npos);
    EXPECT_NE(file.find("<ic_passport_no>A7654321</ic_passport_no>"), std::string::npos);
    EXPECT_NE(file.find("<address_type_flag>N</address_type_flag>"), std::string::npos);

    // A new control reads the book again.
    MakeControl();
    Open();
    ASSERT_EQ(Names(), std::vector<std::string>({"LIM SIEW LING", "ALI BIN AHMAD"}));
    ClickRow(0);
    ShowPage(0);
    EXPECT_EQ(PageItem<QComboBox>(134, 1047)->currentText(), QStringLiteral("S"));
    EXPECT_EQ(PageItem<QLineEdit>(134, 1030)->text(), QStringLiteral("1234567D"));
    EXPECT_TRUE(PageItem<QAbstractButton>(134, 1027)->isChecked());
    ShowPage(1);
    EXPECT_TRUE(PageItem<QCheckBox>(135, 1040)->isChecked());
    ClickRow(1);
    // Filling the pages from a record must not count as an edit, or this change of row would raise
    // the discard question.
    EXPECT_TRUE(m_prompter.Messages().empty()) << "an unchanged record leaves without a question";
    ShowPage(0);
    EXPECT_TRUE(PageItem<QAbstractButton>(134, 1028)->isChecked());
    EXPECT_EQ(PageItem<QLineEdit>(134, 1031)->text(), QStringLiteral("A7654321"));
    EXPECT_EQ(PageItem<QComboBox>(134, 1035)->currentText(), QStringLiteral("Malaysia"));
    ShowPage(1);
    EXPECT_FALSE(PageItem<QCheckBox>(135, 1040)->isChecked());
    EXPECT_EQ(PageItem<QLineEdit>(135, 1017)->text(), QStringLiteral("12 JALAN BUKIT"));
}

TEST_F(ContactsTest, AnyOtherAddressTypeIsUnformatted)
{
    WriteFile(ContactsFile(),
              ContactsXml("<member><member_name>NO FLAG</member_name></member>"
                          "<member><member_name>ODD FLAG</member_name><address_type_flag>Y</address_type_flag></member>"
                          "<member><member_name>FORMATTED</member_name><address_type_flag>F</address_type_flag></member>"));
    Open();
    for (int row : {0, 1, 2}) {
        ClickRow(row);
        ShowPage(1);
        // Row 0 has no flag and row 1 has Y, so both load unchecked; only F in row 2 checks the
        // box.
        EXPECT_EQ(PageItem<QCheckBox>(135, 1040)->isChecked(), row == 2) << row;
    }
    Click(1055);
    const std::string file = ReadFile(ContactsFile());
    // Saving does not carry an unknown flag through: the Y is gone although no field was edited.
    EXPECT_EQ(file.find("<address_type_flag>Y"), std::string::npos);
    EXPECT_NE(file.find("<address_type_flag>F"), std::string::npos);
}

TEST_F(ContactsTest, SortingDeletingAndSaveAsNew)
{
    WriteBook(ContactsFile(), {"BETA", "alpha", "CHARLIE"});
    Open();
    ClickHeader(0);
    // Compared by byte value: 'B' is 0x42, 'C' is 0x43 and 'a' is 0x61, so the lower-case name
    // comes last.
    EXPECT_EQ(Names(), std::vector<std::string>({"BETA", "CHARLIE", "alpha"})) << "bytes: capitals first";
    EXPECT_EQ(List()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(0);
    EXPECT_EQ(Names(), std::vector<std::string>({"alpha", "CHARLIE", "BETA"}));
    EXPECT_EQ(List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // While a record is loaded the headers do nothing.
    ClickRow(1);
    // Row 1 is loaded at this point, so neither the order of the rows nor the sort arrow may
    // change.
    ClickHeader(0);
    EXPECT_EQ(Names(), std::vector<std::string>({"alpha", "CHARLIE", "BETA"}));
    EXPECT_EQ(List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Delete the loaded one, then sort: it does not come back.
    m_prompter.Answer(IDYES);
    // The answer is queued beforehand because the question is asked while this click is still
    // being handled.
    Click(1011);
    EXPECT_TRUE(m_prompter.Saw("Confirm delete selected record?"));
    EXPECT_EQ(Names(), std::vector<std::string>({"alpha", "BETA"}));
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr) << "the deleted record's pages were reset";
    // Deleting left no record loaded, so the header works again. The order was descending, so this
    // click turns it to ascending.
    ClickHeader(0);
    EXPECT_EQ(Names(), std::vector<std::string>({"BETA", "alpha"}));

    // Save as New from a loaded record adds a row and leaves the original.
    ClickRow(1);
    ShowPage(0);
    PageItem<QLineEdit>(134, 1026)->setText(QStringLiteral("ALPHA TWO"));
    Click(1067);
    // The new row goes to the end and is not sorted in: by bytes "ALPHA TWO" would stand before
    // "BETA".
    EXPECT_EQ(Names(), std::vector<std::string>({"BETA", "alpha", "ALPHA TWO"}));
    // Update changes the loaded record in place.
    ClickRow(0);
    ShowPage(0);
    PageItem<QLineEdit>(134, 1026)->setText(QStringLiteral("BETA ONE"));
    Click(1012);
    EXPECT_EQ(Names(), std::vector<std::string>({"BETA ONE", "alpha", "ALPHA TWO"}));
    Click(1055);
    const std::string file = ReadFile(ContactsFile());
    // The file follows the order of the rows in the list, not the order in which the book was
    // first written.
    EXPECT_LT(file.find("BETA ONE"), file.find(">alpha<"));
    EXPECT_LT(file.find(">alpha<"), file.find("ALPHA TWO"));
    EXPECT_EQ(file.find("CHARLIE"), std::string::npos);
}

TEST_F(ContactsTest, UpdateChecksAreShownTogether)
{
    Open();
    CTestContact c;
    c.name.clear();
    c.email = "tan.example";
    Fill(c);
    Click(1067);
    // Two fields are wrong but one message box appears; each failed check adds its own line ending
    // in a newline.
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text, "Member name is mandatory\nInvalid email address\n");
    EXPECT_EQ(m_prompter.Messages()[0].caption, "Input Error");
    EXPECT_EQ(m_prompter.Messages()[0].type, unsigned{MB_OK | MB_ICONERROR});
    // The dialog turns to the first field at fault, here the name on page 0, and puts the focus
    // there so the user can type at once.
    EXPECT_EQ(Sheet()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), PageItem(134, 1026));
    EXPECT_EQ(List()->topLevelItemCount(), 0) << "nothing stored";

    // Drops the recorded messages, so each case below counts its own.
    m_prompter.Clear();
    c.name = "TAN";
    c.email = "tan@example.sg";
    c.postal = "123";
    Fill(c);
    Click(1067);
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>({"Invalid postal code\n"}));
    // The postal code is on the address page, so the dialog moves there from the page shown
    // before.
    EXPECT_EQ(Sheet()->currentIndex(), 1);

    // Text that escaped the typing filter (pasted) is checked too.
    m_prompter.Clear();
    // An empty postal code passes, which is why the next message complains of the name alone.
    c.postal.clear();
    // Setting the text from code bypasses the filter on keystrokes, so the semicolon reaches the
    // check made when the contact is stored.
    c.name = "TAN;AH";
    Fill(c);
    Click(1067);
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>({"Name: Invalid Input\n"}));

    m_prompter.Clear();
    c.name = "TAN AH KOW";
    Fill(c);
    Click(1067);
    EXPECT_TRUE(m_prompter.Messages().empty());
    // This is the first row to appear: none of the rejected attempts left a partial record behind.
    EXPECT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
}

TEST_F(ContactsTest, PendingEditsAreAskedAbout)
{
    WriteBook(ContactsFile(), {"FIRST", "SECOND"});
    // Kept to compare byte for byte later, which shows that a refused OK does not touch the file.
    const std::string before = ReadFile(ContactsFile());
    Open();
    ClickRow(0);
    ClickRow(0);
    EXPECT_TRUE(m_prompter.Messages().empty()) << "the current row again does nothing";
    ShowPage(0);
    // A change made from code marks the record as edited just as typing does.
    PageItem<QLineEdit>(134, 1034)->setText(QStringLiteral("MANAGER"));

    m_prompter.Answer(IDNO);
    ClickRow(1);
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>({"Data has been edited.\nDo you want to discard changes?"}));
    EXPECT_EQ(m_prompter.Messages()[0].caption, "Alert");
    // The click had aimed at row 1, so answering No has to put the selection back on row 0 as well
    // as keep the field's text.
    EXPECT_TRUE(List()->topLevelItem(0)->isSelected()) << "the edited record stays selected";
    EXPECT_EQ(PageItem<QLineEdit>(134, 1034)->text(), QStringLiteral("MANAGER"));

    // OK with the edit: No keeps the dialog open and saves nothing.
    m_prompter.Clear();
    m_prompter.Answer(IDNO);
    // OK saves the rows of the list. An edit that was not stored with Update or Save as New is not
    // among them, so OK asks before dropping it.
    Click(1055);
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_EQ(m_nClosed, 0);
    EXPECT_EQ(ReadFile(ContactsFile()), before);
    // Yes drops the edit and saves the list.
    m_prompter.Answer(IDYES);
    Click(1055);
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(m_nClosed, 1);
    EXPECT_EQ(ReadFile(ContactsFile()).find("MANAGER"), std::string::npos);
}

TEST_F(ContactsTest, CancelDropsStoredRowsAfterItsQuestion)
{
    WriteBook(ContactsFile(), {"FIRST"});
    const std::string before = ReadFile(ContactsFile());
    Open();
    CTestContact c;
    c.name = "UNSAVED";
    // The contact is now a row in the list but not in the file, which is a different pending state
    // from a half-edited field and has its own question.
    Add(c);
    ASSERT_EQ(Names(), std::vector<std::string>({"FIRST", "UNSAVED"}));

    m_prompter.Answer(IDNO);
    Click(1056);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>({"Are you sure you want to abort changes?"}));
    EXPECT_TRUE(Dialog()->isVisible());
    // The closed signal must not fire when the user backs out of the question.
    EXPECT_EQ(m_nClosed, 0);

    m_prompter.Answer(IDYES);
    Click(1056);
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(m_nClosed, 1);
    EXPECT_EQ(ReadFile(ContactsFile()), before);
    Open();
    EXPECT_EQ(Names(), std::vector<std::string>({"FIRST"})) << "the book as it was saved";

    // Nothing pending: no question, and the book is read as it now stands.
    WriteBook(ContactsFile(), {"FIRST", "SAVED ELSEWHERE"});
    m_prompter.Clear();
    // Without pending changes Cancel closes at once and still counts as a close.
    Click(1056);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(m_nClosed, 2);
    Open();
    // The control's OpenContacts loads the book on its first call only, so this fresh list is due
    // to Cancel. Compare Escape, after which the old rows stay.
    EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SAVED ELSEWHERE"}));
}

TEST_F(ContactsTest, EscapeAndCloseContactsOnlyHide)
{
    Control().CloseContacts();  // never opened: nothing
    QDialog& dialog = Open();
    CTestContact c;
    Add(c);
    // Waits until the dialog is the active window, so that the key press arrives under the
    // conditions a user would have.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(fs::exists(ContactsFile()));
    // Hiding is neither OK nor Cancel, so the host hears nothing, even with an unsaved row in the
    // list.
    EXPECT_EQ(m_nClosed, 0);
    EXPECT_EQ(m_nSelected, 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
    Control().CloseContacts();  // already hidden: nothing

    // The same window again, with its list as it was left; the book is not read again.
    WriteBook(ContactsFile(), {"OTHER"});
    Open();
    EXPECT_EQ(&dialog, Dialog());
    // The file now names OTHER, but m_bDialogCreated is already set, so OpenContacts skips the
    // load and the unsaved row survives.
    EXPECT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
    Control().CloseContacts();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_nClosed, 0);
}

TEST_F(ContactsTest, CopyAndDoubleClickTellTheHost)
{
    WriteBook(ContactsFile(), {"FIRST"});
    MakeControl(false, false);
    std::string copied;
    QObject::connect(m_pControl, &CVarnelContactsCtrl::OnContactSelected, [&] {
        // The host's handler, as the members page has it.
        CXmlDocument* doc = m_pControl->GetSelectedContactDoc();
        // The document may be null, so an empty node is passed then instead of calling through the
        // pointer.
        copied = GetNodeTextXPath(doc, doc != nullptr ? doc->DocumentNode() : CXmlNode(),
                                  "/zuroot/members/member/member_name", "");
        // These calls re-enter the control while its signal is still being delivered, so the
        // dialog must bear being collapsed and closed from inside its own Copy click.
        m_pControl->CollapseContacts();
        Release(doc);
        m_pControl->CloseContacts();
    });
    Open();
    ClickRow(0);
    ASSERT_TRUE(Item(1015)->isVisible()) << "Copy shows in the collapsed dialog";
    Click(1015);
    // The signal is delivered during the click, so the count, the copied name and the hidden
    // dialog can be checked right after it.
    EXPECT_EQ(m_nSelected, 1);
    EXPECT_EQ(copied, "FIRST");
    EXPECT_FALSE(Dialog()->isVisible());

    Open();
    QTreeWidget* list = List();
    // Sent to the viewport because visualItemRect gives the row's place in viewport coordinates.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    EXPECT_EQ(m_nSelected, 2);
}

TEST_F(ContactsTest, CollapseAndExpandAreInverse)
{
    MakeControl(false, false);
    QDialog& dialog = Open();
    auto* toggle = Item<QAbstractButton>(203);
    EXPECT_EQ(toggle->text(), QStringLiteral("Expand")) << "collapsed when shown without ExpandOnSelection";
    EXPECT_FALSE(Sheet()->isVisible());
    for (int hidden : {1010, 1011, 1012, 1055, 1013, 1014, 1067})
        EXPECT_FALSE(Item(hidden)->isVisible()) << hidden;
    for (int shown : {203, 1056, 1015, 1059})
        EXPECT_TRUE(Item(shown)->isVisible()) << shown;
    // Reference height for the rest of the test; the checks compare against it and not against
    // fixed pixel values.
    const int collapsedHeight = dialog.height();
    EXPECT_GT(Item(203)->y(), List()->geometry().bottom());
    EXPECT_LT(Item(203)->geometry().bottom(), collapsedHeight);

    // Kept so that going to expanded and back can be shown to restore the button to the pixel,
    // with no drift from repeated moves.
    const QRect cancelCollapsed = Item(1056)->geometry();
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("Collapse"));
    EXPECT_TRUE(Sheet()->isVisible());
    // Copy belongs to the collapsed layout here and disappears once the pages are shown.
    EXPECT_FALSE(Item(1015)->isVisible());
    EXPECT_GT(dialog.height(), collapsedHeight);
    EXPECT_GT(Item(1056)->y(), Sheet()->geometry().bottom());
    toggle->click();
    EXPECT_EQ(Item(1056)->geometry(), cancelCollapsed);
    EXPECT_EQ(dialog.height(), collapsedHeight);
    // Collapse asks only for the other state.
    Control().CollapseContacts();
    // CollapseContacts asks for a state and does not toggle, so calling it on a collapsed dialog
    // must neither expand it nor shrink it again.
    EXPECT_EQ(dialog.height(), collapsedHeight);
}

TEST_F(ContactsTest, ChildModeLivesInTheHostsWindow)
{
    MakeControl(true, true);
    QDialog& dialog = Open();
    // The first opening moves the dialog from the control to the control's parent, with flags that
    // make it a plain child and no window.
    EXPECT_EQ(dialog.parentWidget(), m_host.get());
    EXPECT_FALSE(dialog.isWindow());
    // The dialog fills the host's width from its top left corner and is 20 taller than the host: a
    // host of 400 by 300 would give 0, 0, 400, 320.
    EXPECT_EQ(dialog.geometry(), QRect(0, 0, m_host->width(), m_host->height() + 20));
    const int hostHeight = m_host->height();
    Control().CollapseContacts();
    EXPECT_LT(m_host->height(), hostHeight) << "the host's window is what shrinks";
    EXPECT_FALSE(Item(1015)->isVisible()) << "Copy keeps its state in child mode";
    Item<QAbstractButton>(203)->click();
    // Expanding has to grow the host far enough to show the Cancel button, because a child is
    // clipped to its parent window.
    EXPECT_GT(m_host->height(), Item(1056)->geometry().bottom());
}

TEST_F(ContactsTest, MinimiseLinkMinimisesTheHostsWindow)
{
    QDialog& dialog = Open();
    auto* browser = PageItem<QTextBrowser>(207, 214);
    ASSERT_NE(browser, nullptr);
    // Emits the browser's signal by name, as a click on the link would, so the test does not
    // depend on where the link is laid out. The handler has run by the time the call returns.
    QMetaObject::invokeMethod(browser, "anchorClicked", Q_ARG(QUrl, QUrl(QStringLiteral("app:Minimise"))));
    EXPECT_TRUE(m_host->isMinimized());
    EXPECT_FALSE(dialog.isMinimized());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ContactsTest, PropertiesAndAboutBox)
{
    CVarnelContactsCtrl& control = Control();
    EXPECT_TRUE(control.GetExpandOnSelection());
    EXPECT_FALSE(control.GetPLQCHILD());
    EXPECT_TRUE(control.IsModified()) << "the host's settings mark it";
    // Built directly, with no setter called, so it shows the defaults and an unset modified flag.
    CVarnelContactsCtrl fresh;
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_TRUE(fresh.property("ExpandOnSelection").toBool());
    fresh.setProperty("PLQCHILD", true);
    EXPECT_TRUE(fresh.GetPLQCHILD());
    EXPECT_TRUE(fresh.IsModified());

    std::string seen;
    // Registered before AboutBox is called, because that call does not return until the box has
    // been dealt with.
    m_runner.Then([&](QDialog& about) {
        seen = about.windowTitle().toStdString();
        // The id given through SetDlgCtrlID ends up as the widget's object name.
        EXPECT_EQ(about.objectName(), QStringLiteral("1"));
        for (QLabel* label : about.findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("VarnelContacts Control, Version 1.0"))
                seen += " | version line";
        }
        return QDialog::Accepted;
    });
    control.AboutBox();
    // One string checks both the title and that exactly one label carries the version text, as
    // each match would add the suffix again.
    EXPECT_EQ(seen, "About VarnelContacts Control | version line");
}

TEST_F(ContactsTest, ThePressedLookOnlyWhileHeldInside)
{
    CVarnelContactsCtrl& control = Control();
    // grab() runs paintEvent, so comparing pictures tests the drawn state without access to the
    // private flags.
    const QImage normal = control.grab().toImage();
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(40, 12));
    const QImage pressed = control.grab().toImage();
    EXPECT_NE(normal, pressed);
    // The move carries the left button as held, and (400, 400) lies outside the control, so the
    // hover flag drops while the pressed flag stays set.
    QMouseEvent away(QEvent::MouseMove, QPointF(400, 400), control.mapToGlobal(QPointF(400, 400)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&control, &away);
    EXPECT_EQ(control.grab().toImage(), normal) << "held outside: not pressed";
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(400, 400));
    // The dialog object can exist before any opening, since the control's constructor makes it, so
    // visibility is what counts here.
    EXPECT_FALSE(Dialog() != nullptr && Dialog()->isVisible()) << "released outside: no click";
    // A full press and release inside also shows that the abandoned press left no state behind.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(40, 12));
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->isVisible()) << "a click opens the dialog";
}

}  // namespace
