#pragma once
// The real main window on a fresh installation, for the workspace's tests: the
// system switches and Work Area rows a test wants are written first, then the
// program starts as it does for the user (offscreen), with the scripted
// prompter and dialog runner standing in for the user.

#include "Database.h"
#include "Node.h"
#include "FreshAppFolder.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "SplashWindow.h"
#include "UiTestSupport.h"
#include "UserInput.h"
#include "Workspace.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "trees/AreaTree.h"
#include "trees/PalodinView.h"
#include "trees/ViewFactory.h"
#include "workarea/WorkTree.h"
#include "workarea/WorkTreeCommands.h"
#include "workarea/WorkTreeView.h"

#include <QMenu>
#include <QMenuBar>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Rows and disk objects of a Work Area written before the program starts.
class CWorkAreaFixture {
public:
    explicit CWorkAreaFixture(const CFreshAppFolder& folder) : m_folder(folder)
    {
        m_db.Open(folder.Database());
        m_paths[0] = folder.DataRoot() / "work";
    }

    CDatabase& Db() { return m_db; }
    std::filesystem::path PathOf(int nId) const { return m_paths.at(nId); }

    // A ZU_System switch ("1" or "0", or any text).
    void Switch(const std::string& key, const std::string& value)
    {
        m_db.Execute("DELETE FROM ZU_System WHERE ITEM=?", {key});
        m_db.Execute("INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES (?, ?, 'A')", {key, value});
    }

    // A project with its reference row, its work folder and its profile.
    void Project(int nId, const std::string& name, int nType = 0, bool bRegistered = false, bool bProfile = true)
    {
        Row(nId, 0, name, "PJ");
        m_db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, WORK_NODE_ID, REGISTERED) VALUES (?, ?, ?, ?)",
                     {name, nType, nId, bRegistered ? 1 : 0});
        if (bProfile) {
            const auto profile = m_folder.DataRoot() / "ProjectProfile" / name / "MasterProfile.XML";
            std::filesystem::create_directories(profile.parent_path());
            WriteText(profile, "<?xml version=\"1.0\"?>\n<zuroot><project/></zuroot>\n");
        }
    }
    void Folder(int nId, int nParent, const std::string& name, bool bFixed = true, bool bCheckable = false)
    {
        Row(nId, nParent, name, bFixed ? "FD" : "SF");
        m_db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, CHECKABLE, \"FROM\") VALUES (?, ?, ?)",
                     {nId, bCheckable ? 1 : 0, bFixed ? 1 : 0});
    }
    void File(int nId, int nParent, const std::string& name, bool bUpToDate = true, const std::string& content = "x")
    {
        Row(nId, nParent, name, "FL");
        m_db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, UPTODATE) VALUES (?, ?, ?)",
                     {nId, name, bUpToDate ? 1 : 0});
        WriteText(m_paths[nId], content);
    }
    // CURRENT_SUB of a node's row; SELECTED.
    void Mark(int nId, int nSub) { m_db.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=? WHERE NODE_ID=?", {nSub, nId}); }
    void Select(int nId, bool bSelected)
    {
        m_db.Execute("UPDATE ZU_WORKAREA SET SELECTED=? WHERE NODE_ID=?", {bSelected ? 1 : 0, nId});
    }

private:
    void Row(int nId, int nParent, const std::string& name, const std::string& type)
    {
        m_db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, ?, ?, ?)",
                     {nId, nParent, name, type});
        m_paths[nId] = m_paths.at(nParent) / name;
        if (type != "FL")
            std::filesystem::create_directories(m_paths[nId]);
    }
    static void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }

    const CFreshAppFolder& m_folder;
    CDatabase m_db;
    std::map<int, std::filesystem::path> m_paths;
};

class CFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        PostponeSyncReminder(Folder());
    }
    void TearDown() override
    {
        Stop();
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the program; `installed` runs after the workspace is installed
    // (a test's own view factories).
    CMainFrame* Start(const std::function<void()>& installed = {})
    {
        m_pApp = std::make_unique<CPalodinApp>();
        InstallWorkspace(*m_pApp);
        if (installed)
            installed();
        if (!m_pApp->InitInstance())
            return nullptr;
        m_pFrame = dynamic_cast<CMainFrame*>(m_pApp->GetMainFrame());
        QCoreApplication::processEvents();
        return m_pFrame;
    }
    void Stop()
    {
        if (m_pFrame != nullptr && !m_bStopped) {
            m_pFrame->close();
            m_bStopped = true;
        }
        m_bStopped = false;
        if (m_pApp) {
            m_pApp->ExitInstance();
            m_pApp.reset();
        }
        m_pFrame = nullptr;
    }

    CPalodinDoc& Doc() { return *m_pApp->GetDocument(); }
    CCommandTable& Commands() { return m_pFrame->Commands(); }
    CWorkTreeView* WorkView() { return dynamic_cast<CWorkTreeView*>(m_pFrame->GetView(AREA_WORK)); }
    CWorkTree* Tree() { return WorkView()->GetWorkTree(); }
    CWorkTreeCommands* WorkCommands() { return WorkView()->GetCommands(); }

    // The items of the Work Area tree by node id (only those made).
    QTreeWidgetItem* Item(int nId) { return Tree()->FindItem(nId); }
    // Makes every item of the tree (as if the user expanded them all).
    void ExpandAll()
    {
        for (bool bMore = true; bMore;) {
            bMore = false;
            for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
                if (!(*it)->data(0, CAreaTree::FilledRole).toBool() && (*it)->childIndicatorPolicy() ==
                                                                            QTreeWidgetItem::ShowIndicator) {
                    (*it)->setExpanded(true);
                    bMore = true;
                }
        }
    }
    // Selects the items of these ids, the first focused.
    void SelectIds(const std::vector<int>& ids)
    {
        Tree()->clearSelection();
        bool bFirst = true;
        for (int nId : ids) {
            QTreeWidgetItem* pItem = Item(nId);
            if (pItem == nullptr)
                continue;
            if (bFirst)
                Tree()->setCurrentItem(pItem, 0, QItemSelectionModel::ClearAndSelect);
            else
                pItem->setSelected(true);
            bFirst = false;
        }
        QCoreApplication::processEvents();
    }

    // A command of a menu of the menu bar, chosen with two clicks.
    void ChooseFromMenu(const char* pszMenu, int nCommand)
    {
        QMenuBar* bar = m_pFrame->menuBar();
        QMenu* menu = bar->findChild<QMenu*>(pszMenu);
        ASSERT_NE(menu, nullptr) << pszMenu;
        hands::Click(bar, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(hands::WaitFor([menu] { return menu->isVisible(); }));
        QAction* command = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == QString::number(nCommand) && action->isVisible())
                command = action;
        ASSERT_NE(command, nullptr) << nCommand;
        ASSERT_TRUE(command->isEnabled()) << nCommand;
        hands::Click(menu, menu->actionGeometry(command).center());
    }

    CFreshAppFolder& Folder() { return *m_pFolder; }
    // Ends the program and starts over on a new fresh folder (a case of a table).
    CFreshAppFolder& NewFolder()
    {
        Stop();
        m_bStopped = false;
        // The old folder gives the registry setting back before the new one takes it.
        m_pFolder.reset();
        m_pFolder = std::make_unique<CFreshAppFolder>(true);
        PostponeSyncReminder(*m_pFolder);
        return *m_pFolder;
    }

    std::unique_ptr<CFreshAppFolder> m_pFolder = std::make_unique<CFreshAppFolder>(true);
    CScriptedPrompter m_prompter;
    std::unique_ptr<CPalodinApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
    bool m_bStopped = false;
};
