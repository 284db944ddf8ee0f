#pragma once
// Template forms and template folders copied into a Work Area folder (a paste
// or a drop). A form becomes a work file that remembers the form it came from
// and takes its recipients; a template folder becomes fixed folders that keep
// the structure of the template area, and AllowAlterFolderStruct decides what
// happens when the target does not fit it. Every result is a node; nullptr
// means stop (its message was shown). What was copied before stays.

#include <string>

class CProjectFolder;
class CProjectNode;
class CTemplateNode;

inline constexpr char WORK_E8545_TEXT[] = "E8545 - Illegal operation!";
inline constexpr char WORK_E8804_TEXT[] =
    "E8804 - Failed to add file %s because there is an existing folder with same name!";
inline constexpr char WORK_ALTER_STRUCTURE_TEXT[] =
    "To copy the template folder into current folder will alter original folder structure\n"
    "Do you really want to do that any way?";

enum : int {
    TEMPLATE_COPY_ENTRY = 0,   // align the structure, then copy the folder
    TEMPLATE_COPY_LEVEL = 1,   // create one folder level
    TEMPLATE_COPY_FOLDER = 2,  // create the folder and copy its content
};

class CTemplateCopier {
public:
    // One form, or every form below a folder, into the target: the new or
    // overwritten file, the target (nothing to copy, or the user kept the
    // file there), or nullptr to stop.
    CProjectNode* CopyTemplateForm(CTemplateNode* pNode, CProjectFolder* pTarget);
    // A template folder with its structure: the folder under which the
    // content went, or nullptr to stop.
    CProjectFolder* CopyTemplateFolder(CTemplateNode* pNode, CProjectFolder* pTarget, int nMode);

    // Whether anything was made or overwritten, and the last file overwritten.
    bool Changed() const { return m_bChanged; }
    CProjectNode* LastOverwritten() const { return m_pOverwritten; }

private:
    CProjectFolder* CreateLevel(CTemplateNode* pFolder, CProjectFolder* pTarget);

    bool m_bChanged = false;
    CProjectNode* m_pOverwritten = nullptr;
};
