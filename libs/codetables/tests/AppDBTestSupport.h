#pragma once
// Support of the database object's tests: a fresh application folder with the
// staged binaries and a few code rows, and the process's Qt application.

#include "AppDB.h"
#include "FreshAppFolder.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The process's QApplication (made on first use; other tests of the program may
// have made it already).
void EnsureQtApplication();

// Runs SQL statements with bound values on the folder's database.
void ExecuteOn(const std::filesystem::path& database, const std::string& sql,
               const std::vector<std::vector<std::string>>& rows = {{}});

// The database object on a fresh application folder whose code tables hold the
// rows of SeedCodeRows. Leaves the object closed at the end.
class CAppDBTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Roads, typed codes (active and not), countries and form role groups.
    void SeedCodeRows();

    std::unique_ptr<CFreshAppFolder> m_app;
    CScriptedPrompter m_prompter;
    // Rejects any dialog, so that no test waits for a user.
    CScriptedDialogRunner m_runner;
};
