// Project records and the path exports.

#include "LVSDK.h"

#include "AppSettings.h"
#include "Database.h"
#include "DbConnection.h"
#include "FixedBuffer.h"
#include "LoginState.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "WorkspacePath.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kProfileFile[] = "MasterProfile.XML";

// The row id of the first project row with this reference; 0 when none.
long long FindProjectRow(CDatabase& db, const std::string& ref)
{
    return db.QueryInt("SELECT rowid FROM ZU_ProjectRef WHERE PROJECT_REF=? ORDER BY rowid LIMIT 1", {ref}, 0);
}

// The profile file in `folder`: its name compared without regard to case, as
// the file was written under other spellings; on disk the stored name counts.
fs::path FindProfileFile(const fs::path& folder)
{
    std::error_code ec;
    const fs::path exact = folder / kProfileFile;
    if (fs::is_regular_file(exact, ec))
        return exact;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (EqualsNoCase(entry.path().filename().string(), kProfileFile) && entry.is_regular_file(ec))
            return entry.path();
    return {};
}

// The project-row exports' common frame: body(db, transaction) inside one
// transaction on the database opened on demand gives the result; -2 when the
// database cannot be opened, an argument is missing, or anything fails.
template <typename Body>
int InProjectTransaction(bool bArguments, Body&& body)
{
    try {
        CDatabaseOnDemand use;
        if (!use.IsOpen() || !bArguments)
            return -2;
        CDatabase& db = use.Database();
        CTransaction transaction(db);
        return body(db, transaction);
    } catch (...) {
        return -2;
    }
}

} // namespace

LVSDK_API int ZU_GetFileArea(const char* path, int* area)
{
    try {
        return GetFileArea(path, area);
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_GetProjectReferenceNumber(const char* databaseName, const char* path, char* ref)
{
    try {
        int area = 0;
        std::string project;
        if (path == nullptr || ref == nullptr || ConnectDB(databaseName) != 0 ||
            GetWorkOrSubmitProject(path, area, project) != 0)
            return -1;
        CopyToFixed(ref, LVSDK_PROJECT_REF_SIZE, project);
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int CreateProject(const char* projectRef)
{
    return InProjectTransaction(projectRef != nullptr, [&](CDatabase& db, CTransaction& transaction) {
        // Projects that no area holds are left-overs of earlier attempts.
        db.Execute("DELETE FROM ZU_ProjectRef WHERE WORK_NODE_ID=0 AND SUBMIT_NODE_ID=0");
        if (FindProjectRow(db, projectRef) != 0) {
            transaction.Commit();
            return -1;
        }
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?, 0, 0)",
                   {std::string(projectRef)});
        transaction.Commit();
        return 0;
    });
}

LVSDK_API int RenameProject(const char* newRef, const char* oldRef)
{
    const bool bArguments = newRef != nullptr && oldRef != nullptr;
    return InProjectTransaction(bArguments, [&](CDatabase& db, CTransaction& transaction) {
        if (FindProjectRow(db, newRef) != 0)
            return -1;
        const long long row = FindProjectRow(db, oldRef);
        if (row == 0)
            return -2;
        db.Execute("UPDATE ZU_ProjectRef SET PROJECT_REF=? WHERE rowid=?", {std::string(newRef), row});
        transaction.Commit();
        return 0;
    });
}

LVSDK_API int SetProjectShortName(const char* projectRef, const char* shortName)
{
    const bool bArguments = projectRef != nullptr && shortName != nullptr;
    return InProjectTransaction(bArguments, [&](CDatabase& db, CTransaction& transaction) {
        const long long row = FindProjectRow(db, projectRef);
        if (row == 0)
            return -1;
        db.Execute("UPDATE ZU_ProjectRef SET SHORT_NAME=? WHERE rowid=?", {std::string(shortName), row});
        transaction.Commit();
        return 0;
    });
}

LVSDK_API int ZU_GetProjectProfileInfo(const char* projectRef, char* path)
{
    try {
        fs::path app;
        if (!ReadApplicationFolder(app))
            return -1;
        if (projectRef == nullptr || path == nullptr)
            return -4;
        {
            CDatabaseOnDemand use;
            if (!use.IsOpen())
                return -4;
            if (FindProjectRow(use.Database(), projectRef) == 0)
                return -2;
        }
        path[0] = '\0';
        const std::string dataRoot = CLoginState::Get().GetDatabaseName();
        // The reference becomes a folder name: a reference that cannot be one has no profile.
        if (!IsSafePathComponent(projectRef) || !IsSafePathComponent(dataRoot))
            return -3;
        const fs::path folder = app / dataRoot / "ProjectProfile" / projectRef;
        fs::path file = FindProfileFile(folder);
        const bool found = !file.empty();
        if (!found)
            file = folder / kProfileFile;
        if (file.string().size() >= LVSDK_LONG_PATH_SIZE)
            return -3;
        CopyToFixed(path, LVSDK_LONG_PATH_SIZE, file.string());
        return found ? 0 : -3;
    } catch (...) {
        return -4;
    }
}
