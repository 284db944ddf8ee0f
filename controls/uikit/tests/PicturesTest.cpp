// Pictures of the test dialog with every control, saved when
// VARNEL_SCREENSHOTS names a folder: plain, with an info tip, with the drop
// list open, and in view-only mode.
#include "DropListCombo.h"
#include "FilterEdit.h"
#include "InfoTipWnd.h"
#include "UikitModule.h"
#include "UikitTestSupport.h"
#include "WidgetPicture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The names stand in ascending order because the row set built from them reports itself as sorted,
// so a new name has to go in at its place. KALLANG ROAD is the one name that begins with KA, which
// the drop list test relies on.
const std::vector<std::string> PictureRoads = {"ADAM ROAD",        "ALBERT STREET",   "ANG MO KIO AVE 1", "BEACH ROAD",
                                        "BENCOOLEN STREET", "BUKIT TIMAH ROAD", "CAIRNHILL ROAD",  "DUNEARN ROAD",
                                        "EAST COAST ROAD",  "FARRER ROAD",     "GEYLANG ROAD",     "HAVELOCK ROAD",
                                        "JALAN BESAR",      "KALLANG ROAD",    "MARINA BOULEVARD", "ORCHARD ROAD"};

struct CPictureFixture {
    CPictureFixture() : roads(MakeRoadRows(PictureRoads)), source(&roads)
    {
        // Qt needs its application object before a widget is built, so this comes ahead of the
        // dialog.
        EnsureApplication();
        RegisterTestStrings();
        dialog = std::make_unique<CUikitTestDialog>(&source);
        dialog->move(60, 120);
    }
    // The order of these members matters: source keeps a pointer to roads, and dialog is given a
    // pointer to source. They are built from top to bottom and destroyed in reverse, so the dialog
    // goes first and the array last.
    CQueryArray roads;
    CVariantRowSet source;
    std::unique_ptr<CUikitTestDialog> dialog;
};

TEST(Pictures, TestDialogPlain)
{
    CPictureFixture f;
    ASSERT_TRUE(ShowActive(*f.dialog));
    f.dialog->m_pName->setText(QStringLiteral("TAN AH KOW"));
    f.dialog->m_pLevel->setText(QStringLiteral("05"));
    f.dialog->m_pUnit->setText(QStringLiteral("12"));
    f.dialog->m_pSite->setPlainText(QStringLiteral("Two blocks of flats beside the park"));
    f.dialog->m_pName->setFocus();
    SaveWidgetPicture(*f.dialog, "uikit-dialog-plain");
}

TEST(Pictures, TestDialogWithInfoTip)
{
    CPictureFixture f;
    ASSERT_TRUE(ShowActive(*f.dialog));
    f.dialog->m_pPostal->setFocus();
    QTest::keyClicks(f.dialog->m_pPostal, QStringLiteral("1234"));
    // The unfinished code is still in the postal field when the focus moves on as if by the Tab
    // key. The tip has to be up right after this, without waiting.
    f.dialog->m_pName->setFocus(Qt::TabFocusReason);
    CInfoTipWnd* tip = GetInfoTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->GetText(), QStringLiteral(" Invalid postal code "));
    SaveCompositePicture(*f.dialog, {tip}, "uikit-dialog-infotip");
}

TEST(Pictures, TestDialogWithDropListOpen)
{
    CPictureFixture f;
    ASSERT_TRUE(ShowActive(*f.dialog));
    f.dialog->m_pRoad->setFocus();
    f.dialog->m_pRoad->showPopup();
    CComboDropList& list = f.dialog->m_pRoad->GetDropList();
    ASSERT_TRUE(list.IsDropped());
    // The keys go to the open list, not to the combo, yet the combo's current text has to follow.
    // Small letters find the name in capitals.
    QTest::keyClicks(&list, QStringLiteral("ka"));
    EXPECT_EQ(f.dialog->m_pRoad->currentText(), QStringLiteral("KALLANG ROAD"));
    SaveCompositePicture(*f.dialog, {&list}, "uikit-dialog-droplist");
}

TEST(Pictures, TestDialogViewOnly)
{
    CPictureFixture f;
    SetViewOnlyPolicy(CViewOnlyPolicy{true, nullptr});
    ASSERT_TRUE(ShowActive(*f.dialog));
    f.dialog->m_pName->setText(QStringLiteral("TAN AH KOW"));
    SaveWidgetPicture(*f.dialog, "uikit-dialog-viewonly");
    EXPECT_TRUE(f.dialog->m_pName->isReadOnly());
    // The policy is set by a free function and belongs neither to the dialog nor to the fixture,
    // so the default is put back for tests that run later in the same process.
    SetViewOnlyPolicy(CViewOnlyPolicy());
}

}  // namespace
