#pragma once
// A fresh application folder with a document opened on it, and helpers that lay
// out a Submitted Area (beside a Work Area) in the tables and on disk.

#include "WorkAreaTestSupport.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionNode.h"
#include "submitted/SubmissionProject.h"

#include <QObject>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SubmittedAreaTest : public WorkAreaTest {
protected:
    void TearDown() override
    {
        SetSubmitDeleteHook(nullptr);
        WorkAreaTest::TearDown();
    }

    // Opens the document and records the hints it sends from then on, with
    // the id of the node each names (the node may be gone by the time the
    // test looks).
    void OpenDocWithHints()
    {
        OpenDoc();
        m_hints.clear();
        QObject::connect(m_pDoc.get(), &CPalodinDoc::ViewUpdate,
                         [this](int nHint, CNode* pNode) { m_hints.emplace_back(nHint, pNode ? pNode->m_nNodeId : -1); });
    }

    CSubmissionManager& SubRoot() { return *static_cast<CSubmissionManager*>(m_pDoc->m_pSubmittedArea); }
    CSubmissionNode* SNode(int id)
    {
        CNode* pNode = SubRoot().FindNode(id);
        return pNode == &SubRoot() ? nullptr : static_cast<CSubmissionNode*>(pNode);
    }
    CSubmissionFolder* SFolder(int id) { return static_cast<CSubmissionFolder*>(SNode(id)); }
    CSubmission* SSubmission(int id) { return static_cast<CSubmission*>(SNode(id)); }
    CSubmissionProject* SProject(int id) { return static_cast<CSubmissionProject*>(SNode(id)); }
    CSubmissionDoc* SFile(int id) { return static_cast<CSubmissionDoc*>(SNode(id)); }

    std::filesystem::path SubmitFolder() const { return m_app.DataRoot() / "submit"; }
    std::filesystem::path HoldingFolder() const { return TempFolder() / "Holding"; }

    void AddSubmitRow(int id, int parent, const std::string& name, const std::string& type, bool submitted = false)
    {
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (?,?,?,?,?)",
             {id, parent, name, type, submitted});
    }
    // A project of the Submitted Area; with twinWorkId its reference row also
    // names a Work Area project.
    void AddSubmitProject(int id, const std::string& ref, int twinWorkId = 0)
    {
        AddSubmitRow(id, 0, ref, "PJ");
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID, WORK_NODE_ID) VALUES (?,?,?)", {ref, id, twinWorkId});
        std::filesystem::create_directories(SubmitFolder() / ref);
        WriteFile(ProfileFolder() / ref / "MasterProfile.XML", "<profile ref=\"" + ref + "\"/>");
    }
    void AddSubmission(int id, int parent, const std::string& number, const std::string& diskPath,
                       const std::string& status = "SUCCESS", int type = 1)
    {
        AddSubmitRow(id, parent, number, "SM", true);
        Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
             "VALUES (?,?,?,'2004-03-07 14:05:09',?,'alice')",
             {id, number, type, status});
        std::filesystem::create_directories(SubmitFolder() / diskPath);
    }
    void AddSubmitFolder(int id, int parent, const std::string& name, bool fixed, const std::string& diskPath)
    {
        AddSubmitRow(id, parent, name, fixed ? "FD" : "SF");
        Exec("INSERT INTO ZU_SUBMITFOLDER (NODE_ID) VALUES (?)", {id});
        std::filesystem::create_directories(SubmitFolder() / diskPath);
    }
    // A read-only submitted file; an empty diskPath leaves it off the disk.
    void AddSubmitFile(int id, int parent, const std::string& name, const std::string& diskPath,
                       const std::string& fileName = std::string())
    {
        AddSubmitRow(id, parent, name, "FL");
        Exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME) VALUES (?,?)", {id, fileName.empty() ? name : fileName});
        if (!diskPath.empty()) {
            WriteFile(SubmitFolder() / diskPath, "submitted " + name);
            std::filesystem::permissions(SubmitFolder() / diskPath, std::filesystem::perms::owner_read);
        }
    }

    // The small Submitted Area most tests use:
    //   P1 (1)                    project, reference P1 (no Work Area twin)
    //     S123 (2)                submission, finished
    //       Plans (3)             fixed
    //         Sub (4)             not fixed
    //           c.pdf (5)
    //         a.pdf (6)
    //       b.pdf (7)             stored as b-disk.pdf
    //     S200 (8)                submission, outstanding (FAILED_5)
    //       Forms (9)             fixed
    //         f.xfdl (10)
    void AddSmallSubmittedArea()
    {
        AddSubmitProject(1, "P1");
        AddSubmission(2, 1, "S123", "P1/S123");
        AddSubmitFolder(3, 2, "Plans", true, "P1/S123/Plans");
        AddSubmitFolder(4, 3, "Sub", false, "P1/S123/Plans/Sub");
        AddSubmitFile(5, 4, "c.pdf", "P1/S123/Plans/Sub/c.pdf");
        AddSubmitFile(6, 3, "a.pdf", "P1/S123/Plans/a.pdf");
        AddSubmitFile(7, 2, "b.pdf", "P1/S123/b-disk.pdf", "b-disk.pdf");
        AddSubmission(8, 1, "S200", "P1/S200", "FAILED_5");
        AddSubmitFolder(9, 8, "Forms", true, "P1/S200/Forms");
        AddSubmitFile(10, 9, "f.xfdl", "P1/S200/Forms/f.xfdl");
    }

    // Every file and folder below a folder, by relative path, with the content
    // of each file; links are listed as links.
    static std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
    {
        std::map<std::string, std::string> entries;
        std::error_code ec;
        if (!std::filesystem::exists(root, ec))
            return entries;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string rel = std::filesystem::relative(it->path(), root).string();
            if (it->is_symlink())
                entries[rel] = "link";
            else if (it->is_directory())
                entries[rel] = "dir";
            else
                entries[rel] = ReadFile(it->path());
        }
        return entries;
    }

    // The data folders (the database left out).
    std::map<std::string, std::string> DataSnapshot() const
    {
        std::map<std::string, std::string> entries = Snapshot(m_app.DataRoot());
        std::erase_if(entries, [](const auto& entry) { return entry.first.rfind("Data", 0) == 0; });
        return entries;
    }

    long long SubRows(int id)
    {
        return Count("SELECT (SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=?1)"
                     " + (SELECT count(*) FROM ZU_SUBMITFOLDER WHERE NODE_ID=?1)"
                     " + (SELECT count(*) FROM ZU_SUBMISSIONREF WHERE NODE_ID=?1)"
                     " + (SELECT count(*) FROM ZU_SUBMITFILE WHERE NODE_ID=?1)"
                     " + (SELECT count(*) FROM ZU_RecipientAssign WHERE NODE_ID=?1 AND TYPE=1)"
                     " + (SELECT count(*) FROM ZU_BILL WHERE NODE_ID=?1 AND TYPE=1)"
                     " + (SELECT count(*) FROM ZU_FileDepend WHERE NODE_ID=?1 AND AREA=1)",
                     {id});
    }

    std::vector<std::pair<int, int>> m_hints;  // hint, node id
};
