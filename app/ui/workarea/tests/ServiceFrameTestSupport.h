#pragma once
// The real main window on a fresh installation whose service is the service
// double, for the Work Area's service commands: the login dialog answered by
// a script, helpers to read what the disk and the tables hold.

#include "FrameTestSupport.h"

#include "LVSDK.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "Utility.h"
#include "workarea/RegistrationStarter.h"
#include "workarea/ServiceCommands.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>

namespace service_test {

namespace fs = std::filesystem;

constexpr char kUser[] = "ALICE";
constexpr char kPassword[] = "Wonder1and";

inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteTestFile(const fs::path& path, const std::string& text, bool bExecutable = false)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (bExecutable)
        fs::permissions(path, fs::perms::owner_all);
}

class CServiceFrameTest : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        m_service = std::make_unique<CServiceDouble>(m_dir.Path() / "service");
        m_service->AddUser(kUser, kPassword);
        ASSERT_TRUE(m_service->Start());
        NewServiceFolder();
        CRegistrationStarter::SetPollInterval(1);
        SetLoginUserID("");
        SetLoginPassword("");
    }
    void TearDown() override
    {
        SetCopyFaultHook({});
        CRegistrationStarter::SetPollInterval(CRegistrationStarter::kDefaultPollMs);
        CFrameTest::TearDown();
        m_service->Stop();
    }

    // A new double (its numbers start again), named for the case.
    void NewService(const std::string& name)
    {
        m_service->Stop();
        m_service = std::make_unique<CServiceDouble>(m_dir.Path() / ("service-" + name));
        m_service->AddUser(kUser, kPassword);
        ASSERT_TRUE(m_service->Start());
    }
    // A fresh installation whose service is the double.
    void NewServiceFolder()
    {
        Stop();
        m_pFolder.reset();
        m_pFolder = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        PostponeSyncReminder(*m_pFolder);
    }
    // The next login dialog is answered as the user.
    void ScriptLogin()
    {
        m_runner.Then([](QDialog& dlg) {
            auto* pUser = dlg.findChild<QLineEdit*>("1194");
            auto* pPassword = dlg.findChild<QLineEdit*>("1190");
            if (pUser == nullptr || pPassword == nullptr)
                return static_cast<int>(QDialog::Rejected);
            pUser->setText(QString::fromLatin1(kUser).toLower());
            pPassword->setText(kPassword);
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    }
    long long Count(const std::string& sql, const CDbParams& params = {})
    {
        CDatabase db;
        db.Open(Folder().Database());
        return db.QueryInt(sql, params);
    }
    fs::path Work() { return Folder().DataRoot() / "work"; }
    fs::path Profile(const std::string& ref) { return Folder().DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML"; }
    fs::path TempProfile() { return Folder().DataRoot() / "Temp" / "MasterProfile.XML"; }
    CServiceCommands& Service() { return WorkCommands()->Service(); }
    // A project's row in ZU_ProjectRef: registered flag.
    long long Registered(const std::string& ref)
    {
        return Count("SELECT REGISTERED FROM ZU_ProjectRef WHERE PROJECT_REF=?", {ref});
    }

    CTempDir m_dir;
    std::unique_ptr<CServiceDouble> m_service;
    CScriptedDialogRunner m_runner;
};

}  // namespace service_test
