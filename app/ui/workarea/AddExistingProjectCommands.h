#pragma once
// Add Existing Project: the projects the service lists for the user and the
// Work Area does not hold yet are offered in a dialog; each one ticked gets
// its profile downloaded, its work and profile folders, its project node and
// reference row, and its fixed folders. A failure ends the command; the
// projects made before it stay.

#include <functional>
#include <string>
#include <vector>

class CWorkTreeCommands;
struct ProjectListEntry;

inline constexpr char WORK_PROJECT_LIST_FILE[] = "ZU_PROJECTLIST.XML";
inline constexpr char WORK_E8480_TEXT[] = "E8480 - Unable to download project list.";
inline constexpr char WORK_E8483_TEXT[] = "E8483 - Failed to read project list from ZU_ProjectList.XML!";
inline constexpr char WORK_E8482_TEXT[] = "E8482 - No project can be added.";
inline constexpr char WORK_SUBMIT_AREA_PROJECT_TEXT[] =
    "Project %s already exists in submit area, Do you want to overwrite the existing project profile?";
inline constexpr char WORK_E8481_TEXT[] = "E8481 - Unable to download project profile.";
inline constexpr char WORK_E8508_TEXT[] = "E8508 - Unable to create new project folder %s.";
inline constexpr char WORK_E8800_TEXT[] = "E8800 - Failed to copy project profile!";

// What the command asks of the service: a fresh login, the project list into
// the Temp folder under the name given, a project's profile into the Temp
// folder's MasterProfile.XML. The document's requests unless replaced.
struct CProjectListService {
    std::function<bool()> login;
    std::function<bool(const std::string&)> downloadList;
    std::function<bool(const std::string&)> downloadProfile;
};

class CAddExistingProjectCommands {
public:
    // Takes Add Existing Project in the tree's command map.
    explicit CAddExistingProjectCommands(CWorkTreeCommands& commands);

    void OnAddExistingProject();
    void SetService(CProjectListService service) { m_service = std::move(service); }

private:
    // Whether the Work Area holds the reference: by its row, or by a project
    // node of that name (which would share its work folder).
    bool IsInWorkArea(const std::string& strRef) const;
    // One ticked entry; false ends the command (its message shown).
    bool AddProject(const ProjectListEntry& entry);

    CWorkTreeCommands& m_commands;
    CProjectListService m_service;
};
