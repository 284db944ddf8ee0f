#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

// The folder of hand-written golden files and fixtures of a module:
// <source>/<relative>.
std::filesystem::path SourcePath(const std::string& relative);

// Compares `actual` with the golden file; on a difference the assertion shows
// the first differing line. With VARNEL_UPDATE_GOLDEN=1 nothing is written: golden
// files are written by hand from the format.
::testing::AssertionResult MatchesGolden(const std::string& actual, const std::filesystem::path& golden);
