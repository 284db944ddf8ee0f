// The read-only text of the grid cells: no key edits it, the mouse still
// selects, its colours are its own, and Tab, Escape and Enter still reach
// the dialog around it.
#include "UiTestSupport.h"
#include "widgets/ReadOnlyEdit.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The dialog owns the edit and the button as their Qt parent, so only the dialog is held by a
// smart pointer. The edit is created first, which puts it before the button in the Tab order.
class ReadOnlyEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_pDialog = std::make_unique<QDialog>();
        m_pEdit = new CReadOnlyEdit(m_pDialog.get());
        m_pEdit->setGeometry(10, 10, 200, 60);
        m_pEdit->setPlainText(kText);
        m_pOK = new QPushButton("OK", m_pDialog.get());
        m_pOK->setGeometry(10, 80, 60, 24);
        m_pOK->setDefault(true);
        QObject::connect(m_pOK, &QPushButton::clicked, m_pDialog.get(), &QDialog::accept);
        m_pDialog->resize(220, 120);
        m_pDialog->show();
        m_pDialog->activateWindow();
        // A widget reports focus only in an active window, so the focus checks below depend on
        // this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_pDialog.get()));
        m_pEdit->setFocus();
    }

    static constexpr char kText[] = "Line one of a long description\nline two\nline three\nline four\nline five";
    std::unique_ptr<QDialog> m_pDialog;
    CReadOnlyEdit* m_pEdit = nullptr;
    QPushButton* m_pOK = nullptr;
};

// The cursor starts at position 5, between the space and the "o" of "Line one", so both Backspace
// and Delete would have a character to take if the edit let them.
TEST_F(ReadOnlyEditTest, NoKeyChangesTheText)
{
    QTextCursor cursor = m_pEdit->textCursor();
    cursor.setPosition(5);
    m_pEdit->setTextCursor(cursor);
    const struct {
        const char* name;
        std::function<void()> keys;
    } cases[] = {
        {"typing", [this] { QTest::keyClicks(m_pEdit, "abc"); }},
        {"Delete", [this] { QTest::keyClick(m_pEdit, Qt::Key_Delete); }},
        {"Backspace", [this] { QTest::keyClick(m_pEdit, Qt::Key_Backspace); }},
        {"paste", [this] { QTest::keyClick(m_pEdit, Qt::Key_V, Qt::ControlModifier); }},
        {"cut", [this] {
             // Cut acts on a selection only; without one the text would survive for the wrong
             // reason.
             m_pEdit->selectAll();
             QTest::keyClick(m_pEdit, Qt::Key_X, Qt::ControlModifier);
         }},
        {"arrows", [this] { QTest::keyClick(m_pEdit, Qt::Key_Down); }},
    };
    // The cases share one widget and run in order, so each starts from the state the one before
    // left; the trace names the case that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys();
        EXPECT_EQ(m_pEdit->toPlainText(), kText);
    }
    // Width 0 means that no caret is drawn.
    EXPECT_EQ(m_pEdit->cursorWidth(), 0);
    EXPECT_TRUE(m_pDialog->isVisible());
}

TEST_F(ReadOnlyEditTest, MouseSelectsAndColoursAreItsOwn)
{
    EXPECT_TRUE(m_pEdit->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(m_pEdit->textInteractionFlags() & Qt::TextEditable);
    m_pEdit->SetBkColor(QColor(0, 128, 128));
    m_pEdit->SetTextColor(Qt::white);
    // A second colour replaces the first.
    m_pEdit->SetBkColor(QColor(255, 255, 0));
    EXPECT_EQ(m_pEdit->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(m_pEdit->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(m_pEdit->GetBkColor(), QColor(255, 255, 0));
    // The text is taller than the field: the bar scrolls it.
    QCoreApplication::processEvents();
    // The maximum stays 0 as long as all lines fit, so a value above 0 shows that the five lines
    // overflow the 60-pixel field.
    EXPECT_GT(m_pEdit->verticalScrollBar()->maximum(), 0);
}

TEST_F(ReadOnlyEditTest, TabEscapeAndEnterReachTheDialog)
{
    ASSERT_TRUE(m_pEdit->hasFocus());
    QTest::keyClick(m_pEdit, Qt::Key_Tab);
    EXPECT_TRUE(m_pOK->hasFocus());
    EXPECT_EQ(m_pEdit->toPlainText(), kText);

    m_pEdit->setFocus();
    // The dialog answers Return by clicking its default button, whose signal is connected to
    // accept().
    QTest::keyClick(m_pEdit, Qt::Key_Return);
    EXPECT_EQ(m_pDialog->result(), QDialog::Accepted);

    // Accepting hid the dialog, so it must be shown again. Rejected is 0, also the result of a new
    // dialog, hence the added check that it closed.
    m_pDialog->show();
    m_pEdit->setFocus();
    QTest::keyClick(m_pEdit, Qt::Key_Escape);
    EXPECT_EQ(m_pDialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_pDialog->isVisible());
}

} // namespace
