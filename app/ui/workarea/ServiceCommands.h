#pragma once
// The Work Area's commands that talk to the submission service: Submit and
// Correspondence (which choose the folders to send and hand them to the
// document's submission run), Register Project and Update Project Profile for
// a project the service knows, and New Ancillary Project (a reference from the
// service, then the registration program). Runs without a screen on the
// selection the Work Area's controller keeps; node ids are resolved again
// after every modal step, so a node removed meanwhile ends the command.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CNode;
class CPalodinDoc;
class CProject;
class CProjectFolder;
class CSubmission;
class CWorkTreeCommands;

// The messages of the commands.
inline constexpr char SERVICE_TOGETHER_HEAD_TEXT[] = "Following folders are selected besides '%s' : \n";
inline constexpr char SERVICE_TOGETHER_TAIL_TEXT[] = "\n\nAre you going to submit them together?";
inline constexpr char SERVICE_E8481_TEXT[] = "E8481 - Unable to download project profile.";
inline constexpr char SERVICE_E8803_TEXT[] = "E8803 - Failed to copy file!\nProject profile is not updated!";
inline constexpr char SERVICE_REGISTERED_TEXT[] = "Project is registered successfully";
inline constexpr char SERVICE_E8694_TEXT[] = "E8694 - Failed to get project reference no from server!";
inline constexpr char SERVICE_REF_EXISTS_TEXT[] =
    "The new project reference no from server already exists in work area, system will get another reference no "
    "from server.\nContinue or not?";

class CServiceCommands {
public:
    // Takes its commands in the controller's table and gives it the Submit rule.
    explicit CServiceCommands(CWorkTreeCommands& commands);
    ~CServiceCommands();
    CServiceCommands(const CServiceCommands&) = delete;
    CServiceCommands& operator=(const CServiceCommands&) = delete;

    // Submit and Correspondence: a work file focused, or a folder whose
    // submission folder holds a selected file.
    bool CanSubmit();
    // Every candidate folder of the folder (its checkable folder, else the one
    // fixed folder of the selection) holds a selected file below it.
    bool HasSubmittableFiles(CProjectFolder* pFolder, const std::vector<CNode*>& selection);
    // Chooses the folders for the focused item and runs the submission with
    // the object given; false when nothing was run to the end.
    bool SubmitCurrentFolder(CSubmission* pSubmission);

    void OnSubmit();
    void OnCorrespondence();

    // The focused node is a project whose reference row says registered.
    bool CanUpdateProjectProfile();
    void OnUpdateProjectProfile();
    void OnRegisterProject();
    void OnNewAncillary();

    // Where the chosen folders go (the document's Submit; tests watch it).
    using Submitter = std::function<bool(const std::vector<CProjectFolder*>&, CSubmission*)>;
    void SetSubmitter(Submitter submitter) { m_submitter = std::move(submitter); }

private:
    void RunSubmission(std::unique_ptr<CSubmission> pSubmission);
    // The focused node's project, its id kept for after the modal steps.
    CProject* FocusedProject();
    CProject* ResolveProject(int nNodeId);

    CWorkTreeCommands& m_commands;
    CPalodinDoc& m_doc;
    Submitter m_submitter;
};
