/*
 * Runs the client's submission code end to end against a local service and compares the two sides.
 * Setting up starts the service, points a new application folder at it and logs in; a test then
 * lays out the Work Area, opens a document and starts or resumes a run. The list of fixture files
 * written by the layout is also the source of what the service, the Submitted Area and the Work
 * Area must hold afterwards. An observer put around the test's own keeps the manifest's bytes at
 * upload time, as the final check compares them with what arrived. Laying out must come before
 * opening, and a document must be open for runs and for the final check.
 */
#pragma once
// A fresh application folder whose server is a service double, with a document
// opened on it and logged in, a Work Area with files to submit, and helpers
// that run a submission, resume the outstanding one and check what both sides
// hold afterwards.

#include "AppConfig.h"
#include "ClientConnect.h"
#include "Database.h"
#include "FrameInterface.h"
#include "FreshAppFolder.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "submission/SubmissionRun.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "workarea/Project.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

inline constexpr char kRunUser[] = "ALICE";
inline constexpr char kRunPassword[] = "secret";

inline constexpr char kManifestName[] = "ZUSubmission.xml";
inline constexpr char kZipName[] = "ZUSubmission.zip";
inline constexpr char kCorrManifestName[] = "ZUCorrespondence.xml";
inline constexpr char kCorrZipName[] = "ZUCorrespondence.zip";

// Bytes that deflate cannot shrink, the same for every run.
inline std::string NoiseBytes(std::size_t n, unsigned seed = 7)
{
    // The C++ standard fixes the output of mt19937 for a given seed, so the bytes, and with them
    // the number of zip segments, are the same on all platforms.
    std::mt19937 engine(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// One work file of the fixture.
struct CFixtureFile {
    // This id is written as NODE_ID to both ZU_WORKAREA and ZU_WORKFILE, which ties the tree node
    // to its file.
    int nId;
    int nParent;
    std::string strName;
    std::string strDiskPath;  // below the work folder
    std::string strContent;
    // Decides both sides of the final check: a selected file must arrive at the service and leave
    // the work folder, an unselected one must stay where it is.
    bool bSelected;
};

class SubmissionRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the user must exist before the login, and the service must be started
        // before the application folder is made, because that takes the service's address.
        m_service = std::make_unique<CServiceDouble>(m_dir / "service");
        m_service->AddUser(kRunUser, kRunPassword);
        ASSERT_TRUE(m_service->Start());
        m_app = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        m_config.m_strAppPath = m_app->Path().string();
        // The file names are set here so that the tests can compare uploads with fixed names
        // whatever the new database holds.
        for (const auto& [item, value] : std::vector<std::pair<std::string, std::string>>{
                 {"XML_ZUSUBMISSION", kManifestName},
                 {"XML_ZUSUBMISSIONZIP", kZipName},
                 {"XML_ZUCORRESPONDENCE", kCorrManifestName},
                 {"XML_ZUCORRESPONDENCEZIP", kCorrZipName}})
            SetItem(item, value);
        Login();
    }
    void TearDown() override
    {
        // The freeze hook is not part of the fixture object, so it is cleared here to keep one
        // test's hook from acting in the next.
        SetFreezeHook(nullptr);
        CloseDoc();
    }

    // ---- the installation --------------------------------------------------------

    void SetItem(const std::string& item, const std::string& value)
    {
        // Uses a connection of its own even while a document is open, unlike Exec. As it is an
        // UPDATE, an item without a row in ZU_System stays unset and no error tells so.
        CDatabase db;
        db.Open(m_app->Database());
        db.Execute("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {value, item});
    }
    void SetSwitch(const std::string& item, bool bOn) { SetItem(item, bOn ? "1" : "0"); }
    void Exec(const std::string& sql, const CDbParams& params = {})
    {
        // With a document open the statement goes through the document's own connection; otherwise
        // a connection is opened for this one statement. Tests can therefore use the same call
        // before OpenDoc and after it.
        if (m_pDoc) {
            m_pDoc->m_database.Execute(sql, params);
            return;
        }
        CDatabase db;
        db.Open(m_app->Database());
        db.Execute(sql, params);
    }
    long long Count(const std::string& sql, const CDbParams& params = {})
    {
        if (m_pDoc)
            return m_pDoc->m_database.QueryInt(sql, params);
        CDatabase db;
        db.Open(m_app->Database());
        return db.QueryInt(sql, params);
    }

    // The Work Area the runs submit, laid out before the document opens:
    //   P1 (1)                 project, reference P1 (without projects: no project)
    //     Plans (2)            fixed
    //       Sub (6)
    //         deep.txt (7)
    //       big.bin (5)        incompressible: the zip is cut into several segments
    //       empty.txt (3)      0 bytes
    //       one.txt (4)        1 byte
    //     Forms (8)            fixed
    //       draft.txt (10)     not selected: stays in the Work Area
    //       form.xfdl (9)
    void LayOutWorkArea(bool bProjectOn = true, std::size_t nBigBytes = 30000)
    {
        SetSwitch("Project_On", bProjectOn);
        // Parent 0 is the root. With projects the fixed folders hang under node 1 and lie below
        // "P1/" on disk; without them they are top nodes directly in the work folder.
        const int nTop = bProjectOn ? 1 : 0;
        const std::string strTop = bProjectOn ? "P1/" : "";
        if (bProjectOn) {
            AddRow(1, 0, "P1", "PJ", false);
            Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, TYPE) VALUES ('P1', 1, 2)");
            std::filesystem::create_directories(WorkFolder() / "P1");
            // A profile exists only for P1, so a test that switches the profile on needs the
            // project layout.
            WriteFile(ProfileFolder() / "P1" / "MasterProfile.XML", "<?xml version=\"1.0\"?>\n<zuroot><profile/></zuroot>\n");
        }
        AddFolder(2, nTop, "Plans", "FD", strTop + "Plans");
        AddFolder(6, 2, "Sub", "SF", strTop + "Plans/Sub");
        AddFolder(8, nTop, "Forms", "FD", strTop + "Forms");
        // The list is assigned as a whole, so a second layout in the same test drops path changes
        // made to the first.
        m_files = {
            {3, 2, "empty.txt", strTop + "Plans/empty.txt", "", true},
            {4, 2, "one.txt", strTop + "Plans/one.txt", "1", true},
            {5, 2, "big.bin", strTop + "Plans/big.bin", NoiseBytes(nBigBytes), true},
            {7, 6, "deep.txt", strTop + "Plans/Sub/deep.txt", "deep down", true},
            {9, 8, "form.xfdl", strTop + "Forms/form.xfdl", "<XFDL version=\"7.5\"/>\n", true},
            {10, 8, "draft.txt", strTop + "Forms/draft.txt", "not sent", false},
        };
        for (const CFixtureFile& file : m_files) {
            // A file needs its tree row, its ZU_WORKFILE row and its bytes on disk, and the three
            // must name the same file.
            AddRow(file.nId, file.nParent, file.strName, "FL", file.bSelected);
            Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, UPTODATE) VALUES (?,?,1)", {file.nId, file.strName});
            WriteFile(WorkFolder() / file.strDiskPath, file.strContent);
        }
        // Kept for later: the expected zip paths, the submission's folder and the project given to
        // a run all depend on it, so a test must lay out the area before it uses them.
        m_bProjectOn = bProjectOn;
    }
    void AddRow(int id, int parent, const std::string& name, const std::string& type, bool selected)
    {
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED) VALUES (?,?,?,?,?)",
             {id, parent, name, type, selected});
    }
    void AddFolder(int id, int parent, const std::string& name, const std::string& type, const std::string& diskPath)
    {
        AddRow(id, parent, name, type, false);
        Exec("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME) VALUES (?,?)", {id, name});
        std::filesystem::create_directories(WorkFolder() / diskPath);
    }

    // The entries the zip of a run of Plans and Forms holds, with their bytes.
    std::map<std::string, std::string> ExpectedEntries() const
    {
        std::map<std::string, std::string> entries;
        for (const CFixtureFile& file : m_files)
            if (file.bSelected) {
                std::string strPath = file.strDiskPath;
                // Zip paths start below the project, so the three characters "P1/" are cut off:
                // "P1/Plans/big.bin" becomes "Plans/big.bin".
                if (m_bProjectOn)
                    strPath = strPath.substr(3);
                entries[strPath] = file.strContent;
            }
        return entries;
    }

    // ---- the document ----------------------------------------------------------

    void OpenDoc()
    {
        // Opening again first destroys the current document, so the new one has to load its tree
        // from the database. Node pointers taken before this call are no longer valid.
        CloseDoc();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        // The document is registered before OnNewDocument runs, and CloseDoc takes the
        // registration back before destroying it.
        SetWorkDocument(m_pDoc.get());
        // A failed ASSERT leaves only this function and the calling test runs on, with m_pDoc set
        // but without user id and hint recording.
        ASSERT_TRUE(m_pDoc->OnNewDocument());
        m_pDoc->m_strLoginUserId = kRunUser;
        QObject::connect(m_pDoc.get(), &CPalodinDoc::ViewUpdate, [this](int nHint, CNode*) { m_hints.push_back(nHint); });
    }
    void CloseDoc()
    {
        if (!m_pDoc)
            return;
        // The registration is cleared first, so that nothing reached while the document is
        // destroyed finds it as the current one.
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }
    void Login()
    {
        // Needs only the running service and no document. SetUp calls it once, and OpenDoc does
        // not log in again.
        CClientConnect::RunServletExUsingPost(m_service->BaseUrl(), "/QoVarnelLoginServlet",
                                              std::string("USERID=") + kRunUser + "&PASSWORD=" + kRunPassword +
                                                  "&VERSION=2.4.1.0&ALICE_09%3A00%3A00",
                                              0);
        // The result lies in static members of CClientConnect, so it has to be checked before
        // another request changes it.
        ASSERT_EQ(CClientConnect::m_bStatus, 1) << CClientConnect::m_strErrorMessage;
    }

    CProjectManager& WorkRoot() { return *static_cast<CProjectManager*>(m_pDoc->m_pWorkArea); }
    CSubmissionManager& SubRoot() { return *static_cast<CSubmissionManager*>(m_pDoc->m_pSubmittedArea); }
    // The cast is not checked at run time: the id must be that of a folder, and a document must be
    // open.
    CProjectFolder* Folder(int id) { return static_cast<CProjectFolder*>(WorkRoot().FindNode(id)); }

    std::filesystem::path WorkFolder() const { return m_app->DataRoot() / "work"; }
    std::filesystem::path SubmitFolder() const { return m_app->DataRoot() / "submit"; }
    std::filesystem::path TempFolder() const { return m_app->DataRoot() / "Temp"; }
    std::filesystem::path ProfileFolder() const { return m_app->DataRoot() / "ProjectProfile"; }
    // The submission's folder in the Submitted Area.
    std::filesystem::path SubmissionDir(const std::string& number) const
    {
        // For example, SUB000001 lies in submit/P1/SUB000001 with projects and in submit/SUB000001
        // without.
        return m_bProjectOn ? SubmitFolder() / "P1" / number : SubmitFolder() / number;
    }

    // ---- runs -----------------------------------------------------------------------

    struct CRunOutcome {
        // Holds copies of the node's values, so a test may read them after the node is deleted or
        // the document closed. A node id of 0 stands for a submission without a place in the tree
        // or, from Resume, for nothing to resume.
        bool bCompleted = false;
        std::string strNumber;
        int nNodeId = 0;
        CRunState state;
    };

    // Wraps the observer so that the manifest is kept as it was sent.
    RunObserver Capturing(RunObserver inner)
    {
        return [this, inner](const CRunEvent& event) {
            // "upload ZU" with ".xml" fits the two manifest names but not MasterProfile.XML or the
            // zip's files. The seven characters of "upload " are then cut off, which leaves the
            // file name in Temp. The copy is taken at this moment because a completed run removes
            // the manifest from Temp.
            if (event.eKind == ERunEvent::FileStep && event.strWhat.rfind("upload ZU", 0) == 0 &&
                event.strWhat.size() > 7 && event.strWhat.find(".xml") != std::string::npos)
                m_strSentManifest = ReadFile(TempFolder() / event.strWhat.substr(7));
            // Without an inner observer the answer is true, the same value the tests' own
            // observers give to let a run go on.
            return inner ? inner(event) : true;
        };
    }

    // A new submission (or correspondence) of the folders, run to its end.
    CRunOutcome RunNew(int nType, const std::vector<int>& folderIds, RunObserver observer = {})
    {
        // Created here and handed to the run. Once it has a node id it belongs to the document's
        // tree; until then this function must delete it.
        CSubmission* pSubmission = nullptr;
        if (nType == SUBMISSION_TYPE_CORRESPONDENCE) {
            auto* pCorrespondence = new CCorrespondence;
            // Blanks as typed: the request and the row carry the number without them.
            pCorrespondence->m_strBaseRef = " SUB000001 ";
            pCorrespondence->m_strReplyToNo = "";
            pSubmission = pCorrespondence;
        } else {
            pSubmission = new CSubmission;
            pSubmission->m_nSubType = nType;
        }
        CWorkFolderList folders;
        for (int id : folderIds)
            folders.push_back(Folder(id));
        // The second argument tells a new run from a resumed one: false here, true in Resume.
        // Submission, folders, project and observer are set before Open.
        CSubmissionRun run(*m_pDoc, false);
        run.SetSubmission(pSubmission);
        run.SetFolders(folders);
        // All folders of a run are taken to lie in one project, so the first one supplies it. No
        // folders, or a layout without projects, gives a null project.
        run.SetProject(m_bProjectOn && !folders.empty() && folders.front() != nullptr ? folders.front()->GetProject()
                                                                                      : nullptr);
        run.SetObserver(Capturing(std::move(observer)));
        run.Open();
        CRunOutcome outcome;
        outcome.bCompleted = run.RunToEnd();
        // State, number and id are copied while the node still exists, since it may be deleted
        // just below.
        outcome.state = run.State();
        outcome.strNumber = pSubmission->m_strName;
        outcome.nNodeId = pSubmission->m_nNodeId;
        // A node that never got its place is the caller's.
        if (pSubmission->m_nNodeId == 0)
            delete pSubmission;
        return outcome;
    }

    // Resumes the outstanding submission with the folders that carry its
    // marks. nNodeId 0 when nothing is outstanding.
    CRunOutcome Resume(RunObserver observer = {})
    {
        CRunOutcome outcome;
        // Looked up in the tree, so a test can close and reopen the document in between and resume
        // as after a restart.
        CSubmission* pSubmission = SubRoot().FindPendingSubmission();
        if (pSubmission == nullptr)
            return outcome;
        CWorkNodeList nodes;
        // The folders come from the marks in the Work Area and not from the caller, so a resumed
        // run depends on what the interrupted one left there.
        WorkRoot().GetSubmissionFolders(pSubmission, nodes);
        CWorkFolderList folders;
        for (CProjectNode* pNode : nodes)
            folders.push_back(static_cast<CProjectFolder*>(pNode));
        // The number and id exist before the run starts, unlike in RunNew. The node belongs to the
        // tree and is not deleted here.
        outcome.strNumber = pSubmission->m_strName;
        outcome.nNodeId = pSubmission->m_nNodeId;
        CSubmissionRun run(*m_pDoc, true);
        run.SetSubmission(pSubmission);
        run.SetFolders(folders);
        run.SetProject(m_bProjectOn && !folders.empty() ? folders.front()->GetProject() : nullptr);
        run.SetObserver(Capturing(std::move(observer)));
        run.Open();
        outcome.bCompleted = run.RunToEnd();
        outcome.state = run.State();
        return outcome;
    }

    // ---- what the two sides hold ----------------------------------------------------

    std::vector<std::string> UploadNames(const std::string& number) const
    {
        std::vector<std::string> names;
        for (const CUploadRecord& upload : m_service->ReadOutcome(number).uploads)
            names.push_back(upload.name);
        return names;
    }
    // The uploads a run of Plans and Forms makes, in order.
    std::vector<std::string> ExpectedUploads(const std::string& number, bool bProfile, bool bCorrespondence = false)
    {
        // The order is manifest, profile if sent, KPZ, then the segments. Three segments with a
        // profile give six names, ending in .001, .002 and .003.
        const std::string strZip = bCorrespondence ? kCorrZipName : kZipName;
        std::vector<std::string> names{bCorrespondence ? kCorrManifestName : kManifestName};
        if (bProfile)
            names.push_back("MasterProfile.XML");
        const CSubmissionOutcome outcome = m_service->ReadOutcome(number);
        names.push_back(strZip + ".KPZ");
        // The number of segments is taken from the service's own record, so this checks names and
        // order but not how many there should be. At least .001 is expected, even if the service
        // counted none.
        for (int i = 1; i <= std::max(outcome.segments, 1); ++i) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%03d", i);
            names.push_back(strZip + suffix);
        }
        return names;
    }
    // Submission requests in the double's request log.
    int SubmissionRequestsLogged() const
    {
        // Counts over the whole log, so requests of earlier runs in the same test are included.
        int n = 0;
        for (const std::string& line : Lines(ReadFile(m_service->StateDir() / "requests.log")))
            if (line.find("QoCreateNewSubmServlet") != std::string::npos ||
                line.find("QoCreateNewCorresServlet") != std::string::npos)
                ++n;
        return n;
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // A final line break does not produce an extra empty line: "a\nb\n" gives two lines. Blank
        // lines in between are kept, and empty text gives none.
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }
    // Every file below a folder, by relative path.
    static std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root)
    {
        std::map<std::string, std::string> files;
        // A missing folder gives an empty map, so a check for "nothing left" also passes if the
        // folder was not created. Empty subfolders do not show, as only regular files are entered.
        std::error_code ec;
        if (!std::filesystem::exists(root, ec))
            return files;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                files[std::filesystem::relative(it->path(), root).string()] = ReadFile(it->path());
        return files;
    }
    static bool IsWritable(const std::filesystem::path& path)
    {
        // Looks at the owner's write bit and does not try to open the file, because a test running
        // as root could write to it anyway. A missing file counts as not writable.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
    }

    // What a completed run of Plans and Forms leaves, on both sides.
    void ExpectSubmitted(const std::string& number, bool bProfile, bool bCompress = true, int nType = 1)
    {
        // Fits a finished run of folders 2 and 8, made through RunNew or Resume so that the sent
        // manifest was captured, with no other submission in the database.
        SCOPED_TRACE("submission " + number);
        const bool bCorrespondence = nType == SUBMISSION_TYPE_CORRESPONDENCE;
        const std::string strManifest = bCorrespondence ? kCorrManifestName : kManifestName;
        const std::string strZip = bCorrespondence ? kCorrZipName : kZipName;
        const CSubmissionOutcome outcome = m_service->ReadOutcome(number);
        ASSERT_TRUE(outcome.found);
        EXPECT_EQ(outcome.kind, bCorrespondence ? "correspondence" : "submission");
        EXPECT_EQ(outcome.projectRef, m_bProjectOn ? "P1" : "");
        const std::map<std::string, std::string> expected = ExpectedEntries();
        if (bCompress) {
            EXPECT_EQ(outcome.status, "ASSEMBLED") << outcome.message;
            EXPECT_EQ(UploadNames(number), ExpectedUploads(number, bProfile, bCorrespondence));
            // The unpacked entries are the work files as they were.
            EXPECT_EQ(FilesBelow(outcome.unzipFolder), expected);
            // Compared separately from the unpacked files: an entry stored twice under one path
            // would unpack to a single file and stay unseen in the map.
            EXPECT_EQ(outcome.entries.size(), expected.size());
            std::string output;
            // The assembled archive is also tested by the external unzip tool, so the check does
            // not rest on the project's own zip code alone.
            EXPECT_EQ(RunCommand({"unzip", "-tq", (m_service->SubmissionFolder(number) / "assembled" / strZip).string()},
                                 &output),
                      0)
                << output;
        } else {
            // Without compression the work files are not uploaded. The service gets the manifest,
            // and the profile if it is on, and has no split set to assemble.
            EXPECT_EQ(outcome.status, "NO_SPLIT_SET");
            std::vector<std::string> names{strManifest};
            if (bProfile)
                names.push_back("MasterProfile.XML");
            EXPECT_EQ(UploadNames(number), names);
        }
        // The manifest arrived as it was written.
        const std::filesystem::path sent = m_service->SubmissionFolder(number) / "files" / strManifest;
        EXPECT_EQ(ReadFile(sent), m_strSentManifest);
        std::string lint;
        // xmllint checks that the manifest is well-formed XML, which the comparison of bytes above
        // cannot tell.
        EXPECT_EQ(RunCommand({"xmllint", "--noout", sent.string()}, &lint), 0) << lint;
        if (bProfile) {
            EXPECT_EQ(ReadFile(m_service->SubmissionFolder(number) / "files" / "MasterProfile.XML"),
                      ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML"));
        }
        // At least one start is asked for, not exactly one, so that a run which repeats this step
        // after being resumed also passes.
        EXPECT_EQ(outcome.workflowStarts >= 1, true);

        // Locally: done, counted, frozen; nothing of the run left behind.
        const auto rows = m_pDoc->m_database.Query(
            "SELECT STATUS, TOTAL_PACKETS, CURRENT_PACKET FROM ZU_SUBMISSIONREF WHERE SUB_REF=?", {number});
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0][0].AsText(), "SUCCESS");
        // The stored total, the stored count and the number of uploads the service recorded must
        // all agree: 5 for three segments without a profile.
        EXPECT_EQ(rows[0][1].AsInteger(), rows[0][2].AsInteger());
        EXPECT_EQ(rows[0][1].AsInteger(), static_cast<long long>(UploadNames(number).size()));
        EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
        std::map<std::string, std::string> frozen = FilesBelow(SubmissionDir(number));
        EXPECT_EQ(frozen, expected);
        for (const auto& [path, content] : frozen)
            EXPECT_FALSE(IsWritable(SubmissionDir(number) / path)) << path;
        // A file must exist in the work folder exactly when it was not selected, so this proves
        // both that the sent files left and that draft.txt stayed.
        for (const CFixtureFile& file : m_files)
            EXPECT_EQ(std::filesystem::exists(WorkFolder() / file.strDiskPath), !file.bSelected) << file.strDiskPath;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);
        EXPECT_FALSE(std::filesystem::exists(TempFolder() / strManifest));
        // Together with the manifest check above, this shows that the run cleared its intermediate
        // files from Temp.
        EXPECT_TRUE(FilesBelow(TempFolder() / "Holding").empty());
        // One submission only, with this number.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 1);
    }

    // Members are destroyed in reverse order: the document goes before the application folder with
    // its database, then the service, and the directory that holds the service's files goes last.
    CTempDir m_dir;
    std::unique_ptr<CServiceDouble> m_service;
    std::unique_ptr<CFreshAppFolder> m_app;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    CScriptedPrompter m_prompter;
    std::vector<CFixtureFile> m_files;
    bool m_bProjectOn = true;
    // Overwritten by each run that uploads a manifest, so it holds the latest one and must be
    // compared before the next run.
    std::string m_strSentManifest;
    // Collects the hints of all documents a test opens, in order. Reopening does not clear it.
    std::vector<int> m_hints;
};
