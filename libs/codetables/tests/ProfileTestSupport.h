#pragma once
// Support of the profile tests: a fresh application folder whose code tables
// describe the codes of the profile fixture ("fixtures/MasterProfile.XML"),
// and copies of that fixture, as they are or changed, in a temporary folder.

#include "FreshAppFolder.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "XmlDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The hand-written profile that the library's tests (and later modules') use.
std::filesystem::path ProfileFixturePath();

// Fills a record with a byte that no query writes, to see what it left alone.
template <typename Record>
void Poison(Record& record)
{
    std::memset(&record, 0x5A, sizeof record);
}
template <typename Record>
bool IsPoisoned(const Record& record)
{
    Record poisoned;
    Poison(poisoned);
    return std::memcmp(&record, &poisoned, sizeof record) == 0;
}

class CProfileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the fixture (mode 0600) under the given name.
    std::string CopyOfFixture(const std::string& name = "MasterProfile.XML");
    // A copy of the fixture changed through the XML layer and saved.
    std::string ChangedFixture(const std::string& name, const std::function<void(CXmlDocument&)>& change);

    std::unique_ptr<CFreshAppFolder> m_app;
    CTempDir m_tmp;
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
};

// Helpers for changes of a fixture copy.
void RemoveAll(CXmlDocument& doc, const std::string& xpath);
void SetText(CXmlDocument& doc, const std::string& xpath, const std::string& text);
