// The document's one call into the forms component before signing.
#include "AppConfig.h"
#include "PalodinDoc.h"

#include "FreshAppFolder.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

// Runs the same warning twice on one document, once accepted and once rejected, and expects the
// user's answer as the result.
TEST(ValidateForms, ContinueAfterWarningsIsTrueCloseIsFalse)
{
    std::unique_ptr<QApplication> qt;
    static int argc = 1;
    static char name[] = "test_core";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        qt = std::make_unique<QApplication>(argc, argv);
    CFreshAppFolder app(true);  // the forms engine in BIN
    CScriptedPrompter prompter;
    CScriptedDialogRunner runner;
    // A form without an agency addressee: a warning, nothing else.
    const std::string form = (app.DataRoot() / "work" / "Note.xfd").string();
    WriteFile(form, "<XFDL><page sid=\"PAGE1\"><field sid=\"Note10\"><value>x</value></field></page></XFDL>");
    CAppConfig config;
    config.m_strAppPath = app.Path().string();
    CPalodinDoc doc(config);

    for (const int answer : {static_cast<int>(QDialog::Accepted), static_cast<int>(QDialog::Rejected)}) {
        std::string title;
        // The lambda holds references to title and answer, which live for one round, so each round
        // queues its own step and must use it up.
        runner.Then([&](QDialog& dialog) {
            title = dialog.windowTitle().toStdString();
            return answer;
        });
        // ValidateForms empties the list whatever the answer, so it is filled again for each
        // round.
        std::vector<std::string> paths = {form};
        EXPECT_EQ(doc.ValidateForms(&paths), answer == QDialog::Accepted);
        EXPECT_EQ(title, "Validation Checks Warning");
        EXPECT_TRUE(paths.empty());
    }
    // The warning belongs in the dialog alone; a message through the prompter would mean it was
    // reported twice or that something else failed.
    EXPECT_TRUE(prompter.Messages().empty());
}
