#pragma once
// Where the library finds the application folder, the database type and the
// database password, and the database file that follows from them.

#include <filesystem>
#include <string>

// Buffer sizes of the original settings.
inline constexpr std::size_t kDatabaseTypeMax = 99;   // characters of [Database] Type
inline constexpr std::size_t kDatabaseNameMax = 30;   // characters of a database name used

inline constexpr char kDefaultDatabaseType[] = "Access_2000";
// The registry value under the installation's key that holds the database
// password, and its value when the installation keeps none (the main program
// reads the same setting the same way).
inline constexpr char kDatabasePasswordValue[] = "DbPassword";
inline constexpr char kDefaultDatabasePassword[] = "KTRW";

// The registry value "Path" as it is stored; false when the key or the value
// cannot be read, or the value is empty or longer than 255 bytes.
bool ReadApplicationPath(std::string& path);
// The application folder for building paths: "Path" without trailing slashes.
bool ReadApplicationFolder(std::filesystem::path& folder);

// [Database] Type of <app>/BIN/Palodin.Ini, "Access_2000" when the file, the
// section or the key is missing.
std::string ReadDatabaseType(const std::filesystem::path& app);

// The installation's database password setting; 0.
int GetDatabasePassword(std::string& password);

// The first 30 characters of a database name (cut on a UTF-8 boundary).
std::string CutDatabaseName(const std::string& name);

// <app>/<name>/Data/<name>_2000.mdb for "Access_2000" (any case), else
// <app>/<name>/Data/<name>_97.mdb. nullopt-like empty path when the name cannot
// be a folder name.
std::filesystem::path DatabaseFile(const std::filesystem::path& app, const std::string& name, const std::string& type);
// The database file of `name` in this installation, with the database type of
// its settings; empty when the application path cannot be read or the name
// cannot be a folder name.
std::filesystem::path LocateDatabaseFile(const std::string& name);
