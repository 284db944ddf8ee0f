#pragma once
// The one road of a file that arrives in a Work Area folder from outside the
// folder: a file of another program (a drop or a paste), one chosen with Add
// Files, a submitted file or a template form. The name is checked, then either
// a new work file is made (node id first, the disk copy, both rows in one
// step: a failed row write takes copy and node away again), or an existing
// work file of that name is overwritten after the caller's question and its
// attributes changed as the caller says (row and disk file keep one spelling).
// Each caller brings its own messages. No view is told: the caller sends one
// hint for the folder when its whole run ends.

#include <functional>
#include <string>

class CProjectDoc;
class CProjectFolder;
class CWorkStep;

// The characters a file name may not hold, as the messages list them.
inline constexpr char WORK_FORBIDDEN_CHARACTERS[] = "\\/,:;'><?~!@#$%^&*+=|\"";

// Messages of the callers.
inline constexpr char WORK_E8501_TEXT[] = "E8501 - Unable to overwrite file.";
inline constexpr char WORK_E8511_TEXT[] = "E8511 - Unable to copy file from the submitted area to the work area.";
inline constexpr char WORK_E8515_TEXT[] = "E8515 - %s is readonly, unable to add files.";
inline constexpr char WORK_E8516_TEXT[] = "E8516 - Unable to overwrite old file.";
inline constexpr char WORK_E8519_TEXT[] = "E8519 - %s is readonly, unable to drop files.";
inline constexpr char WORK_E8520_TEXT[] = "E8520 - Unable to copy template file.";
inline constexpr char WORK_E8521_TEXT[] = "E8521 - Unable to drop file.";
inline constexpr char WORK_E8528_TEXT[] = "E8528 - Unable to add file(s).";
inline constexpr char WORK_E8530_ADD_TEXT[] =
    "E8530 - Unable to add file '%s', file names with special characters such as %s are not allowed in Varnel.";
inline constexpr char WORK_OVERWRITE_QUESTION_TEXT[] = "%s already exists, do you want to overwrite?";

enum class EIncoming {
    Added,        // a new work file
    Overwritten,  // an existing one took the content
    Cancelled,    // the user kept the existing file
    Refused,      // the existing file is part of an outstanding submission
    Failed,       // a message was shown; nothing changed in the folder
};

// How one caller treats an arriving file.
struct CIncomingRules {
    // A name that may not stand: E8530 with the name and the forbidden
    // characters when set (files of other programs), else the copy message.
    bool bNameMessage = false;
    // The new file's copy failed (also a name that may not stand without bNameMessage).
    const char* pszCopyFailed = WORK_E8501_TEXT;
    // "%s": the existing file is part of an outstanding submission.
    const char* pszReadonly = WORK_E8519_TEXT;
    // The overwrite failed.
    const char* pszOverwriteFailed = WORK_E8501_TEXT;
    // The question before an overwrite: the File Exists dialog, or Yes/No.
    bool bAskYesNo = false;
    // Gives a new file its attributes (inside the step of its rows).
    std::function<bool(CProjectDoc* pNew)> onNew;
    // Changes an overwritten file's attributes (inside one step); bKeep is the
    // dialog's "Keep existing file attributes". It may give the file another
    // name and disk name: the disk file is renamed with it.
    std::function<bool(CProjectDoc* pExisting, bool bKeep, CWorkStep& step)> onOverwrite;
};

struct CIncomingFile {
    std::string strSource;  // the file's full path
    std::string strName;    // the name it takes in the folder
    // The name of the readonly message; the name when empty.
    std::string strShownName;
};

// The file arrives in the folder. ppNode receives the new or overwritten work file.
EIncoming ArriveInFolder(CProjectFolder* pTarget, const CIncomingFile& file, const CIncomingRules& rules,
                         CProjectDoc** ppNode = nullptr);

// The attribute changes the callers share, each inside the step.
// Name and disk name become strName (remarks too when given).
void RenameInStep(CProjectDoc* pFile, const std::string& strName, const std::string* pRemarks, CWorkStep& step);
// The file leaves its dependency group (and a last other member with it).
void LeaveGroupInStep(CProjectDoc* pFile, CWorkStep& step);
// An overwritten file of another program without its old attributes: name,
// remarks emptied, rows, group, recipients, template attributes, up to date.
bool ResetAttributes(CProjectDoc* pFile, const std::string& strName, CWorkStep& step);
