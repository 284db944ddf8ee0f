// The Support dialog as the Help command opens it in the running program: the
// page from the program folder or from where a code-file row moved it, a page
// that is missing, and OK.
#include "BrowserView.h"
#include "FrameTestSupport.h"
#include "WidgetPicture.h"
#include "frame/CommandIds.h"

#include <QDialog>
#include <QPushButton>
#include <fstream>

#include <gtest/gtest.h>

namespace {

class SupportDlgTest : public CFrameTest {};

TEST_F(SupportDlgTest, ShowsThePageTheCodeFileRulePlacesAndClosesWithOk)
{
    const std::filesystem::path bin = Folder().Bin();
    std::filesystem::create_directories(bin / "Help");
    // The temporary stream is closed at the end of the statement, so the page is complete on disk
    // before the program starts.
    std::ofstream(bin / "Help" / "HelpSupport.html") << "<html><body><p>Support moved to Help</p></body></html>";
    // The page the program installs stays where it is.
    ASSERT_TRUE(std::filesystem::exists(bin / "HelpSupport.html"));
    ASSERT_NE(Start(), nullptr);
    CWorkAreaFixture rows(Folder());

    // The third case shows that a row is binding: the installed page is still in BIN, yet the
    // dialog does not fall back to it.
    struct Case {
        const char* name;
        const char* location;  // nullptr: no row
        std::filesystem::path page;
        const char* shown;
    } cases[] = {
        {"no row", nullptr, bin / "HelpSupport.html", "When Varnel does not do what you expect:"},
        {"a row", "BIN\\Help", bin / "Help" / "HelpSupport.html", "Support moved to Help"},
        {"a row for a folder without the page", "BIN\\Gone", bin / "Gone" / "HelpSupport.html",
         "The page cannot be found:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the row of the case before, so at most the one inserted below decides.
        rows.Db().Execute("DELETE FROM ZU_CodeFile WHERE FILE_NAME='HelpSupport.html'");
        if (c.location != nullptr)
            rows.Db().Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (900, ?, ?, 'A')",
                              {std::string("HelpSupport.html"), std::string(c.location)});
        CScriptedDialogRunner runner;
        runner.Then([&](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), "Support");
            auto* pBrowser = dlg.findChild<CBrowserView*>("1297");
            auto* pOk = dlg.findChild<QPushButton*>("1");
            EXPECT_TRUE(pBrowser != nullptr && pOk != nullptr);
            // googletest's ASSERT macros need a function returning void, so the script leaves by
            // hand here. The cast gives both returns the same type, which the lambda's deduced
            // return type requires.
            if (pBrowser == nullptr || pOk == nullptr)
                return int(QDialog::Rejected);
            EXPECT_EQ(pBrowser->Page(), c.page.string());
            EXPECT_TRUE(pBrowser->toPlainText().contains(QString::fromLatin1(c.shown)))
                << pBrowser->toPlainText().toStdString();
            // The page's folder completes the name, as in SupportHelp and SupportGone, so each
            // case keeps its own picture.
            SaveWidgetPicture(dlg, "Support" + c.page.parent_path().filename().string());
            pOk->click();
            EXPECT_FALSE(dlg.isVisible());
            return dlg.result();
        });
        EXPECT_TRUE(Commands().Run(ID_SUPPORT));
        EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"272"});
    }
    // Even the missing page is told inside the dialog and not in a message box.
    EXPECT_TRUE(m_prompter.Texts().empty());
}

} // namespace
