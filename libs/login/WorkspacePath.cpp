/*
 * Cuts a workspace path into upper-case components below the application folder and reads the area
 * and project from their positions. The cheaper queries stop there and need no database. Finding a
 * file's node goes on from the project: it looks up one component at a time, each under the node
 * found before, in the table of the path's area. A path that does not fit the expected shape, or a
 * component without a row, ends the work with -1.
 */
#include "WorkspacePath.h"

#include "AppSettings.h"
#include "Database.h"
#include "DbConnection.h"
#include "StringUtil.h"

#include <vector>

namespace {

constexpr char kSeparator = '/';

// The components of `rest` ("ROOT/AREA/PROJECT/..."), and whether the text
// ends with a separator.
std::vector<std::string> Split(const std::string& rest)
{
    // A trailing separator shows up as an empty last part: "ROOT/WORK/P1/" gives "ROOT", "WORK",
    // "P1" and "". The size checks below rely on this.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = rest.find(kSeparator, start);
        if (slash == std::string::npos) {
            parts.push_back(rest.substr(start));
            return parts;
        }
        parts.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
}

// The components of `path` below the application folder: one reading of the
// application path for all that is asked of one path.
bool SplitBelowApplication(const std::string& path, std::vector<std::string>& parts)
{
    std::string rest;
    if (!PathBelowApplication(path, rest))
        return false;
    parts = Split(rest);
    return true;
}

// The area of the area folder (the second component), which must have
// something below it; -1 for any other folder.
int AreaOf(const std::vector<std::string>& parts)
{
    // "ROOT/WORK/" has three parts and counts as area 1, while "ROOT/WORK" has two and gives -1.
    if (parts.size() < 3)
        return -1;
    const std::string& folder = parts[1];
    if (folder == "WORK")
        return 1;
    if (folder == "SUBMIT")
        return 2;
    if (folder == "TEMPLATE")
        return 3;
    return -1;
}

// Leaves `ref` unchanged on failure. "ROOT/WORK/P1/" passes with four parts, "ROOT/WORK/P1" does
// not.
bool ProjectOf(const std::vector<std::string>& parts, std::string& ref)
{
    // The project folder must have something below it.
    if (parts.size() < 4 || parts[2].empty() || parts[2].size() > kComponentMax)
        return false;
    ref = parts[2];
    return true;
}

// Component index + 2 (index 1: the first below the project folder); isLast
// when no separator follows it.
bool ComponentOf(const std::vector<std::string>& parts, int index, std::string& component, bool& isLast)
{
    const std::size_t n = static_cast<std::size_t>(index) + 2;
    if (n >= parts.size())
        return false;
    const bool last = n + 1 == parts.size();
    // An empty last part only means that the path ended in a separator, so it names no component.
    if ((last && parts[n].empty()) || parts[n].size() > kComponentMax)
        return false;
    component = parts[n];
    isLast = last;
    return true;
}

// The area (Work or Submitted only) and the project folder.
bool WorkOrSubmitProject(const std::vector<std::string>& parts, int& area, std::string& ref)
{
    const int found = AreaOf(parts);
    if ((found != 1 && found != 2) || !ProjectOf(parts, ref))
        return false;
    area = found;
    return true;
}

} // namespace

bool PathBelowApplication(const std::string& path, std::string& rest)
{
    std::string app;
    if (!ReadApplicationPath(app))
        return false;
    // Trailing separators go, so "/data/app/" and "/data/app" behave alike; a lone "/" stays as
    // the root.
    while (app.size() > 1 && app.back() == kSeparator)
        app.pop_back();
    if (path.size() > kPathMax)
        return false;
    const std::string upperPath = ToUpper(path);
    const std::string upperApp = ToUpper(app);
    // "/data/app2/..." is not inside "/data/app": a separator must follow.
    if (upperPath.size() <= upperApp.size() || upperPath.compare(0, upperApp.size(), upperApp) != 0 ||
        (upperPath[upperApp.size()] != kSeparator && upperApp != "/"))
        return false;
    // Skips the application path and its separator: with "/data/app", the path
    // "/data/app/root/work/p1/f.txt" leaves "ROOT/WORK/P1/F.TXT". For "/" the separator is the
    // application path itself, so only one character is skipped.
    rest = upperPath.substr(upperApp == "/" ? 1 : upperApp.size() + 1);
    return true;
}

int GetFileArea(const char* path, int* area)
{
    std::vector<std::string> parts;
    if (path == nullptr || area == nullptr || !SplitBelowApplication(path, parts))
        return -1;
    const int found = AreaOf(parts);
    if (found < 0)
        return -1;
    *area = found;
    return 0;
}

int GetWorkOrSubmitProject(const std::string& path, int& area, std::string& ref)
{
    std::vector<std::string> parts;
    return SplitBelowApplication(path, parts) && WorkOrSubmitProject(parts, area, ref) ? 0 : -1;
}

int LookupAreaNode(CDatabase& db, int parent, const std::string& name, int area, int& nodeId, std::string& nodeType)
{
    const char* sql = nullptr;
    // A table name cannot be bound as a parameter, so each area has its own statement. Where
    // several rows match, the lowest rowid wins.
    switch (area) {
    case 1:
        sql = "SELECT NODE_ID, NODE_TYPE FROM ZU_WORKAREA WHERE PARENT_NODEID=? AND NAME=? AND DELETED=0 "
              "ORDER BY rowid LIMIT 1";
        break;
    case 2:
        sql = "SELECT NODE_ID, NODE_TYPE FROM ZU_SUBMITAREA WHERE PARENT_NODEID=? AND NAME=? ORDER BY rowid LIMIT 1";
        break;
    case 3:
        sql = "SELECT NODE_ID, NODE_TYPE FROM ZU_TemplateArea WHERE PARENT_NODEID=? AND NAME=? ORDER BY rowid LIMIT 1";
        break;
    default:
        return -1;
    }
    const std::vector<CDbRow> rows = db.Query(sql, {parent, name});
    if (rows.empty())
        return -1;
    if (!rows[0][0].IsNull())
        nodeId = static_cast<int>(rows[0][0].AsInteger());
    // At most 10 characters of the type are handed on.
    if (!rows[0][1].IsNull())
        nodeType = rows[0][1].AsText().substr(0, 10);
    return 0;
}

int FindFileNode(const char* databaseName, const char* path, int& area, int& fileNodeId)
{
    std::vector<std::string> parts;
    std::string ref;
    // The order matters: ConnectedDatabase() below is reached only after ConnectDB succeeded.
    // `area` is already set when the walk starts, so it can change even if the result is -1;
    // `fileNodeId` changes only on success.
    if (path == nullptr || ConnectDB(databaseName) != 0 || !SplitBelowApplication(path, parts) ||
        !WorkOrSubmitProject(parts, area, ref))
        return -1;
    CDatabase& db = ConnectedDatabase();
    int node = 0;
    std::string type;
    // The project folder is itself a node, stored under parent 0.
    if (LookupAreaNode(db, 0, ref, area, node, type) != 0)
        return -1;
    // For "ROOT/WORK/P1/A/F.TXT" index 1 looks up "A" under the node of P1, and index 2 looks up
    // "F.TXT" under A and ends the loop. A path ending in a separator fails in ComponentOf.
    for (int index = 1;; ++index) {
        std::string component;
        bool isLast = false;
        if (!ComponentOf(parts, index, component, isLast))
            return -1;
        // Both are reset on each round because LookupAreaNode leaves them alone for NULL columns;
        // otherwise the type of the folder above could pass for this node's.
        int next = 0;
        type.clear();
        if (LookupAreaNode(db, node, component, area, next, type) != 0)
            return -1;
        if (isLast) {
            // The last component must be a node of type "FL"; any other type gives -1.
            if (!EqualsNoCase(type, "FL"))
                return -1;
            fileNodeId = next;
            return 0;
        }
        node = next;
    }
}
