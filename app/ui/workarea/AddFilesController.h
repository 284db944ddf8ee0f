#pragma once
// Add Files: files the user picks in a file dialog are copied into the
// focused folder, each the way a file of another program arrives there, with
// this command's own messages. The dialog opens in the folder of the last
// Add Files of this run (the home folder at first).

#include <string>
#include <vector>

class CPalodinDoc;
class CProjectNode;
class QFileDialog;

inline constexpr char WORK_ADD_FILES_TITLE[] = "Add files (Maximum 40 files)";
inline constexpr char WORK_ADD_FILES_FILTER[] = "All Files (*)";
inline constexpr char WORK_E8529_TEXT[] = "E8529 - You are allowed to select a maximum of 40 files at a time.";
// The characters the selection could take: the folder and each name, each
// with its end, and the end of the list.
inline constexpr std::size_t WORK_ADD_FILES_BUFFER = 10240;

class CAddFilesController {
public:
    explicit CAddFilesController(CPalodinDoc& doc);

    // The rule of Add Files for the focused node.
    bool CanAddFiles(CProjectNode* pTarget) const;
    void OnAddFiles(CProjectNode* pTarget);
    // Copies the chosen paths into the folder; the first failure ends it.
    void AddFiles(CProjectNode* pTarget, const std::vector<std::string>& paths);

    // Whether the selection fits the dialog's buffer of old.
    static bool SelectionFits(const std::string& strFolder, const std::vector<std::string>& names);
    // The folder the next dialog opens in.
    static std::string InitialFolder();
    static void SetInitialFolder(const std::string& strFolder);

private:
    CPalodinDoc& m_doc;
};
