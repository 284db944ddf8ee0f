#pragma once
// Stand-ins for the workspace's windows and a fresh installation, for the tests
// of the start sequence, the configuration and the document.

#include "Database.h"
#include "FrameInterface.h"
#include "FreshAppFolder.h"
#include "Registry.h"
#include "ScriptedPrompter.h"
#include "Utility.h"

#include <QUrl>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A main frame that records what the core asks of it.
class CRecordingFrame : public CMainFrameInterface {
public:
    void FillShortcutBar() override { m_calls.push_back("FillShortcutBar"); }
    void CreateToolBars() override { m_calls.push_back("CreateToolBars"); }
    void PruneMenus() override { m_calls.push_back("PruneMenus"); }
    void ShowWaitMessage(const std::string& text) override { m_calls.push_back("ShowWaitMessage " + text); }
    void HideWaitMessage() override { m_calls.push_back("HideWaitMessage"); }
    void ShowFrame(int nShowStatus, const QRect& rc) override
    {
        m_nShowStatus = nShowStatus;
        m_rcShown = rc;
        m_calls.push_back("ShowFrame");
    }
    void ActivateFrame() override { m_calls.push_back("ActivateFrame"); }
    CAreaTreeInterface* GetAreaTree(int nArea) override
    {
        return nArea >= 0 && nArea < 4 ? m_trees[nArea] : nullptr;
    }
    void ShowManual(const std::string& path) override { m_calls.push_back("ShowManual " + path); }
    void CloseHelpWindows() override { m_calls.push_back("CloseHelpWindows"); }

    std::vector<std::string> m_calls;
    int m_nShowStatus = -1;
    QRect m_rcShown;
    CAreaTreeInterface* m_trees[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The small dialogs, recording the pages they were given.
class CRecordingDialogs : public CWorkspaceDialogs {
public:
    CRecordingDialogs() { SetWorkspaceDialogs(this); }
    ~CRecordingDialogs() override { SetWorkspaceDialogs(nullptr); }
    int RunAboutDlg(const std::string& path) override
    {
        m_pages.push_back("About " + path);
        return 1;
    }
    int RunSupportDlg(const std::string& path) override
    {
        m_pages.push_back("Support " + path);
        return 1;
    }
    std::vector<std::string> m_pages;
};

// Records the addresses handed to the desktop instead of opening them.
class CRecordingDesktop {
public:
    CRecordingDesktop()
    {
        SetDesktopOpener([this](const QUrl& url) {
            m_urls.push_back(url.toString().toStdString());
            return true;
        });
    }
    ~CRecordingDesktop() { SetDesktopOpener({}); }
    std::vector<std::string> m_urls;
};

// Runs SQL on a fresh installation's database (values bound).
inline void ExecSql(const CFreshAppFolder& app, const std::string& sql, const CDbParams& params = {})
{
    CDatabase db;
    db.Open(app.Database());
    db.Execute(sql, params);
}

inline void SetRegistryDword(const CFreshAppFolder& app, const char* name, unsigned value)
{
    CRegistry(app.RegistryFile()).SetDword(VARNEL_REG_KEY, name, value);
}

// The login library of the staged BIN folder, loaded by path as the program
// loads it. While it lives, the service's address is read by its reader, the
// one the shipped program installs.
class CLoginLibrary {
public:
    CLoginLibrary()
    {
        const char* stage = std::getenv("VARNEL_STAGE_BIN");
        const std::string file = (std::filesystem::path(stage != nullptr ? stage : "") / "libLVSDK.so").string();
        // Left loaded at the end, as the program leaves it.
        m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle != nullptr) {
            m_getServer = reinterpret_cast<ServerInfoReader>(::dlsym(m_handle, "GetUD_Server_Info_WithProtocol"));
            m_getPath = reinterpret_cast<int (*)(char*)>(::dlsym(m_handle, "ZU_GetLVPath"));
        }
        SetServerInfoReader(m_getServer);
    }
    ~CLoginLibrary() { SetServerInfoReader(nullptr); }
    CLoginLibrary(const CLoginLibrary&) = delete;
    CLoginLibrary& operator=(const CLoginLibrary&) = delete;

    bool Loaded() const { return m_getServer != nullptr && m_getPath != nullptr; }
    // ZU_GetLVPath: the library's own reading of the registry's "Path".
    int GetPath(std::string& path) const
    {
        char buffer[1024] = {};
        const int rc = m_getPath != nullptr ? m_getPath(buffer) : -2;
        path = buffer;
        return rc;
    }

private:
    void* m_handle = nullptr;
    ServerInfoReader m_getServer = nullptr;
    int (*m_getPath)(char*) = nullptr;
};
