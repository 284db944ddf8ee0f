#pragma once
// Shared pieces of the login library's tests. Every test process uses a login
// state segment and a key file of its own, so parallel tests never meet.

#include "Database.h"
#include "FreshAppFolder.h"

#include <filesystem>
#include <string>
#include <vector>

// The segment name and key file of this test process.
std::string TestSegmentName();
std::filesystem::path TestKeyFile();

// The process's widget application (made on first use).
void EnsureApplication();

// The helper program that loads the staged library in a second process.
std::filesystem::path ProbeProgram();
// Runs the probe with its arguments; its output, or "<failed>" when it failed.
std::string RunProbe(const std::vector<std::string>& arguments);

// The staged library.
std::filesystem::path StagedLibrary(const std::string& fileName);

// Runs SQL on an application folder's database (not through the library).
void Sql(const CFreshAppFolder& app, const std::string& sql, const CDbParams& params = {});
std::vector<CDbRow> Rows(const CFreshAppFolder& app, const std::string& sql, const CDbParams& params = {});
