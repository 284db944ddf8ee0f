#pragma once
// The submission preparation against the service double: the Work Area of the
// run's tests, the login through the login library's dialog, the workspace's
// dialogs and the outside checks scripted, and a frame that records its wait
// messages.

#include "LVSDK.h"
#include "ScriptedDialogRunner.h"
#include "SubmissionTestSupport.h"
#include "submission/SubmissionPreparation.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectDoc.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <fstream>
#include <functional>

// The workspace's dialogs of the preparation, each answered by a script and
// recorded by its name.
class CScriptedWorkspaceDialogs : public CWorkspaceDialogs {
public:
    int RunSetCorrespondenceDlg(const std::vector<CProjectFolder*>&, std::string* pBaseRef,
                                std::string* pReplyToNo) override
    {
        m_calls.push_back("correspondence");
        *pBaseRef = m_strBaseRef;
        *pReplyToNo = m_strReplyToNo;
        return m_nCorrespondence;
    }
    int RunAssignChecklistItemDlg(CProjectFolder* pFolder, int nMode, CChecklist* pChecklist) override
    {
        m_calls.push_back("assign " + pFolder->m_strName + " " + std::to_string(nMode));
        return m_assign ? m_assign(pFolder, *pChecklist) : IDCANCEL;
    }
    int RunSubmissionSummaryDlg(const std::vector<CProjectFolder*>&, CSubmission*) override
    {
        m_calls.push_back("summary");
        return m_nSummary;
    }
    int RunOutstandingSubmissionDlg(CSubmission* pSubmission, bool* pbRemove) override
    {
        m_calls.push_back("outstanding " + pSubmission->m_strName);
        *pbRemove = m_bRemove;
        return m_nOutstanding;
    }

    std::vector<std::string> m_calls;
    int m_nCorrespondence = IDCANCEL;
    std::string m_strBaseRef;
    std::string m_strReplyToNo;
    std::function<int(CProjectFolder*, CChecklist&)> m_assign;
    int m_nSummary = IDOK;
    int m_nOutstanding = IDCANCEL;
    bool m_bRemove = false;
};

class CWaitRecord : public CMainFrameInterface {
public:
    void FillShortcutBar() override {}
    void CreateToolBars() override {}
    void PruneMenus() override {}
    void ShowWaitMessage(const std::string& text) override { m_calls.push_back("wait: " + text); }
    void HideWaitMessage() override { m_calls.push_back("hidden"); }
    void ShowFrame(int, const QRect&) override {}
    void ActivateFrame() override {}
    CAreaTreeInterface* GetAreaTree(int) override { return nullptr; }
    void ShowManual(const std::string&) override {}
    void CloseHelpWindows() override {}
    void CloseFrame() override { m_calls.push_back("closed"); }
    std::vector<std::string> m_calls;
};

// Plans (2) holds the checklist folder's files; checklist 7 is allowed for it:
//   I1 "Plan files"  *.txt, multiple     I2 "Data"  *.bin, compulsory
class PreparationTest : public SubmissionRunTest {
protected:
    void SetUp() override
    {
        if (QApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "test_exchange";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        SubmissionRunTest::SetUp();
        if (HasFatalFailure())
            return;
        LayOutWorkArea(true, 3000);
        SetSwitch("Recipient_On", false);
        Exec("INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES ('txt','A'), ('bin','A'), ('xfdl','A')");
        Exec("UPDATE ZU_WorkFolder SET \"FROM\"=1, ORIGINAL_NODEID=100 WHERE NODE_ID=2");
        Exec("UPDATE ZU_WORKAREA SET NODE_TYPE='FD' WHERE NODE_ID=2");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Plans checklist', 0)");
        Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, SYNC_STATUS) VALUES (7, 1, 'I1', 'Plan files', '*.txt', 0, 1, 0), "
             "(7, 2, 'I2', 'Data', '*.bin', 1, 0, 0)");
        Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) "
             "VALUES (7, 100, 0, 'A', 0)");
        m_script = m_dir.Path() / "vetora.script";
        setenv("VARNEL_VETORA_SCRIPT", m_script.c_str(), 1);
        SetDialogRunner(&m_runner);
        SetWorkspaceDialogs(&m_dialogs);
        SetLoginUserID("");
        SetLoginPassword("");
        OpenDoc();
        m_pDoc->SetMainFrame(&m_frame);
        // The synchronisations ask only for what changed since: nothing.
        for (const char* pszType : {"CHECKLIST", "TEMPLATE", "ZUFOLDER"})
            m_pDoc->SetLastSyncDate(CDateTime::GetCurrentTime(), pszType);
        m_nRequestsBefore = m_service->Requests().size();
    }
    void TearDown() override
    {
        SetWorkspaceDialogs(nullptr);
        SetDialogRunner(nullptr);
        unsetenv("VARNEL_VETORA_SCRIPT");
        SubmissionRunTest::TearDown();
        ZU_CloseDB();
    }

    // The outside checks: a scripted library in BIN (a link to the built one,
    // as a fresh folder links its binaries) answering the lines given.
    void InstallVetora(const char* pszLibrary, const std::string& script)
    {
        const std::filesystem::path target = m_app->Bin() / "libVetora.so";
        std::filesystem::remove(target);
        std::filesystem::create_symlink(pszLibrary, target);
        std::ofstream(m_script) << script;
    }
    // The calls the scripted library had, as "<export> <n>".
    std::vector<std::string> VetoraCalls() const { return Lines(ReadFile(m_script.string() + ".log")); }
    std::string CheckedManifest(const std::string& strExport, int n) const
    {
        return ReadFile(m_script.string() + "." + strExport + "." + std::to_string(n) + ".xml");
    }

    // The login dialog answered as the user.
    void ExpectLogin(const std::string& user = kRunUser)
    {
        m_runner.Then([user](QDialog& dlg) {
            dlg.findChild<QLineEdit*>("1194")->setText(QString::fromStdString(user));
            dlg.findChild<QLineEdit*>("1190")->setText(kRunPassword);
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    }

    // The servlets asked since the test began.
    std::vector<std::string> ServletsAsked() const
    {
        std::vector<std::string> servlets;
        const std::vector<CRequestRecord> requests = m_service->Requests();
        for (std::size_t i = m_nRequestsBefore; i < requests.size(); ++i)
            servlets.push_back(requests[i].servlet);
        return servlets;
    }

    // Submit as the work tree's command does: a new node, deleted when it
    // never got its place.
    bool SubmitNew(const std::vector<int>& folderIds, int nType = SUBMISSION_TYPE_SUBMISSION)
    {
        CSubmission* pSubmission = nType == SUBMISSION_TYPE_CORRESPONDENCE ? new CCorrespondence : new CSubmission;
        pSubmission->m_nSubType = nType;
        std::vector<CProjectFolder*> folders;
        for (int id : folderIds)
            folders.push_back(Folder(id));
        const bool bDone = m_pDoc->Submit(folders, false, true, pSubmission);
        m_strNumber = pSubmission->m_strName;
        if (pSubmission->m_nNodeId == 0)
            delete pSubmission;
        return bDone;
    }

    // The assignment dialog's OK with checklist 7 and the files given per item.
    std::function<int(CProjectFolder*, CChecklist&)> Assigning(std::map<std::string, std::vector<int>> files)
    {
        return [this, files](CProjectFolder*, CChecklist& checklist) {
            checklist.m_nChecklistId = 7;
            checklist.LoadItems();
            for (const auto& [item, ids] : files)
                for (int id : ids)
                    checklist.FindItem(item)->m_files.push_back(static_cast<CProjectDoc*>(WorkRoot().FindNode(id)));
            return IDOK;
        };
    }
    CProjectDoc* File(int id) { return static_cast<CProjectDoc*>(WorkRoot().FindNode(id)); }

    CScriptedDialogRunner m_runner;
    CScriptedWorkspaceDialogs m_dialogs;
    CWaitRecord m_frame;
    std::filesystem::path m_script;
    std::size_t m_nRequestsBefore = 0;
    std::string m_strNumber;
};
