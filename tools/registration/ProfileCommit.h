#pragma once
// CProfileCommit: how the main dialog's Ok writes the profile file and creates
// or renames the project in the local database, without a screen.
//
// The file is staged: the new text goes to a temporary file beside the target
// (QSaveFile) and only the rename commits it, so an earlier file stays whole
// until everything before the commit has worked.
//  - NEW_PROJ, NEW_PROJ_REF: temporary file, LVSDK's CreateProject, commit.
//    -1 gives 153, any other failure 151; the temporary file goes and no file
//    is touched. A failed commit after CreateProject leaves an unplaced row,
//    which the main program ignores without a profile and the next
//    CreateProject clears.
//  - EDIT_PROJ with a new reference: temporary file, RenameProject(new, old),
//    commit; a failed commit renames the project back.
//  - any other type: the file alone, atomically.
// The LVSDK functions are looked up on the module handle the code-table object
// keeps before anything is written; a missing library or export gives 151.
// A profile that could not be parsed when it was opened is renamed to
// "<name>.bad" (or ".bad1", ...) just before the commit, and back when the
// commit fails.
//
// The outcome carries the message to show; the dialog shows it.

#include <QString>

#include <functional>
#include <string>

class QSaveFile;

using PFN_CreateProject = int (*)(const char* projectRef);
using PFN_RenameProject = int (*)(const char* newRef, const char* oldRef);

struct CProfileCommitResult {
    bool bDone = false;
    // What to show when not done (with its message-box type); empty when
    // nothing is shown.
    std::string strMessage;
    unsigned nType = 0;
};

class CProfileCommit {
public:
    CProfileCommit(QString strPath, std::string strBytes);

    // The file of a profile that could not be parsed is set aside before the
    // commit.
    void SetAsideUnparsable(bool bSetAside) { m_bSetAside = bSetAside; }

    CProfileCommitResult CreateProject(const std::string& strNewRef);
    CProfileCommitResult RenameProject(const std::string& strNewRef, const std::string& strOldRef);
    CProfileCommitResult SaveOnly();

    // "Error encountered while saving to file: \n<path>\nPlease try again."
    static std::string SaveErrorText(const QString& strPath);

    // Test seams. The LVSDK module handle (by default the code-table object's);
    // and a step run on the staged file just before its commit (a test makes
    // the commit fail there with cancelWriting). Empty functions restore the
    // defaults.
    static void SetLVSdkHandleSource(std::function<void*()> source);
    static void SetBeforeCommit(std::function<void(QSaveFile&)> step);

private:
    // The export of the LVSDK module, or nullptr after the log line that says
    // what is missing.
    static void* Resolve(const char* pszName);
    bool Stage(QSaveFile& file, std::string& strError);
    bool Commit(QSaveFile& file, std::string& strError);
    CProfileCommitResult SaveFailed(const std::string& strCause) const;

    QString m_strPath;
    std::string m_strBytes;
    bool m_bSetAside = false;
};
