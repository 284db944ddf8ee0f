#pragma once
// A fresh application folder with a document opened on it, and helpers that lay
// out a Work Area in the tables and on disk, for the Work Area's tests.

#include "AppConfig.h"
#include "Database.h"
#include "FreshAppFolder.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"
#include "workarea/ProjectNode.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The file-exists dialog of the work tree, answered from the test.
class CScriptedFileExistDialogs : public CWorkspaceDialogs {
public:
    CScriptedFileExistDialogs() { SetWorkspaceDialogs(this); }
    ~CScriptedFileExistDialogs() override { SetWorkspaceDialogs(nullptr); }
    int RunFileExistDlg(bool* pKeepAttributes) override
    {
        ++m_nAsked;
        m_bKeepShown = *pKeepAttributes;
        *pKeepAttributes = m_bKeep;
        return m_nAnswer;
    }
    int m_nAnswer = IDOK;
    bool m_bKeep = true;
    bool m_bKeepShown = false;
    int m_nAsked = 0;
};

class WorkAreaTest : public ::testing::Test {
protected:
    void SetUp() override { m_config.m_strAppPath = m_app.Path().string(); }
    void TearDown() override { CloseDoc(); }

    // Opens the document on the folder: it loads the Work Area and purges what
    // was marked deleted.
    void OpenDoc()
    {
        CloseDoc();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
    }
    void CloseDoc()
    {
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }

    CProjectManager& Root() { return *static_cast<CProjectManager*>(m_pDoc->m_pWorkArea); }
    // A second root loaded from the tables as they stand now.
    std::unique_ptr<CProjectManager> Reload()
    {
        auto pRoot = std::make_unique<CProjectManager>(m_pDoc.get(), 0, "Work Area");
        pRoot->Refresh();
        return pRoot;
    }

    std::filesystem::path WorkFolder() const { return m_app.DataRoot() / "work"; }
    std::filesystem::path TempFolder() const { return m_app.DataRoot() / "Temp"; }
    std::filesystem::path ProfileFolder() const { return m_app.DataRoot() / "ProjectProfile"; }

    // SQL on the installation's database, before or after the document opens.
    void Exec(const std::string& sql, const CDbParams& params = {})
    {
        if (m_pDoc && m_pDoc->m_database.IsOpen()) {
            m_pDoc->m_database.Execute(sql, params);
            return;
        }
        CDatabase db;
        db.Open(m_app.Database());
        db.Execute(sql, params);
    }
    long long Count(const std::string& sql, const CDbParams& params = {})
    {
        if (m_pDoc && m_pDoc->m_database.IsOpen())
            return m_pDoc->m_database.QueryInt(sql, params);
        CDatabase db;
        db.Open(m_app.Database());
        return db.QueryInt(sql, params);
    }
    void SetSwitch(const std::string& name, bool bOn)
    {
        Exec("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {bOn ? "1" : "0", name});
    }

    // Rows of one node (with its folder or file row) and its disk object at the
    // relative path given.
    void AddRow(int id, int parent, const std::string& name, const std::string& type, bool selected = false,
                bool deleted = false)
    {
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED, DELETED) VALUES (?,?,?,?,?,?)",
             {id, parent, name, type, selected, deleted});
    }
    void AddProject(int id, const std::string& ref, const std::string& diskPath)
    {
        AddRow(id, 0, ref, "PJ");
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES (?,?)", {ref, id});
        std::filesystem::create_directories(WorkFolder() / diskPath);
    }
    void AddFolder(int id, int parent, const std::string& name, bool fixed, const std::string& diskPath)
    {
        AddRow(id, parent, name, fixed ? "FD" : "SF");
        Exec("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (?)", {id});
        std::filesystem::create_directories(WorkFolder() / diskPath);
    }
    void AddFile(int id, int parent, const std::string& name, const std::string& diskPath,
                 const std::string& fileName = std::string(), bool selected = false)
    {
        AddRow(id, parent, name, "FL", selected);
        Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (?,?)", {id, fileName.empty() ? name : fileName});
        if (!diskPath.empty())
            WriteFile(WorkFolder() / diskPath, "data of " + name);
    }

    // The small tree most tests use:
    //   P1 (1)                              project, reference P1
    //     Stage A (2)   fixed
    //     Stage B (3)   fixed
    //       Sub (7)     subfolder
    //         a.txt (8)
    //       plan.dwg (5)
    //       Site plan (6)  stored as site.pdf
    //     readme.txt (4)
    void AddSmallTree()
    {
        AddProject(1, "P1", "P1");
        AddFolder(2, 1, "Stage A", true, "P1/Stage A");
        AddFolder(3, 1, "Stage B", true, "P1/Stage B");
        AddFile(4, 1, "readme.txt", "P1/readme.txt");
        AddFile(5, 3, "plan.dwg", "P1/Stage B/plan.dwg");
        AddFile(6, 3, "Site plan", "P1/Stage B/site.pdf", "site.pdf");
        AddFolder(7, 3, "Sub", false, "P1/Stage B/Sub");
        AddFile(8, 7, "a.txt", "P1/Stage B/Sub/a.txt");
    }

    CProjectNode* Node(int id) { return static_cast<CProjectNode*>(Root().FindNode(id)); }
    CProjectFolder* Folder(int id) { return static_cast<CProjectFolder*>(Root().FindNode(id)); }
    CProjectDoc* File(int id) { return static_cast<CProjectDoc*>(Root().FindNode(id)); }

    static std::vector<std::string> ChildNames(const CNode* pNode)
    {
        std::vector<std::string> names;
        for (const CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            names.push_back(p->m_strName);
        return names;
    }
    static bool IsWritable(const std::filesystem::path& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
    }

    CScriptedPrompter m_prompter;
    CFreshAppFolder m_app;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
};
