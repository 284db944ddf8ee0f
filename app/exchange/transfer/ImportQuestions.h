#pragma once
// The three questions an import asks about what already exists, and the
// answers it remembers within one run. The import dialog asks them through
// its overwrite dialogs; tests answer them from a script.

#include <string>

class CImportQuestions {
public:
    virtual ~CImportQuestions() = default;
    // "Overwrite Folder": IDOK after Yes (*pbYes true) or No (*pbYes false),
    // with the state of "Apply to all folders"; IDCANCEL after Cancel.
    virtual int AskFolder(const std::string& strText, bool* pbApplyAll, bool* pbYes) = 0;
    // "Overwrite Submission", the same with "Apply to all Submissions".
    virtual int AskSubmission(const std::string& strText, bool* pbApplyAll, bool* pbYes) = 0;
    // "Overwrite File": IDOK with "Apply to all files", "Replace Physical
    // File" and "Overwrite File Attributes"; IDCANCEL after Cancel.
    virtual int AskFile(const std::string& strText, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite) = 0;
};

// The answer memory of one run; every run starts with all of it cleared.
struct CImportAnswers {
    bool bFolderApplyAll = false;
    bool bFolderOverwrite = false;
    bool bSubmissionApplyAll = false;
    bool bSubmissionReplace = false;
    bool bFileApplyAll = false;
    bool bReplaceFile = false;
    bool bOverwriteFileAttributes = false;
};

inline constexpr char IMPORT_FOLDER_QUESTION[] = "Folder '%s' already exists!\nOverwrite folder attributes?";
inline constexpr char IMPORT_FILE_QUESTION[] = "File '%s' already exists!\nPlease set following options?";
inline constexpr char IMPORT_SUBMISSION_QUESTION[] =
    "Submission '%s' already exists and will be replaced after importing this submission\n"
    "Do you import this submission?";
