#pragma once
// From a file's path in the workspace to its area, its project and its node:
//   <app>/<data root>/<area folder>/<project>/<folders...>/<file>
// Paths are compared and cut in upper case, so every component handed on is
// in upper case; the database compares names without regard to case.

#include <string>

class CDatabase;

inline constexpr std::size_t kPathMax = 1023;       // characters of a path
inline constexpr std::size_t kComponentMax = 99;    // characters of one component

// The text of `path` after "<app>/", upper case; false when the application
// path cannot be read, the path is too long or lies outside the application
// folder (a folder separator must follow the application path).
bool PathBelowApplication(const std::string& path, std::string& rest);

// 1 Work Area, 2 Submitted Area, 3 template area; -1 otherwise.
int GetFileArea(const char* path, int* area);
// The area (1 Work or 2 Submitted) and the project folder's name (upper case)
// of a path; -1 for a path of any other area.
int GetWorkOrSubmitProject(const std::string& path, int& area, std::string& ref);

// NODE_ID and NODE_TYPE of the node under `parent` named `name` in the area's
// table (Work Area: rows not marked deleted). Columns that are NULL leave the
// out values as they were. -1 when there is no such row. Throws CDbException.
int LookupAreaNode(CDatabase& db, int parent, const std::string& name, int area, int& nodeId, std::string& nodeType);

// Connects to the database and walks the path to its file node in the Work or
// Submitted Area. -1 when any step fails. Throws CDbException.
int FindFileNode(const char* databaseName, const char* path, int& area, int& fileNodeId);
