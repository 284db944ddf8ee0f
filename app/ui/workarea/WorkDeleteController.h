#pragma once
// Deleting projects, folders and work files from the Work Area, and undoing
// the last deletion. A plain deletion keeps each file as "<id>.del" in the
// Temp folder and only marks the rows, so Undelete can bring it back; a
// permanent one (projects always, other nodes after Shift or after a project
// in the selection) removes disk data and rows for good. What the previous
// deletion kept is purged once the user has said Yes to the next one.

#include <vector>

class CNode;
class CPalodinDoc;

inline constexpr char WORK_DELETE_PROJECT_TEXT[] =
    "Are you sure you want to delete the selected project from work area?\nProject will be removed permanently.";
inline constexpr char WORK_DELETE_PROJECTS_TEXT[] =
    "Are you sure you want to delete the selected projects from work area?\nProjects will be removed permanently.";
inline constexpr char WORK_DELETE_PERMANENT_TEXT[] = "Do you want to delete the selected folders and files from the work area?";
inline constexpr char WORK_DELETE_TEXT[] = "Do you want to delete the selected folders and files?";
inline constexpr char WORK_E8541_TEXT[] = "E8541 - Failed to undelete folders and files!";

class CWorkDeleteController {
public:
    explicit CWorkDeleteController(CPalodinDoc& doc);

    // Delete's rule: not while a name is edited; something selected; every
    // node a project, or a folder or file of no outstanding submission.
    static bool CanDelete(const std::vector<CNode*>& selection, bool bEditing);
    // Asks, then deletes the selection in tree order; the first failure ends it.
    void DeleteSelection(const std::vector<CNode*>& selection, bool bPermanent);

    // Undelete's rule: a row marked deleted exists.
    bool CanUndelete() const;
    // Brings back every node the last deletion kept, parents first.
    void Undelete();

private:
    CPalodinDoc& m_doc;
};
