/*
 * Builds a work area from rows and disk files, starts the program on it and gives the tests short
 * ways to select, run commands and compare the result. The layout helpers come first, then
 * Start(), which sets the document and view pointers that the node, tree and command helpers go
 * through. Exec and Count work on both sides of that call: before it they open the database file
 * themselves, afterwards they use the running document's connection. TearDown closes the program
 * again and empties the clipboard, which tests in one process share.
 */
#pragma once
// The real main window on a fresh installation, with a Work Area laid out in
// the tables and on disk before it starts, for the editing tests: the
// prompter and the dialog runner are scripted, the selection is made in the
// tree as the user would.

#include "Database.h"
#include "Dialogs.h"
#include "FreshAppFolder.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "Workspace.h"
#include "frame/CommandIds.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "SplashWindow.h"
#include "trees/TreePayload.h"
#include "workarea/WorkEditing.h"
#include "workarea/WorkTree.h"
#include "workarea/WorkTreeCommands.h"
#include "workarea/WorkTreeView.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class WorkEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before the clipboard can be used.
        EnsureApplication();
        PostponeSyncReminder(m_folder);
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        if (m_pApp) {
            // A test may leave a fault hook in the database; it is removed before the frame
            // closes, so that it cannot fail the writes of the shutdown. The document is null when
            // Start() stopped early.
            if (m_pDoc != nullptr)
                m_pDoc->m_database.SetFaultHook({});
            if (CMainFrame* pFrame = Frame())
                pFrame->close();
            m_pApp->ExitInstance();
            m_pApp.reset();
        }
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        QGuiApplication::clipboard()->clear();
        // Objects released with deleteLater() wait for an event loop, and none runs between tests,
        // so their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    fs::path Work() const { return m_folder.DataRoot() / "work"; }
    fs::path Temp() const { return m_folder.DataRoot() / "Temp"; }

    // ---- before the start: rows and disk ------------------------------------------
    void Exec(const std::string& sql, const CDbParams& params = {})
    {
        // The document pointer decides the route. Without it a local CDatabase is opened for this
        // one statement.
        if (m_pDoc != nullptr) {
            m_pDoc->m_database.Execute(sql, params);
            return;
        }
        CDatabase db;
        db.Open(m_folder.Database());
        db.Execute(sql, params);
    }
    long long Count(const std::string& sql, const CDbParams& params = {})
    {
        // Any query that yields one integer will do, not just a count; a test also reads
        // WORK_NODE_ID this way.
        if (m_pDoc != nullptr)
            return m_pDoc->m_database.QueryInt(sql, params);
        CDatabase db;
        db.Open(m_folder.Database());
        return db.QueryInt(sql, params);
    }
    void SetSwitch(const std::string& name, const std::string& value)
    {
        // The update does nothing when the switch has no row yet, so the row is then inserted.
        // Since both steps use Exec, a switch can also be changed while the program runs.
        Exec("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {value, name});
        if (Count("SELECT count(*) FROM ZU_System WHERE ITEM=?", {name}) == 0)
            Exec("INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES (?,?,'A')", {name, value});
    }
    void AddProject(int id, const std::string& ref, bool bRegistered = false)
    {
        // The project hangs below the root, node 0. The reference row must carry the same id in
        // WORK_NODE_ID, since it links the project to its node.
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,0,?,'PJ')", {id, ref});
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, REGISTERED) VALUES (?,?,?)",
             {ref, id, bRegistered ? 1 : 0});
        fs::create_directories(Work() / ref);
    }
    void AddFolder(int id, int parent, const std::string& name, bool bFixed, const fs::path& disk, int nFrom = 0,
                   int nOriginalId = 0)
    {
        // The disk path is relative to the work folder and is not derived from the parent, so the
        // caller has to keep it in line with the names of the nodes above.
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,?)",
             {id, parent, name, bFixed ? "FD" : "SF"});
        // FROM is a reserved word in SQL and has to be quoted as a column name.
        Exec("INSERT INTO ZU_WorkFolder (NODE_ID, \"FROM\", ORIGINAL_NODEID, ORIGINAL_NAME) VALUES (?,?,?,?)",
             {id, nFrom, nOriginalId, name});
        fs::create_directories(Work() / disk);
    }
    void AddFile(int id, int parent, const std::string& name, const fs::path& disk, const std::string& content = "data",
                 int nCurrentSub = 0)
    {
        // A nonzero nCurrentSub marks the file as part of an outstanding submission. Like a
        // folder, a file needs rows in two tables and its place on disk.
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) VALUES (?,?,?,'FL',?)",
             {id, parent, name, nCurrentSub});
        Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (?,?)", {id, name});
        WriteFile(Work() / disk, content);
    }
    static void WriteFile(const fs::path& path, const std::string& content)
    {
        // Missing parent folders are created and an existing file is replaced. Binary mode keeps
        // the bytes as given, and the temporary stream closes at the end of the statement.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const fs::path& path)
    {
        // A file that does not exist reads as an empty string, so a check for empty content does
        // not prove that the file is there.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The usual layout: project P1 (1) with fixed folder Plans (2) holding
    // a.dwg (4) and subfolder Sub (3) holding b.dwg (5); fixed folder Docs (6)
    // empty; subfolder Other (7) below Plans.
    void StandardLayout()
    {
        AddProject(1, "P1");
        AddFolder(2, 1, "Plans", true, "P1/Plans");
        AddFolder(3, 2, "Sub", false, "P1/Plans/Sub");
        AddFile(4, 2, "a.dwg", "P1/Plans/a.dwg", "A");
        AddFile(5, 3, "b.dwg", "P1/Plans/Sub/b.dwg", "B");
        AddFolder(6, 1, "Docs", true, "P1/Docs");
        AddFolder(7, 2, "Other", false, "P1/Plans/Other");
    }

    // ---- the running program -------------------------------------------------------
    void Start()
    {
        m_pApp = std::make_unique<CPalodinApp>();
        InstallWorkspace(*m_pApp);
        // A failed ASSERT leaves Start() but not the test that called it, so the pointers below
        // may then still be null.
        ASSERT_TRUE(m_pApp->InitInstance());
        m_pDoc = m_pApp->GetDocument();
        ASSERT_NE(Frame(), nullptr);
        m_pView = static_cast<CWorkTreeView*>(Frame()->GetView(AREA_WORK));
        ASSERT_NE(m_pView, nullptr);
        Frame()->SetActiveView(m_pView);
        // Whatever was recorded during the start is dropped, so a test counts its messages from
        // here.
        m_prompter.Clear();
    }
    CMainFrame* Frame() const { return m_pApp ? dynamic_cast<CMainFrame*>(m_pApp->GetMainFrame()) : nullptr; }
    CWorkTree* Tree() const { return m_pView->GetWorkTree(); }
    CWorkTreeCommands& Commands() const { return *m_pView->GetCommands(); }
    CWorkEditing& Editing() const { return Commands().Editing(); }
    CWorkTreeInput* Input() const { return Tree()->findChild<CWorkTreeInput*>(); }
    CNode* Node(int id) const { return m_pDoc->m_pWorkArea->FindNode(id); }
    // The cast is unchecked; the id must belong to an existing folder.
    CProjectFolder* Folder(int id) const { return static_cast<CProjectFolder*>(Node(id)); }
    QTreeWidgetItem* Item(int id) const
    {
        // The tree is asked to make the node visible before its item is looked up; an unknown node
        // gives null.
        CNode* pNode = Node(id);
        if (pNode == nullptr || !Tree()->EnsureNodeVisible(pNode))
            return nullptr;
        return Tree()->FindItem(id);
    }

    // Selects the nodes in the tree (the first focused), as clicks would.
    void Select(const std::vector<int>& ids)
    {
        ASSERT_FALSE(ids.empty());
        QTreeWidgetItem* pFirst = Item(ids.front());
        ASSERT_NE(pFirst, nullptr);
        Tree()->FocusItem(pFirst);
        for (std::size_t i = 1; i < ids.size(); ++i) {
            QTreeWidgetItem* pItem = Item(ids[i]);
            ASSERT_NE(pItem, nullptr);
            pItem->setSelected(true);
        }
        // The signal is sent by hand once the whole selection stands, so that listeners see the
        // complete set.
        emit Tree()->SelectionStateChanged();
    }
    bool Run(int nId) { return Frame()->Commands().Run(nId); }
    bool Enabled(int nId) { return Frame()->Commands().State(nId).bEnabled; }

    // The names of a folder's children, in order.
    std::vector<std::string> Children(int id) const
    {
        std::vector<std::string> names;
        // Follows the sibling links, so the order is that of the nodes and not of the ids: folder
        // 2 of the standard layout can give Other, Sub, a.dwg, which are 7, 3 and 4.
        for (CNode* p = Node(id)->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            names.push_back(p->m_strName);
        return names;
    }
    // Every work file has its rows and its disk file, and every disk file of
    // the folder has its node.
    void ExpectInStep(int nFolderId)
    {
        auto* pFolder = Folder(nFolderId);
        const fs::path disk = pFolder->GetPath(true);
        std::vector<std::string> onDisk;
        // Subfolders and names that begin with a dot are left out, since they have no file node to
        // match.
        for (const auto& entry : fs::directory_iterator(disk))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                onDisk.push_back(entry.path().filename().string());
        // Directory order is unspecified and the nodes have their own order, so both lists are
        // sorted before they are compared.
        std::sort(onDisk.begin(), onDisk.end());
        std::vector<std::string> nodes;
        for (CNode* p = pFolder->m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
            auto* pWork = static_cast<CProjectNode*>(p);
            if (!pWork->IsFile())
                continue;
            nodes.push_back(static_cast<CProjectDoc*>(p)->m_strFileName);
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND PARENT_NODEID=?",
                            {p->m_nNodeId, nFolderId}),
                      1)
                << p->m_strName;
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=?", {p->m_nNodeId}), 1) << p->m_strName;
        }
        std::sort(nodes.begin(), nodes.end());
        // Compares the file names held by the nodes with the disk. The row count after it reads a
        // NULL in DELETED as 0, because rows written by AddFile leave that column unset.
        EXPECT_EQ(nodes, onDisk);
        // Rows marked deleted belong to files kept for undelete, not to the folder.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE PARENT_NODEID=? AND NODE_TYPE='FL' AND "
                        "coalesce(DELETED,0)=0",
                        {nFolderId}),
                  static_cast<long long>(nodes.size()));
    }

    CFreshAppFolder m_folder{true};
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
    // Declared after the folder, the prompter and the runner, so it is destroyed before them and
    // they outlive the program that uses them.
    std::unique_ptr<CPalodinApp> m_pApp;
    // Not owned here; Start() takes it from the application. While it is null, Exec and Count open
    // the database themselves.
    CPalodinDoc* m_pDoc = nullptr;
    CWorkTreeView* m_pView = nullptr;
};

// Mime data with local files, as a file manager offers them.
inline QMimeData* ForeignFiles(const std::vector<fs::path>& paths)
{
    // The caller owns the result until it hands it on.
    auto* pData = new QMimeData;
    QList<QUrl> urls;
    for (const fs::path& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
    pData->setUrls(urls);
    return pData;
}
