/*
 * Starts an application instance for each test, takes its open document and hangs a separate
 * CProjectManager root on it, so the tests build their own tree instead of using one the document
 * holds. The Add helpers push each node through the same path: into its parent by InsertByRule,
 * then into the tables, then onto disk at the path the node reports. ViewUpdate signals of the
 * document collect in m_hints along the way. SetUp has to succeed before a helper is called, since
 * they all reach through m_pDoc or m_pRoot.
 */
#pragma once
// A fresh application folder with its document open and a small Work Area of
// our own on disk and in the tables, for the tests of work files and checklists.

#include "Database.h"
#include "FreshAppFolder.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class WorkFileAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which
        // copes with an m_pRoot that was not created.
        ASSERT_TRUE(m_application.InitInstance());
        m_pDoc = m_application.GetDocument();
        ASSERT_NE(m_pDoc, nullptr);
        QObject::connect(m_pDoc, &CPalodinDoc::ViewUpdate,
                         [this](int nHint, CNode* pNode) { m_hints.emplace_back(nHint, pNode); });
        m_pRoot = std::make_unique<CProjectManager>(m_pDoc, 0, "Work Area");
        std::filesystem::create_directories(m_pDoc->m_strWorkFolder);
    }
    void TearDown() override
    {
        // The root was built with the document pointer, so it goes before the application shuts
        // down.
        m_pRoot.reset();
        m_application.ExitInstance();
    }

    CDatabase& Db() { return m_pDoc->m_database; }

    void SetSwitch(const std::string& strKey, bool bOn)
    {
        // Deleting first replaces a setting that is already there, so a switch can be set twice in
        // a test.
        Db().Execute("DELETE FROM ZU_System WHERE ITEM=?", {strKey});
        Db().Execute("INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES (?, ?, 'A')", {strKey, bOn ? "1" : "0"});
    }

    // Nodes are inserted before their rows are saved, as everywhere in the Work Area.
    CProject* AddProject(int nNodeId, const std::string& strRef)
    {
        auto* pProject = new CProject(nNodeId, strRef);
        pProject->m_strProjectRef = strRef;
        return Link(m_pRoot.get(), pProject);
    }
    CProjectFolder* AddFolder(CProjectFolder* pParent, int nNodeId, const std::string& strName, bool bFixed)
    {
        auto* pFolder = new CProjectFolder(nNodeId, strName, WORK_NODE_FOLDER);
        pFolder->m_bFixed = bFixed;
        return Link(pParent, pFolder);
    }
    template <class T>
    T* Link(CProjectFolder* pParent, T* pNode)
    {
        // EXPECT rather than ASSERT, because fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(pParent->InsertByRule(pNode));
        EXPECT_TRUE(pNode->SaveRecord(true));
        std::filesystem::create_directories(pNode->GetPath(true));
        return pNode;
    }
    CProjectDoc* AddFile(CProjectFolder* pParent, int nNodeId, const std::string& strName,
                         const std::string& strContent = "data")
    {
        // Not done through Link, which would create a directory at the path where the file
        // belongs.
        auto* pFile = new CProjectDoc(nNodeId, strName);
        EXPECT_TRUE(pParent->InsertByRule(pFile));
        EXPECT_TRUE(pFile->SaveRecord(true));
        EXPECT_TRUE(pFile->SaveFileRecord(true));
        WriteFile(pFile->GetPath(true), strContent);
        return pFile;
    }
    void AddRecipientRow(const std::string& strId, const std::string& strName, const std::string& strStatus = "A")
    {
        Db().Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES (?, ?, ?)", {strId, strName, strStatus});
    }
    std::vector<std::string> RecipientIds(CProjectDoc* pFile)
    {
        CRecipientList list;
        pFile->GetRecipients(list);
        std::vector<std::string> ids;
        for (const CRecipient* p : list)
            ids.push_back(p->m_strRecipientId);
        // The ids are copied out before this releases the recipients.
        FreeRecipientList(list);
        return ids;
    }

    // Members are destroyed in reverse order, so the folder outlives the application.
    CFreshAppFolder m_app;
    CScriptedPrompter m_prompter;
    CPalodinApp m_application;
    CPalodinDoc* m_pDoc = nullptr;
    std::unique_ptr<CProjectManager> m_pRoot;
    std::vector<std::pair<int, CNode*>> m_hints;
};
