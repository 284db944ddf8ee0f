#pragma once
// A fresh local database in a temporary folder, made from the schema and seed
// rows of the source tree, installed as the document's database.

#include "AppDatabase.h"
#include "Database.h"
#include "Golden.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A file of the source tree; from this file's place when the test runs without
// VARNEL_SOURCE_DIR.
inline std::filesystem::path DbSourcePath(const std::string& relative)
{
    if (std::getenv("VARNEL_SOURCE_DIR") != nullptr)
        return SourcePath(relative);
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / relative;
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Open(m_dir / "DASTREL_2000.mdb", true);
        m_db.ExecuteScript(ReadFile(DbSourcePath("data/schema.sql")));
        m_db.ExecuteScript(ReadFile(DbSourcePath("data/seed.sql")));
        SetDocDatabase(&m_db);
    }
    void TearDown() override { SetDocDatabase(nullptr); }

    CTempDir m_dir;
    CDatabase m_db;
    CScriptedPrompter m_prompter;
};
