// Pictures of the project information page and its three nested pages, filled
// as a user would fill them (saved when VARNEL_SCREENSHOTS names a folder).
#include "DropListCombo.h"
#include "InfoTipWnd.h"
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"
#include "WidgetPicture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace brevant_test;

namespace {

// CShownProjectPages has already seeded the tables, shown the dialog and waited for its activation
// when a test body starts. Whether the wait succeeded is left in m_bActive, which each test of
// this fixture asserts first.
class ProjectPictures : public ::testing::Test, protected CShownProjectPages {
protected:
    CPropPageProjectInfo& Info() { return m_dialog->m_info; }
};

TEST_F(ProjectPictures, InformationPageAndNestedPages)
{
    ASSERT_TRUE(m_bActive);
    CPropPageProjectInfo& info = Info();
    info.m_strProfNo = QStringLiteral("A1234");
    info.m_strSerialNo = QStringLiteral("00007");
    info.m_strTitle = QStringLiteral("PROPOSED ADDITION OF A TWO-STOREY EXTENSION TO THE EXISTING FACTORY");
    info.m_strCategory = QStringLiteral("INDUSTRIAL");
    info.m_strClassification = QStringLiteral("ADDITION AND ALTERATION");
    info.m_strLandOwnership = QStringLiteral("PRIVATE");
    // The false direction carries the members assigned above into the controls; without it the
    // texts would not be in the picture.
    info.UpdateData(false);
    // The land pages' tables as loaded (the page's exchange above took the lists).
    info.m_mukimTS.m_table.AddRow();
    // The columns are Mukim/TS, plot, lot and part lot flag, in that order.
    for (int c = 0; c < 4; ++c)
        info.m_mukimTS.m_table.SetAt(0, c, std::vector<std::string>{"MUKIM 05", "12", "345", "Y"}[c]);
    info.m_mukimTS.UpdateData(false);
    QCoreApplication::processEvents();
    auto* mukim = qobject_cast<QComboBox*>(GetDlgItem(&info.m_mukimTS, 1018));
    // This entry is selected and typed but not added, so the picture shows one stored row and a
    // second record still being entered. The text must equal a seeded description: findText gives
    // -1 for an unknown one, which would clear the combo.
    mukim->setCurrentIndex(mukim->findText(QStringLiteral("TOWN SUBDIVISION 17")));
    qobject_cast<QLineEdit*>(GetDlgItem(&info.m_mukimTS, 1015))->setText(QStringLiteral("88A"));
    // A false result counts as a failure only when the variable names a folder; without it there
    // is nowhere to save and the test still passes.
    EXPECT_TRUE(SaveWidgetPicture(*m_dialog, "project-info") || std::getenv("VARNEL_SCREENSHOTS") == nullptr);

    ShowNested(1);
    CPropPageProjectAddress& address = info.m_address;
    const std::vector<std::string> cells = {"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"};
    // The columns are building, house number, level, unit, road and postal code.
    const int row = address.m_table.AddRow();
    for (int c = 0; c < 6; ++c)
        address.m_table.SetAt(row, c, cells[static_cast<std::size_t>(c)]);
    address.UpdateData(false);
    // The click has to follow the exchange, because ClickRow needs the row to be in the list
    // already.
    ClickRow(address.GetList(), 0);
    QCoreApplication::processEvents();
    SaveWidgetPicture(*m_dialog, "project-address");

    ShowNested(2);
    CPropPageProjectSiteDesc& site = info.m_siteDesc;
    auto* road = qobject_cast<CDropListCombo*>(GetDlgItem(&site, 1024));
    // Two roads go through the page's own add handler; MAIN ROAD is selected afterwards without
    // being added.
    for (const char* name : {"BEACH ROAD", "NORTH ROAD"}) {
        road->SelectString(0, name);
        site.OnAdd();
    }
    road->SelectString(0, "MAIN ROAD");
    qobject_cast<QPlainTextEdit*>(GetDlgItem(&site, 1030))->setPlainText(QStringLiteral("VACANT LAND BESIDE THE CANAL"));
    QCoreApplication::processEvents();
    SaveWidgetPicture(*m_dialog, "project-site");
}

TEST(ProjectPicturesViewOnly, InformationPage)
{
    CProjectTablesFixture tables;
    // Set before the dialog is built and, by reverse destruction, reset after it is gone. The
    // tables come first because the dialog keeps using their road list.
    const CViewOnlyScope viewOnly(true);
    CProjectHostDialog dialog(&tables.m_roads);
    CPropPageProjectInfo& info = dialog.m_info;
    info.m_strProfNo = QStringLiteral("A1234");
    info.m_strSerialNo = QStringLiteral("00007");
    info.m_strTitle = QStringLiteral("PROPOSED ADDITION OF A TWO-STOREY EXTENSION TO THE EXISTING FACTORY");
    info.m_strCategory = QStringLiteral("INDUSTRIAL");
    const int row = info.m_mukimTS.m_table.AddRow();
    for (int c = 0; c < 4; ++c)
        info.m_mukimTS.m_table.SetAt(row, c, std::vector<std::string>{"MUKIM 05", "12", "345", "Y"}[c]);
    dialog.show();
    QCoreApplication::processEvents();
    ClickRow(info.m_mukimTS.GetList(), 0);
    // View-only takes two forms here: the edit is read-only, while control 1054 is disabled.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(GetDlgItem(&info, 1000))->isReadOnly());
    EXPECT_FALSE(GetDlgItem(&info, 1054)->isEnabled());
    SaveWidgetPicture(dialog, "project-info-viewonly");
}

TEST_F(ProjectPictures, FieldCheckInfoTip)
{
    ASSERT_TRUE(m_bActive);
    CPropPageProjectInfo& info = Info();
    auto* lot = qobject_cast<QLineEdit*>(GetDlgItem(&info.m_mukimTS, 1015));
    lot->setFocus();
    QTest::keyClicks(lot, QStringLiteral("12"));
    // The edit now holds "12/3". The slash is refused by the check that runs when the focus moves
    // to control 1013, and that check brings the focus back.
    lot->insert(QStringLiteral("/3"));  // pasted: not filtered
    qobject_cast<QWidget*>(GetDlgItem(&info.m_mukimTS, 1013))->setFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(GetInfoTip(), nullptr);
    EXPECT_TRUE(lot->hasFocus()) << "a failed check keeps the focus";
    EXPECT_EQ(GetInfoTip()->GetText().trimmed(), QStringLiteral("Invalid Input"));
    SaveCompositePicture(*m_dialog, {GetInfoTip()}, "project-infotip");
}

}  // namespace
