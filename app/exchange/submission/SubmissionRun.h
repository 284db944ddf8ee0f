#pragma once
// The run of one prepared submission or correspondence, without a screen: six
// steps, each recorded in the submission's ZU_SUBMISSIONREF row, so that a run
// that stops half way can be resumed from where it stopped.
//
//   0 ObtainNumber         the number from the service
//   1 CreateSubmitFolders  project and submission in the Submitted Area, the
//                          reference row ("FAILED_0"), the Work Area's marks
//   2 PackageFiles         manifest ("FAILED_1"), zip ("FAILED_2"), split set
//                          ("FAILED_3" with the packet counters)
//   3 UploadFiles          one file per call ("FAILED_4" after the last)
//   4 StartWorkflow        ("FAILED_5")
//   5 FreezeFiles          the frozen copy ("SUCCESS"), the manifest cleared
//
// The "Submission in Progress" dialog calls RunNextStep once per tick and
// shows the state it reports. An observer hears every checkpoint, every commit
// and every disk step or request before it happens; tests use it to fail the
// run there or to end the process.

#include "SubmissionLayout.h"
#include "workarea/ProjectNode.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CPalodinDoc;
class CProject;
class CSubmission;

// STATUS values the run writes, by step (the last one is written by the freeze).
inline constexpr const char* RUN_STATUS[] = {"FAILED_0", "FAILED_1", "FAILED_2", "FAILED_3", "FAILED_4", "FAILED_5"};

enum class ERunEvent {
    Checkpoint,  // a checkpoint of a step is reached (what: its STATUS)
    Committed,   // a change of the tables was committed (what: the STATUS then)
    FileStep,    // a disk step or a request is about to run (what: which)
};

struct CRunEvent {
    ERunEvent eKind;
    int nStep;
    std::string strWhat;
};

// False at a file step makes the step fail there, as if the disk step or the
// request had failed (it is not run); at a checkpoint and after a commit the
// answer is not used.
using RunObserver = std::function<bool(const CRunEvent&)>;

// What the run shows after a call.
struct CRunState {
    int nStep = 0;              // the step the next call runs (6: done)
    bool bMarked[7] = {};       // rows 1 to 7 of the dialog
    std::string strNumber;      // the submission or correspondence number
    int nProgress = 0;          // the upload, 0 to 100
    std::string strPercent = "(  0%  )";
    std::string strStatus;      // the closing text, shown once the run stopped
    bool bStopped = false;
    bool bCompleted = false;    // all six steps succeeded
    bool bCancelEnabled = true; // off from the start of the workflow step until the run stops
};

class CSubmissionRun {
public:
    // bResume: the run continues an outstanding submission.
    CSubmissionRun(CPalodinDoc& doc, bool bResume);

    // Set before Open: the node (a CCorrespondence for type 3), the Work Area
    // folders being submitted (the caller's; with a resume those that carry
    // the submission's marks) and, with Project_On, the project of the first.
    void SetSubmission(CSubmission* pSubmission) { m_pSubmission = pSubmission; }
    void SetFolders(const CWorkFolderList& folders) { m_folders = folders; }
    void SetProject(CProject* pProject) { m_pProject = pProject; }
    void SetObserver(RunObserver observer) { m_observer = std::move(observer); }
    // Told the state before each disk step or request, so that a window can
    // show it while the step runs.
    void SetStateListener(std::function<void(const CRunState&)> listener) { m_listener = std::move(listener); }

    // Keeps the stored STATUS of a resumed run; clears the completed flag.
    void Open();
    // Runs the step of the current index and reports the state; once the run
    // has stopped it does nothing.
    const CRunState& RunNextStep();
    // Runs every step until the run stops; true when it completed.
    bool RunToEnd();

    const CRunState& State() const { return m_state; }
    bool IsResume() const { return m_bResume; }
    CSubmission* GetSubmission() const { return m_pSubmission; }
    int GetSubmissionType() const;
    CPalodinDoc& GetDocument() const { return m_doc; }

private:
    enum class EUpload { Failed, More, Done };

    bool ObtainNumber();
    bool CreateSubmitFolders();
    bool PackageFiles();
    EUpload UploadFiles();
    bool StartWorkflow();
    bool FreezeFiles();

    // Step 0's checks before anything is sent; false after its message (or
    // with m_bRefused, whose message needs no other).
    bool CheckBeforeSending();
    bool CreateNewSubmission();
    bool CheckpointReached(int nIndex);
    bool Notify(ERunEvent eKind, int nStep, const std::string& strWhat);
    bool FileStep(int nStep, const std::string& strWhat) { return Notify(ERunEvent::FileStep, nStep, strWhat); }

    // STATUS with the counters that change with it, in one statement; false
    // after E8075.
    bool WriteRunState(int nStep, const char* pszStatus, std::optional<long> nTotal, std::optional<long> nCurrent);
    bool ReadCounters();

    // The layout of the packaging: the stored one, or one decided now from
    // the system table (false after E8114, E8115 or E8116).
    bool DecideLayout(CSubmissionLayout& layout) const;
    bool EnsureLayout();
    std::string SubmissionFolder() const;
    std::string ManifestPath() const;
    std::string ProfileFolder() const;
    int FirstDataPacket() const { return m_layout.bProfile ? 2 : 1; }
    // The Kpz header (index 0) or a segment of the zip's split set.
    std::string DataFileName(int nIndex) const;

    bool WriteManifest(int nStep, const std::string& strPath);
    bool ZipMarkedFiles(int nStep);
    bool SplitZip(int nStep, int& nSegments);
    // Removes the header and segments of the zip's name (exact names only).
    bool DeleteSplitSet();
    // Packs the files again: the uploads go on from the header, or from the
    // manifest (bFromStart).
    bool Repackage(bool bFromStart);
    // Before the first upload of a run: the layout, the data files counted as
    // sent (a run that ended between its count and its delete left them), and
    // the data files still to send.
    bool CheckUploads();
    void DeleteSentDataFiles();
    // What is left of the split set and the zip once everything is sent.
    void DeleteRunFiles();
    void ProtectMarkedFiles();
    std::string ManifestNameForCleanUp();
    void CleanUpManifest(bool bKeepCopy, const std::string& strManifest);
    void Mark(int nRow) { m_state.bMarked[nRow - 1] = true; }
    void ShowProgress(long nCurrent);

    CPalodinDoc& m_doc;
    const bool m_bResume;
    CSubmission* m_pSubmission = nullptr;
    CWorkFolderList m_folders;
    CProject* m_pProject = nullptr;
    RunObserver m_observer;
    std::function<void(const CRunState&)> m_listener;

    CRunState m_state;
    std::string m_strStoredStatus;
    int m_nStoredIndex = -1;  // of m_strStoredStatus in RUN_STATUS
    bool m_bResumePointReached = false;
    bool m_bRefused = false;
    bool m_bUploadsChecked = false;
    bool m_bLayoutKnown = false;
    bool m_bLayoutDecidedNow = false;
    CSubmissionLayout m_layout;
    long m_nTotal = 0;
    long m_nCurrent = 0;
};

// Runs the "Submission in Progress" dialog over a run that has its
// submission, folders and project, modally; true when the run completed. The
// workspace installs the dialog; without it the run goes through its steps
// without a window.
using SubmissionProgressRunner = std::function<bool(CSubmissionRun& run)>;
void SetSubmissionProgressRunner(SubmissionProgressRunner runner);
bool RunSubmissionProgress(CSubmissionRun& run);
