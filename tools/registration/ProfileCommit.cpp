/*
 * Writes a profile file and keeps the project database in step with it. Each public operation
 * stages the bytes with Stage, makes its database call if it has one, and places the file with
 * Commit; whichever step fails decides the message returned. CreateProject and RenameProject look
 * up their function with Resolve before staging, so a missing one leaves the disk untouched. The
 * two test hooks are shared by all objects of the class.
 */
#include "ProfileCommit.h"

#include "AtomicFile.h"
#include "BrevantApp.h"
#include "BrevantStrings.h"
#include "FixedBuffer.h"
#include "Prompter.h"
#include "XLVSdk.h"

#include <QFile>
#include <QSaveFile>

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The call buffers of the LVSDK functions.
constexpr std::size_t kRefBuffer = 256;
// The result that stands for a function that could not be found.
constexpr int kNotCalled = 1;

// While these are empty, DefaultHandle supplies the module and no step runs before the commit.
std::function<void*()> g_handleSource;
std::function<void(QSaveFile&)> g_beforeCommit;

void* DefaultHandle()
{
    // Without the object there is no handle, which Resolve reports like a library that did not
    // load.
    CAppDB* pAppDB = XZU_GetAppDB();
    return pAppDB != nullptr ? pAppDB->GetHLibLVSdkDef() : nullptr;
}

void Log(const std::string& text)
{
    BrevantLogLine(text);
}

// Moves the file to the first free "<name>.bad", "<name>.bad1", ...; the new
// name, or "" when it could not be moved.
std::string SetAside(const std::string& strPath)
{
    // For "p.xml" the names tried are "p.xml.bad", "p.xml.bad1" and so on up to "p.xml.bad999".
    for (int i = 0; i < 1000; ++i) {
        const std::string target = strPath + ".bad" + (i == 0 ? std::string() : std::to_string(i));
        std::error_code ec;
        // symlink_status does not follow links, so a link to nowhere counts as a taken name. So
        // does a name whose state cannot be read.
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found)
            continue;
        // A failed rename goes on to the next number instead of ending the search.
        if (RenameNoReplace(strPath, target))
            return target;
    }
    return {};
}

// What a failed LVSdkDef call shows: -1 is a duplicate reference, anything
// else (a missing library or export included) a failed creation.
CProfileCommitResult Refused(int nResult)
{
    // Only -1 selects the duplicate text; kNotCalled is 1 and so gives the creation error.
    return CProfileCommitResult{
        false, GetRCString(nResult == -1 ? IDS_BREVANT_DUPLICATE_REFERENCE : IDS_BREVANT_CREATE_FAILED),
        MB_OK | MB_ICONEXCLAMATION};
}

// Runs one LVSdkDef call between its "call" and "ret" log lines.
template <typename Call>
int LoggedCall(const char* pszName, const std::string& strArguments, Call call)
{
    Log(std::string("LVSdkDef::") + pszName + " call: " + strArguments);
    const int nResult = call();
    Log(std::string("LVSdkDef::") + pszName + " ret: " + std::to_string(nResult));
    return nResult;
}

}  // namespace

CProfileCommit::CProfileCommit(QString strPath, std::string strBytes)
    : m_strPath(std::move(strPath)), m_strBytes(std::move(strBytes))
{
}

void CProfileCommit::SetLVSdkHandleSource(std::function<void*()> source)
{
    g_handleSource = std::move(source);
}

void CProfileCommit::SetBeforeCommit(std::function<void(QSaveFile&)> step)
{
    g_beforeCommit = std::move(step);
}

std::string CProfileCommit::SaveErrorText(const QString& strPath)
{
    return "Error encountered while saving to file: \n" + strPath.toStdString() + "\nPlease try again.";
}

void* CProfileCommit::Resolve(const char* pszName)
{
    // Asked for at each call and not kept, so a changed source takes effect at once.
    void* hLib = g_handleSource ? g_handleSource() : DefaultHandle();
    if (hLib == nullptr) {
        Log("LVSdkDef LoadLibary fail: ");
        return nullptr;
    }
    void* pfn = dlsym(hLib, pszName);
    if (pfn == nullptr)
        Log(std::string("LVSdkDef::") + pszName + ": Fucntion not found: ");
    return pfn;
}

bool CProfileCommit::Stage(QSaveFile& file, std::string& strError)
{
    Log("Saving file to: " + m_strPath.toStdString());
    const bool bExisted = QFile::exists(m_strPath);
    if (!file.open(QIODevice::WriteOnly)) {
        strError = file.errorString().toStdString();
        return false;
    }
    // A new profile is its user's only; a replaced one keeps its mode.
    if (!bExisted)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure. The flush hands Qt's buffer to the system, so that an
    // error such as a full disk can show here, before the database is changed.
    if (file.write(m_strBytes.data(), static_cast<qint64>(m_strBytes.size())) != static_cast<qint64>(m_strBytes.size()) ||
        !file.flush()) {
        strError = file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool CProfileCommit::Commit(QSaveFile& file, std::string& strError)
{
    std::string strAside;
    const std::string strPath = m_strPath.toStdString();
    // With no file at the name there is nothing to set aside, and the commit goes ahead.
    if (m_bSetAside && QFile::exists(m_strPath)) {
        strAside = SetAside(strPath);
        if (strAside.empty()) {
            strError = "the unreadable profile could not be set aside";
            // Drops the staged text, so the unreadable profile keeps its name and content.
            file.cancelWriting();
            return false;
        }
        Log("Unreadable profile set aside as: " + strAside);
    }
    if (g_beforeCommit)
        g_beforeCommit(file);
    if (file.commit()) {
        // The name now holds the new profile. With the flag still set, a second save through this
        // object would set that good file aside.
        m_bSetAside = false;
        return true;
    }
    // The error text is taken before the old file is moved back.
    strError = file.errorString().toStdString();
    if (!strAside.empty() && RenameNoReplace(strAside, strPath))
        Log("Unreadable profile put back: " + strPath);
    return false;
}

CProfileCommitResult CProfileCommit::SaveFailed(const std::string& strCause) const
{
    // The cause goes to the log only; the user is shown the general text with the path.
    Log("Save failed: " + m_strPath.toStdString() + ": " + strCause);
    return CProfileCommitResult{false, SaveErrorText(m_strPath), MB_OK | MB_ICONEXCLAMATION};
}

CProfileCommitResult CProfileCommit::CreateProject(const std::string& strNewRef)
{
    auto pfnCreate = reinterpret_cast<PFN_CreateProject>(Resolve("CreateProject"));
    if (pfnCreate == nullptr)
        return Refused(kNotCalled);

    QSaveFile file(m_strPath);
    std::string strError;
    if (!Stage(file, strError))
        return SaveFailed(strError);

    char szRef[kRefBuffer] = {};
    CopyToFixed(szRef, strNewRef);
    // The buffer itself is logged, so the log shows the reference as it was passed.
    const int nResult = LoggedCall("CreateProject", szRef, [&] { return pfnCreate(szRef); });
    if (nResult != 0) {
        // The database refused the project, so the staged text is dropped and an earlier file
        // stays in place.
        file.cancelWriting();
        return Refused(nResult);
    }
    if (!Commit(file, strError))
        return SaveFailed(strError);
    return CProfileCommitResult{true, {}, 0};
}

CProfileCommitResult CProfileCommit::RenameProject(const std::string& strNewRef, const std::string& strOldRef)
{
    auto pfnRename = reinterpret_cast<PFN_RenameProject>(Resolve("RenameProject"));
    if (pfnRename == nullptr)
        return Refused(kNotCalled);

    QSaveFile file(m_strPath);
    std::string strError;
    if (!Stage(file, strError))
        return SaveFailed(strError);

    char szNew[kRefBuffer] = {};
    char szOld[kRefBuffer] = {};
    CopyToFixed(szNew, strNewRef);
    CopyToFixed(szOld, strOldRef);
    // The new reference comes first: changing A to B logs "B -> A", and the call that undoes it
    // logs "A -> B".
    const int nResult =
        LoggedCall("RenameProject", std::string(szNew) + " -> " + szOld, [&] { return pfnRename(szNew, szOld); });
    if (nResult != 0) {
        file.cancelWriting();
        return Refused(nResult);
    }
    if (!Commit(file, strError)) {
        // The old file stands; so must the old reference.
        LoggedCall("RenameProject", std::string(szOld) + " -> " + szNew, [&] { return pfnRename(szOld, szNew); });
        return SaveFailed(strError);
    }
    return CProfileCommitResult{true, {}, 0};
}

CProfileCommitResult CProfileCommit::SaveOnly()
{
    QSaveFile file(m_strPath);
    std::string strError;
    // Commit runs only when Stage succeeded; either way strError holds the cause of the step that
    // failed.
    if (!Stage(file, strError) || !Commit(file, strError))
        return SaveFailed(strError);
    return CProfileCommitResult{true, {}, 0};
}
