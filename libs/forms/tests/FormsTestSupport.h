#pragma once
// Support of the component's tests: a fresh application folder with the staged
// binaries (the engine, XLVSdk and LVSDK in BIN), work files made from the
// hand-written fixtures and registered in the Work Area's table, recipients,
// bills, and a recording form opener.

#include "Formaris.h"

#include "FreshAppFolder.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The process's QApplication (made on first use).
void EnsureQtApplication();

std::filesystem::path FormFixture(const std::string& name);
std::filesystem::path GoldenFile(const std::string& name);
// XLVSdk's hand-written profile.
std::filesystem::path ProfileFixture();

// The text with `from` replaced by `to`; fails the test unless `from` occurs
// exactly once.
std::string ReplaceOnce(const std::string& text, const std::string& from, const std::string& to);

// The files the form opener was asked to open, in order.
std::vector<std::string>& OpenedForms();

class CFormsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A work file of the project in the Work Area: the text written to
    // <app>/DASTREL/work/<project folder>/<name> and its rows in the table.
    std::string AddWorkFile(const std::string& name, const std::string& text, const std::string& projectFolder = "Prj1");
    std::string AddWorkFileFrom(const std::string& name, const std::string& fixture) ;
    void AssignRecipients(const std::string& name, const std::vector<std::string>& ids);
    // The bill row of a work file: amount and payment mode, none when it has no row.
    std::optional<std::pair<double, std::string>> Bill(const std::string& name);
    void Execute(const std::string& sql, const std::vector<std::string>& values = {});

    std::unique_ptr<CFreshAppFolder> m_app;
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
    std::map<std::string, int> m_nodes;  // work file name -> node id
    std::map<std::string, int> m_projects;
    int m_nextNode = 1;
};
