/*
 * Drives the contacts control as a user would and builds the XML books the tests feed it. SetUp()
 * prepares the application, code rows and folders, but the control is made at the first Control()
 * or Open(), so a test can write its book before that. Pages, buttons and rows are found by id
 * through Dialog(), so the helpers that use them need Open() first. Fill() and Add() work on the
 * pages and the list; the file changes when the dialog saves. TearDown() undoes the set-up once
 * the control is gone.
 */
#include "ContactsTestSupport.h"

#include "AppDB.h"
#include "CodeRows.h"
#include "XmlDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

const CLvsdkSegment g_segment("contest");

}  // namespace

// The values are pasted in unescaped. A caller has to pass text that is valid inside XML, which
// also lets a test write a tab as a character reference.
std::string MemberXml(const std::string& name, const std::string& identity, const std::string& extraLeaves)
{
    return "<member><member_name>" + name + "</member_name><ic_flag>Y</ic_flag><ic_passport_no>" + identity +
           "</ic_passport_no><country>Singapore</country><firm_name>FIRM</firm_name><designation/>"
           "<address_type_flag>F</address_type_flag><building_name/><house_block_no>1</house_block_no><level_no/>"
           "<unit_no/><road_code>R02</road_code><postal_code>189702</postal_code><address1/><address2/><address3/>"
           "<address4/><tel_no>61234567</tel_no><tel_ext_no/><mobile_no/><pager_no/><fax_no/>"
           "<email_address1>x@y.sg</email_address1><email_address2/>" +
           extraLeaves + "</member>";
}

std::string ContactsXml(const std::string& members)
{
    return "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/html\" href=\"Contacts.xsl\"?>\n"
           "<?filetype type=\"Contacts\"?>\n<zuroot><members>" +
           members + "</members></zuroot>\n";
}

void ContactsTest::SetUp()
{
    EnsureTestApplication();
    m_app = std::make_unique<CFreshAppFolder>(true);
    const fs::path db = m_app->Database();
    AddRoads(db, {{"R01", "ORCHARD ROAD"}, {"R02", "BEACH ROAD"}, {"R03", "ANG MO KIO AVENUE 3"}});
    AddCountries(db, {"Singapore", "Malaysia", "Brunei"});
    m_dataEnv.emplace("XDG_DATA_HOME", m_data.Path().string());
    m_oldCurrent = fs::current_path();
    fs::current_path(m_current.Path());
}

// The host goes first and takes the control, its child, with it while the folders and the database
// are still there. The current folder is put back before m_current is destroyed, and the database
// is reset before the application folder object goes.
void ContactsTest::TearDown()
{
    m_host.reset();
    m_pControl = nullptr;
    fs::current_path(m_oldCurrent);
    m_dataEnv.reset();
    CAppDB::GetAppDB().Reset();
    m_app.reset();
}

// Replacing the host deletes the old control with it. The counters m_nSelected and m_nClosed run
// on, so a test that repeats has to clear them itself. The host owns the new control; m_pControl
// just points to it.
void ContactsTest::MakeControl(bool plqChild, bool expandOnSelection)
{
    m_host = std::make_unique<QWidget>();
    m_host->setWindowTitle(QStringLiteral("Host"));
    m_host->resize(700, 520);
    m_host->move(20, 20);
    m_pControl = new CVarnelContactsCtrl(m_host.get());
    m_pControl->setGeometry(20, 480, 130, 26);
    m_pControl->SetPLQCHILD(plqChild);
    m_pControl->SetExpandOnSelection(expandOnSelection);
    QObject::connect(m_pControl, &CVarnelContactsCtrl::OnContactSelected, [this] { ++m_nSelected; });
    QObject::connect(m_pControl, &CVarnelContactsCtrl::OnContactsClosed, [this] { ++m_nClosed; });
    m_host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
}

CVarnelContactsCtrl& ContactsTest::Control()
{
    if (m_pControl == nullptr)
        MakeControl();
    return *m_pControl;
}

QDialog& ContactsTest::Open()
{
    EXPECT_EQ(Control().OpenContacts(), 0);
    QDialog* dialog = Dialog();
    EXPECT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    return *dialog;
}

// Looks first for a direct child of the host, then among the top-level windows, where both id and
// title must match. Hidden dialogs are found as well, so a test can ask a closed one whether it is
// visible. The result is null before the first opening.
QDialog* ContactsTest::Dialog() const
{
    if (m_host != nullptr) {
        if (auto* child = m_host->findChild<QDialog*>(QStringLiteral("130"), Qt::FindDirectChildrenOnly))
            return child;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog != nullptr && dialog->objectName() == QLatin1String("130") &&
            dialog->windowTitle() == QLatin1String("Varnel CONTACTS"))
            return dialog;
    }
    return nullptr;
}

QWidget* ContactsTest::Page(int templateId) const
{
    return Dialog() != nullptr ? Dialog()->findChild<QWidget*>(QString::number(templateId)) : nullptr;
}

QTabWidget* ContactsTest::Sheet() const
{
    return Dialog() != nullptr ? Dialog()->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A failed ASSERT in a helper ends the helper, not the test. Events are processed before
// returning, so that work the click has queued is done when the caller checks.
void ContactsTest::Click(int buttonId)
{
    auto* button = Item<QAbstractButton>(buttonId);
    ASSERT_NE(button, nullptr) << buttonId;
    button->click();
    QCoreApplication::processEvents();
}

void ContactsTest::ClickRow(int row)
{
    QTreeWidget* list = List();
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr) << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCoreApplication::processEvents();
}

void ContactsTest::ClickHeader(int column)
{
    QHeaderView* header = List()->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

void ContactsTest::ShowPage(int index)
{
    ASSERT_NE(Sheet(), nullptr);
    Sheet()->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

void ContactsTest::Fill(const CTestContact& c)
{
    auto text = [](QWidget* w, const std::string& value) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(value));
    };
    ShowPage(0);
    const int radio = c.identityType == "Y" ? 1027 : c.identityType == "N" ? 1028 : 1029;
    PageItem<QAbstractButton>(134, radio)->click();
    text(PageItem(134, 1026), c.name);
    text(PageItem(134, c.identityType == "Y" ? 1030 : c.identityType == "N" ? 1031 : 1032), c.identity);
    if (!c.country.empty()) {
        auto* country = PageItem<QComboBox>(134, 1035);
        country->setCurrentIndex(country->findText(QString::fromStdString(c.country)));
    }
    text(PageItem(134, 1033), c.firm);
    text(PageItem(134, 1034), c.designation);
    ShowPage(1);
    // The road is chosen by typing, which only an enabled combo takes.
    auto* formatted = PageItem<QAbstractButton>(135, 1040);
    if (!formatted->isChecked())
        formatted->click();
    // The 40 backspaces outnumber the longest road name that SetUp() adds, ANG MO KIO AVENUE 3
    // with 19 characters, so nothing of an earlier road is left in front of the new one.
    if (!c.road.empty()) {
        auto* road = PageItem<QComboBox>(135, 1022);
        // What was typed before is taken back first.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(road, Qt::Key_Backspace);
        QTest::keyClicks(road, QString::fromStdString(c.road));
        EXPECT_EQ(road->currentText().toStdString(), c.road);
    }
    // The box was ticked above for the typing, so one click unticks it. Done any earlier, this
    // would disable the combo before the road is in.
    if (!c.formatted)
        formatted->click();
    text(PageItem(135, 1015), c.building);
    text(PageItem(135, 1046), c.block);
    text(PageItem(135, 1016), c.level);
    text(PageItem(135, 1019), c.unit);
    text(PageItem(135, 1020), c.postal);
    text(PageItem(135, 1017), c.line1);
    ShowPage(2);
    text(PageItem(136, 1041), c.tel);
    text(PageItem(136, 1042), c.mobile);
    text(PageItem(136, 1021), c.email);
}

void ContactsTest::Add(const CTestContact& contact)
{
    Fill(contact);
    Click(1067);
}

// Reads the first column from top to bottom, so tests compare the order of the rows as well as
// their content. Without a list the result is empty.
std::vector<std::string> ContactsTest::Names() const
{
    std::vector<std::string> names;
    QTreeWidget* list = List();
    for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
        names.push_back(list->topLevelItem(i)->text(0).toStdString());
    return names;
}

fs::path ContactsTest::StageBin() const
{
    const char* bin = std::getenv("VARNEL_STAGE_BIN");
    return bin != nullptr ? fs::path(bin) : fs::path();
}

std::string ContactsTest::TextOf(CXmlDocument* doc)
{
    return doc != nullptr ? doc->SaveToString(true) : std::string();
}

void ContactsTest::Release(CXmlDocument* doc)
{
    SaveXMLAndReleaseDoc(doc, "", 1);
}
