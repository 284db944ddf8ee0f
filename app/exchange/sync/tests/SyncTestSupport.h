#pragma once
// A fresh application folder whose server is a service double, with a document
// opened on it and logged in; helpers that give the double its files, run a
// kind with its own sync log, and dump tables through the sqlite3 program.

#include "AppConfig.h"
#include "ClientConnect.h"
#include "Database.h"
#include "FrameInterface.h"
#include "FreshAppFolder.h"
#include "Golden.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "sync/SyncKind.h"
#include "sync/SyncLog.h"
#include "XmlDocument.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"
#include "workarea/ProjectNode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A main window that records the wait popup.
class CWaitRecordingFrame final : public CMainFrameInterface {
public:
    void FillShortcutBar() override {}
    void CreateToolBars() override {}
    void PruneMenus() override {}
    void ShowWaitMessage(const std::string& text) override { m_events.push_back("wait: " + text); }
    void HideWaitMessage() override { m_events.push_back("wait hidden"); }
    void ShowFrame(int, const QRect&) override {}
    void ActivateFrame() override {}
    CAreaTreeInterface* GetAreaTree(int) override { return nullptr; }
    void ShowManual(const std::string&) override {}
    void CloseHelpWindows() override {}

    std::vector<std::string> m_events;
};

inline constexpr char kSyncUser[] = "ALICE";
inline constexpr char kSyncPassword[] = "secret";

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_service = std::make_unique<CServiceDouble>(m_dir / "service");
        m_service->AddUser(kSyncUser, kSyncPassword);
        ASSERT_TRUE(m_service->Start());
        m_app = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        m_config.m_strAppPath = m_app->Path().string();
        OpenDoc();
        Login();
    }
    void TearDown() override
    {
        SetSyncStepHook(nullptr);
        CloseDoc();
    }

    void OpenDoc()
    {
        CloseDoc();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        m_pDoc->SetMainFrame(&m_frame);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
        m_pDoc->m_strLoginUserId = kSyncUser;
        m_pDoc->SetTemplateFormDownloader([this](CTemplateForm* pForm) { return m_pDoc->DownloadTemplateForm(pForm); });
        QObject::connect(m_pDoc.get(), &CPalodinDoc::ViewUpdate,
                         [this](int nHint, CNode*) { m_hints.push_back(nHint); });
    }
    void CloseDoc()
    {
        if (!m_pDoc)
            return;
        SetWorkDocument(nullptr);
        m_pDoc->SetMainFrame(nullptr);
        m_pDoc.reset();
    }

    // The session the double wants: the login library's post, kept by the
    // process's connection.
    void Login()
    {
        const std::string prefix = m_config.m_strServletInfo;
        CClientConnect::RunServletExUsingPost(m_service->BaseUrl(),
                                              (prefix.empty() ? "" : "/" + prefix) + "/QoVarnelLoginServlet",
                                              std::string("USERID=") + kSyncUser + "&PASSWORD=" + kSyncPassword +
                                                  "&VERSION=2.4.1.0&ALICE_09%3A00%3A00",
                                              0);
        ASSERT_EQ(CClientConnect::m_bStatus, 1) << CClientConnect::m_strErrorMessage;
    }

    CDatabase& Db() { return m_pDoc->m_database; }
    void Exec(const std::string& sql, const CDbParams& params = {}) { Db().Execute(sql, params); }
    long long Count(const std::string& sql, const CDbParams& params = {}) { return Db().QueryInt(sql, params); }
    void SetSwitch(const std::string& name, bool bOn)
    {
        Exec("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {bOn ? "1" : "0", name});
    }

    std::filesystem::path TempFolder() const { return m_app->DataRoot() / "Temp"; }
    std::filesystem::path TemplateFolder() const { return m_app->DataRoot() / "Template"; }
    std::filesystem::path LogFile() const { return TempFolder() / SYNC_LOG_FILE; }

    // Runs one kind with a sync log of its own; the log's text in m_strLog.
    bool Run(ESyncKind eKind, bool bSinceLastSync = true, bool bUpdateLocalForms = true)
    {
        CSyncLog log;
        EXPECT_TRUE(log.Create(LogFile()));
        bool bResult = false;
        switch (eKind) {
        case ESyncKind::Checklists:
            bResult = m_pDoc->SyncChecklists(log, bSinceLastSync);
            break;
        case ESyncKind::Templates:
            bResult = m_pDoc->SyncTemplates(log, bSinceLastSync, bUpdateLocalForms);
            break;
        case ESyncKind::Folders:
            bResult = m_pDoc->SyncFolders(log, bSinceLastSync);
            break;
        case ESyncKind::CodeTables:
            bResult = m_pDoc->SyncCodeTables(log, bSinceLastSync);
            break;
        case ESyncKind::CodeFiles:
            bResult = m_pDoc->SyncCodeFiles(log, bSinceLastSync);
            break;
        }
        log.Close();
        m_strLog = ReadFile(LogFile());
        return bResult;
    }

    // A table (or query) as the sqlite3 program prints it, read from the file
    // the document writes.
    std::string Dump(const std::string& sql)
    {
        std::string output;
        EXPECT_EQ(RunCommand({"sqlite3", "-readonly", m_app->Database().string(), sql}, &output), 0) << output;
        return output;
    }
    // Several queries, each under a heading of its own.
    std::string Dumps(const std::vector<std::pair<std::string, std::string>>& queries)
    {
        std::string text;
        for (const auto& [title, sql] : queries)
            text += "== " + title + "\n" + Dump(sql);
        return text;
    }
    // The sync log and the dumps, as the golden files hold them.
    std::string Outcome(const std::vector<std::pair<std::string, std::string>>& queries)
    {
        return "== log\n" + m_strLog + Dumps(queries);
    }

    // The stored date of a kind ("none" without a row).
    std::string StoredDate(const char* pszKind)
    {
        const auto rows = Db().Query("SELECT LAST_SYN_DATE FROM ZU_Last_Syn_Date WHERE SYN_TYPE=?", {pszKind});
        return rows.empty() ? "none" : rows.front()[0].AsText();
    }

    // Rows of a query, each as its columns joined by "|".
    std::string Rows(const std::string& sql)
    {
        std::string text;
        for (const CDbRow& row : Db().Query(sql)) {
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + row[i].AsText();
            text += "\n";
        }
        return text;
    }
    // Every row of the synchronised tables, the stored dates and what lies
    // under the template folder: what a failed run must leave as it was.
    std::string Snapshot()
    {
        std::string text;
        for (const char* table :
             {"ZU_Checklist", "ZU_Checklist_Item", "ZU_Folder", "ZU_Folder_ChecklistAssign", "ZU_TemplateArea",
              "ZU_TemplateArea_Publish", "ZU_TemplateFolder", "ZU_Form", "ZU_LOCAL_FORM", "ZU_Form_RecipientAssign",
              "ZU_Last_Syn_Date"})
            text += std::string("== ") + table + "\n" + Rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        return text + "== disk\n" + Disk();
    }
    // Every row of every table but the stored dates: what a refused table
    // must leave as it was.
    std::string AllRows(bool bWithDates = false)
    {
        std::string text;
        for (const CDbRow& table : Db().Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
            const std::string name = table[0].AsText();
            if (!bWithDates && name == "ZU_Last_Syn_Date")
                continue;
            text += "== " + name + "\n" + Rows("SELECT * FROM " + QuoteIdentifier(name) + " ORDER BY rowid");
        }
        return text;
    }
    // Runs the kind in a child process of its own that dies by SIGKILL when
    // the hook says so; true when it did. The document is opened afresh.
    bool RunKilledAt(ESyncKind eKind, const std::function<bool(ESyncStep, int)>& killAt);
    // What lies under the template folder: folders with "/", files with their
    // mode and the text of their root element.
    std::string Disk()
    {
        namespace fs = std::filesystem;
        std::vector<std::string> lines;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(TemplateFolder(), ec); it != fs::recursive_directory_iterator();
             ++it) {
            const std::string rel = fs::relative(it->path(), TemplateFolder()).string();
            if (it->is_directory()) {
                lines.push_back(rel + "/");
                continue;
            }
            struct stat st {};
            ::stat(it->path().c_str(), &st);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 0777));
            CXmlDocument doc;
            const std::string text = doc.LoadFile(it->path()) ? doc.Root().GetText() : ReadFile(it->path());
            lines.push_back(rel + " " + mode + " " + text);
        }
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }

    // The template trees and their forms.
    CTemplateArea& Area() { return *m_pDoc->m_pTemplateArea; }
    CTemplateForm* Form(int id, bool bPublish = false)
    {
        CTemplate* pRoot = bPublish ? Area().m_pPublishRoot : Area().m_pTemplateRoot;
        return pRoot != nullptr ? dynamic_cast<CTemplateForm*>(pRoot->FindNode(id)) : nullptr;
    }
    // The user downloads a form of the published tree.
    void Download(int id)
    {
        CTemplateForm* pForm = Form(id);
        ASSERT_NE(pForm, nullptr) << id;
        ASSERT_TRUE(pForm->Download(CDateTime(2025, 12, 25, 15, 0, 0))) << id;
    }
    // A form as the service sends it.
    static std::string FormContent(int nNodeId, int nRevision)
    {
        return "<?xml version=\"1.0\"?>\n<XFDL version=\"7.5\">form " + std::to_string(nNodeId) + " revision " +
               std::to_string(nRevision) + "</XFDL>\n";
    }
    // Both template trees as the full template file makes them, with the
    // switches they need, the file of changes ready at the double, and local
    // copies of forms 11 (building/plan.xfdl), 12 (cover.xfdl) and 14
    // (building/old/legacy.xfdl).
    void PrepareTemplates()
    {
        SetSwitch("FormPublish_On", true);
        SetSwitch("CHECKLIST_ON", true);
        SetSwitch("Recipient_On", true);
        m_service->PutSyncFile("TEMPLATELIST", "", Fixture("template_full.xml"));
        m_service->PutSyncFile("TEMPLATELIST", "25/12/2025 14:03:00", Fixture("template_incremental.xml"));
        m_service->PutForm(11, FormContent(11, 3));
        m_service->PutForm(12, FormContent(12, 1));
        m_service->PutForm(14, FormContent(14, 2));
        ASSERT_TRUE(Run(ESyncKind::Templates));
        for (int id : {11, 12, 14})
            Download(id);
        ASSERT_EQ(Disk(), "building/\nbuilding/old/\nbuilding/old/legacy.xfdl 400 form 14 revision 2\n"
                          "building/plan.xfdl 400 form 11 revision 3\ncover.xfdl 400 form 12 revision 1\n");
        m_service->PutForm(11, FormContent(11, 4));
        m_prompter.Clear();
    }

    static std::string Fixture(const std::string& name)
    {
        return ReadFile(SourcePath("app/exchange/sync/tests/data/" + name));
    }
    static std::filesystem::path Golden(const std::string& name)
    {
        return SourcePath("app/exchange/sync/tests/golden/" + name);
    }

    CTempDir m_dir;
    CScriptedPrompter m_prompter;
    std::unique_ptr<CServiceDouble> m_service;
    std::unique_ptr<CFreshAppFolder> m_app;
    CAppConfig m_config;
    CWaitRecordingFrame m_frame;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    std::vector<int> m_hints;
    std::string m_strLog;
};

inline bool SyncTest::RunKilledAt(ESyncKind eKind, const std::function<bool(ESyncStep, int)>& killAt)
{
    CloseDoc();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        CPalodinDoc doc(m_config);
        SetWorkDocument(&doc);
        if (!doc.OnNewDocument())
            ::_exit(2);
        doc.m_strLoginUserId = kSyncUser;
        SetSyncStepHook([&](ESyncStep step, int n) {
            if (killAt(step, n))
                ::raise(SIGKILL);
        });
        CSyncLog log;
        log.Create(LogFile());
        switch (eKind) {
        case ESyncKind::Checklists:
            doc.SyncChecklists(log, true);
            break;
        case ESyncKind::Templates:
            doc.SyncTemplates(log, true, true);
            break;
        case ESyncKind::Folders:
            doc.SyncFolders(log, true);
            break;
        case ESyncKind::CodeTables:
            doc.SyncCodeTables(log, true);
            break;
        case ESyncKind::CodeFiles:
            doc.SyncCodeFiles(log, true);
            break;
        }
        ::_exit(3);  // the step was never reached
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    OpenDoc();  // the fresh start
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
