// A user's hands on a drop-down go where a user's go: the keys and clicks
// reach the open list through its window, as from a keyboard and a mouse, and
// the list closes up and reports its choice in the order Qt really uses.
#include "TestApplication.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the presses that arrive at a window, as the window system brings them.
class CWindowInputCount final : public QObject {
public:
    int nKeys = 0;
    int nClicks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++nKeys;
        else if (event->type() == QEvent::MouseButtonPress)
            ++nClicks;
        return QObject::eventFilter(watched, event);
    }
};

TEST(DropDownHands, KeysAndClicksReachTheOpenListThroughItsWindow)
{
    EnsureTestApplication();
    struct CCase {
        const char* name;
        bool bEditable;
        std::function<bool(QComboBox*)> hand;
        const char* chosen;  // the combo's text afterwards
        bool bKeys;          // the list's window got keys (else clicks)
    };
    const CCase cases[] = {
        {"Down and Enter", false, [](QComboBox* c) { return hands::ChooseDropDownWithKeys(c, 1); }, "Beta", true},
        {"Down, Down and Escape", false,
         [](QComboBox* c) { return hands::ChooseDropDownWithKeys(c, 2, Qt::Key_Escape); }, "Alpha", true},
        {"a click on an entry", false, [](QComboBox* c) { return hands::ClickDropDownEntry(c, "Gamma"); }, "Gamma",
         false},
        {"a click beside the list", false, [](QComboBox* c) { return hands::ClickOutsideDropDown(c); }, "Alpha",
         false},
        {"an editable combo opened on its arrow", true,
         [](QComboBox* c) { return hands::ClickDropDownEntry(c, "Beta"); }, "Beta", false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* combo = new QComboBox(&dialog);
        combo->setEditable(c.bEditable);
        combo->addItems({"Alpha", "Beta", "Gamma"});
        layout->addWidget(combo);
        layout->addWidget(new QLineEdit(&dialog));
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(hands::WaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));

        ASSERT_TRUE(hands::OpenDropDown(combo));
        QWindow* listWindow = combo->view()->window()->windowHandle();
        ASSERT_NE(listWindow, nullptr);
        CWindowInputCount count;
        listWindow->installEventFilter(&count);
        EXPECT_TRUE(c.hand(combo));
        EXPECT_FALSE(hands::IsDropDownOpen(combo));
        EXPECT_EQ(combo->currentText().toStdString(), c.chosen);
        if (c.bKeys) {
            EXPECT_GT(count.nKeys, 0) << "the keys went to the list's window";
        } else {
            EXPECT_GT(count.nClicks, 0) << "the click went to the list's window";
        }
        listWindow->removeEventFilter(&count);
    }
}

}  // namespace
