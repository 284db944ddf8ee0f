#pragma once
// A fresh application folder without projects, with a document opened on it;
// helpers that lay out both areas in the tables and on disk, build zips of
// any content, answer the import's questions from a script, and take
// snapshots of what an import may change.

#include "AppConfig.h"
#include "Database.h"
#include "FreshAppFolder.h"
#include "Golden.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Utility.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "transfer/FolderExport.h"
#include "transfer/FolderImport.h"
#include "transfer/ImportQuestions.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmissionManager.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The import's questions answered from a script; each question asked is
// recorded as "<kind>: <text>". Without an answer a question is cancelled.
class CScriptedQuestions final : public CImportQuestions {
public:
    struct CAnswer {
        int nResult = IDOK;
        bool bApplyAll = false;
        bool bYes = false;      // folder and submission
        bool bReplace = false;  // file
        bool bOverwrite = false;
    };

    void Then(CAnswer answer) { m_answers.push_back(answer); }

    int AskFolder(const std::string& strText, bool* pbApplyAll, bool* pbYes) override
    {
        const CAnswer answer = Next("folder: " + strText);
        *pbApplyAll = answer.bApplyAll;
        *pbYes = answer.bYes;
        return answer.nResult;
    }
    int AskSubmission(const std::string& strText, bool* pbApplyAll, bool* pbYes) override
    {
        const CAnswer answer = Next("submission: " + strText);
        *pbApplyAll = answer.bApplyAll;
        *pbYes = answer.bYes;
        return answer.nResult;
    }
    int AskFile(const std::string& strText, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite) override
    {
        const CAnswer answer = Next("file: " + strText);
        *pbApplyAll = answer.bApplyAll;
        *pbReplace = answer.bReplace;
        *pbOverwrite = answer.bOverwrite;
        return answer.nResult;
    }

    std::vector<std::string> m_asked;

private:
    CAnswer Next(const std::string& strAsked)
    {
        m_asked.push_back(strAsked);
        if (m_answers.empty())
            return CAnswer{IDCANCEL};
        const CAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    std::deque<CAnswer> m_answers;
};

// Writes a zip of the entries (name, content) as they are given, names
// unchecked, stored without compression.
inline void MakeZip(const std::filesystem::path& zipPath, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::filesystem::remove(zipPath);
    int nError = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_EXCL, &nError);
    ASSERT_NE(za, nullptr) << nError;
    for (const auto& [name, content] : entries) {
        // libzip keeps the buffer until the archive is closed and frees it
        // then; an empty entry has none (libzip would not free it).
        char* pCopy = nullptr;
        if (!content.empty()) {
            pCopy = static_cast<char*>(std::malloc(content.size()));
            std::memcpy(pCopy, content.data(), content.size());
        }
        zip_source_t* source = zip_source_buffer(za, pCopy, content.size(), pCopy != nullptr ? 1 : 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << name;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// The entries of a zip by name with their content.
inline std::map<std::string, std::string> ReadZip(const std::filesystem::path& zipPath)
{
    std::map<std::string, std::string> entries;
    int nError = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &nError);
    if (za == nullptr)
        return entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (zf != nullptr) {
            zip_fread(zf, content.data(), content.size());
            zip_fclose(zf);
        }
        entries[st.name] = content;
    }
    zip_discard(za);
    return entries;
}

class TransferTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The unzip writes its status log into the current folder: never the source tree.
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        Reset();
    }
    void TearDown() override
    {
        SetCopyFaultHook(nullptr);
        CloseDoc();
        std::filesystem::current_path(m_previousFolder);
    }

    // A fresh application folder without projects and the document on it
    // (a table of cases starts each case so).
    void Reset()
    {
        CloseDoc();
        SetCopyFaultHook(nullptr);
        m_pImport.reset();
        m_hints.clear();
        m_prompter.Clear();
        m_pApp = std::make_unique<CFreshAppFolder>();
        m_config = CAppConfig();
        m_config.m_strAppPath = m_pApp->Path().string();
        SetSwitch("Project_On", false);
        OpenDoc();
    }

    void OpenDoc()
    {
        CloseDoc();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
        QObject::connect(m_pDoc.get(), &CPalodinDoc::ViewUpdate,
                         [this](int nHint, CNode* pNode) { m_hints.emplace_back(nHint, pNode); });
    }
    void CloseDoc()
    {
        if (!m_pDoc)
            return;
        m_pDoc->m_database.SetFaultHook(nullptr);
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }

    CProjectManager& WorkRoot() { return *static_cast<CProjectManager*>(m_pDoc->m_pWorkArea); }
    CSubmissionManager& SubRoot() { return *static_cast<CSubmissionManager*>(m_pDoc->m_pSubmittedArea); }

    std::filesystem::path WorkFolder() const { return m_pApp->DataRoot() / "work"; }
    std::filesystem::path SubmitFolder() const { return m_pApp->DataRoot() / "submit"; }
    std::filesystem::path TempFolder() const { return m_pApp->DataRoot() / "Temp"; }
    std::filesystem::path ImportFolder() const { return TempFolder() / "Import"; }
    std::filesystem::path HoldingFolder() const { return TempFolder() / "Holding"; }

    void Exec(const std::string& sql, const CDbParams& params = {})
    {
        if (m_pDoc && m_pDoc->m_database.IsOpen()) {
            m_pDoc->m_database.Execute(sql, params);
            return;
        }
        CDatabase db;
        db.Open(m_pApp->Database());
        db.Execute(sql, params);
    }
    long long Count(const std::string& sql, const CDbParams& params = {})
    {
        return m_pDoc->m_database.QueryInt(sql, params);
    }
    void SetSwitch(const std::string& name, bool bOn)
    {
        Exec("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {bOn ? "1" : "0", name});
    }

    // Rows and disk objects of the Work Area (reload the document to see them).
    void AddWorkFolder(int id, int parent, const std::string& name, bool fixed, const std::string& diskPath)
    {
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,?)",
             {id, parent, name, fixed ? "FD" : "SF"});
        Exec("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (?)", {id});
        std::filesystem::create_directories(WorkFolder() / diskPath);
    }
    void AddWorkFile(int id, int parent, const std::string& name, const std::string& diskPath,
                     const std::string& content, int nCurrentSub = 0)
    {
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) VALUES (?,?,?,?,?)",
             {id, parent, name, "FL", nCurrentSub});
        Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (?,?)",
             {id, std::filesystem::path(diskPath).filename().string()});
        WriteFile(WorkFolder() / diskPath, content);
    }
    // Rows and disk objects of the Submitted Area.
    void AddSubmission(int id, const std::string& number, const std::string& status = "SUCCESS")
    {
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (?,0,?,'SM',1)",
             {id, number});
        Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
             "VALUES (?,?,1,'2004-03-07 14:05:09',?,'alice')",
             {id, number, status});
        std::filesystem::create_directories(SubmitFolder() / number);
    }
    void AddSubmittedFolder(int id, int parent, const std::string& name, const std::string& diskPath)
    {
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,'FD')",
             {id, parent, name});
        Exec("INSERT INTO ZU_SUBMITFOLDER (NODE_ID) VALUES (?)", {id});
        std::filesystem::create_directories(SubmitFolder() / diskPath);
    }
    void AddSubmittedFile(int id, int parent, const std::string& name, const std::string& diskPath,
                          const std::string& content)
    {
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,'FL')",
             {id, parent, name});
        Exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME) VALUES (?,?)", {id, name});
        WriteFile(SubmitFolder() / diskPath, content);
        std::filesystem::permissions(SubmitFolder() / diskPath, std::filesystem::perms::owner_read);
    }

    // The code rows both installations of a round trip have: two recipients
    // and checklist 7 with its items, allowed for the folder of template node 44.
    void AddCodeRows()
    {
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A'), ('B', 'Agency B', 'A')");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Plans', 0)");
        Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, SYNC_STATUS) VALUES (7, 1, 'A1', 'Drawings', '*.pdf', 1, 1, 0), "
             "(7, 2, 'N1', 'Notes', '*.txt', 0, 0, 0)");
        Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) "
             "VALUES (7, 44, 0, 'A', 0)");
    }

    //   Plans (2)          fixed, checklist 7
    //     Sub (3)
    //       c.pdf (5)      item A1
    //     a.pdf (4)        item A1, recipients A and B, a bill
    //   S123 (10)          correspondence
    //     Forms (11)       checklist 7, its checklist file
    //       f.xfdl (12)    recipient B, a bill
    //     b.pdf (13)
    void BuildTree(bool bSwitchesOn)
    {
        SetSwitch("CHECKLIST_ON", bSwitchesOn);
        SetSwitch("Billing_On", bSwitchesOn);
        AddCodeRows();
        AddWorkFolder(2, 0, "Plans", true, "Plans");
        Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME='Plans', \"FROM\"=1, ORIGINAL_NODEID=44, CHECKABLE=1, "
             "CHECKLIST_ID=7 WHERE NODE_ID=2");
        AddWorkFolder(3, 2, "Sub", false, "Plans/Sub");
        AddWorkFile(4, 2, "a.pdf", "Plans/a.pdf", "a data");
        Exec("UPDATE ZU_WORKFILE SET REMARKS='first & only', ORG_FILENAME='BP1', ORG_FORM_TYPE='XFDL', "
             "ORG_LAST_UPDATE='2004-03-05 13:07:09', ORG_URI=7, UPTODATE=0 WHERE NODE_ID=4");
        AddWorkFile(5, 3, "c.pdf", "Plans/Sub/c.pdf", "c data");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (4, 'A', 0), (4, 'B', 0), (12, 'B', 1)");
        Exec("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (4, 0, 12.5, 'CASH'), "
             "(12, 1, 1.0, 'GIRO')");
        Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('A1', 4), ('A1', 5)");
        AddSubmission(10, "S123");
        Exec("UPDATE ZU_SUBMISSIONREF SET SUB_TYPE=3, LAST_SUB_REF='S050', CORR_REPLY_NO='C-7' WHERE NODE_ID=10");
        AddSubmittedFolder(11, 10, "Forms", "S123/Forms");
        Exec("UPDATE ZU_SUBMITFOLDER SET ORIGINAL_NAME='Forms', \"FROM\"=1, ORIGINAL_NODEID=45, CHECKLIST_ID=7 "
             "WHERE NODE_ID=11");
        WriteFile(SubmitFolder() / "S123/Forms/ZU_Checklist.XML", "<checklist id=\"7\"/>");
        AddSubmittedFile(12, 11, "f.xfdl", "S123/Forms/f.xfdl", "f data");
        Exec("UPDATE ZU_SUBMITFILE SET REMARKS='form', ORG_FILENAME='BP2', ORG_FORM_TYPE='XFDL', ORG_URI=3 "
             "WHERE NODE_ID=12");
        AddSubmittedFile(13, 10, "b.pdf", "S123/b.pdf", "b data");
        OpenDoc();
    }

    // Every row of the tables an import writes, in row order, and every
    // object below the area folders and the holding folder, with the content
    // and mode of each file.
    std::string Rows(const std::string& sql)
    {
        std::string text;
        for (const CDbRow& row : m_pDoc->m_database.Query(sql)) {
            for (std::size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + row[i].AsText();
            text += "\n";
        }
        return text;
    }
    std::string TablesSnapshot()
    {
        std::string text;
        for (const char* table :
             {"ZU_WORKAREA", "ZU_WORKFILE", "ZU_WorkFolder", "ZU_RecipientAssign", "ZU_BILL", "ZU_ChecklistAssign",
              "ZU_FileDepend", "ZU_SUBMITAREA", "ZU_SUBMISSIONREF", "ZU_SUBMITFOLDER", "ZU_SUBMITFILE", "ZU_ProjectRef"})
            text += std::string("== ") + table + "\n" + Rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        return text;
    }
    static std::string DiskSnapshot(const std::filesystem::path& root)
    {
        std::string text;
        std::error_code ec;
        std::map<std::string, std::string> entries;
        if (!std::filesystem::exists(root, ec))
            return text;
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
        for (const auto& [name, content] : entries)
            text += name + ": " + content + "\n";
        return text;
    }
    std::string AreasSnapshot()
    {
        return TablesSnapshot() + "== work\n" + DiskSnapshot(WorkFolder()) + "== submit\n" +
               DiskSnapshot(SubmitFolder()) + "== holding\n" + DiskSnapshot(HoldingFolder());
    }

    // Paths of the nodes below a root, folders marked with a trailing "/".
    template <class TNode>
    static void TreePaths(CNode* pNode, const std::string& prefix, std::set<std::string>& paths)
    {
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            const std::string path = prefix + "/" + pChild->m_strName;
            paths.insert(static_cast<TNode*>(pChild)->IsFile() ? path : path + "/");
            TreePaths<TNode>(pChild, path, paths);
        }
    }
    // Every entry below a folder (hidden ones too), folders marked with "/";
    // a checklist copy belongs to its folder.
    static std::set<std::string> DiskPaths(const std::filesystem::path& root)
    {
        std::set<std::string> paths;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().filename() == "ZU_Checklist.XML")
                continue;
            const std::string path = "/" + std::filesystem::relative(entry.path(), root).string();
            paths.insert(entry.is_directory() ? path + "/" : path);
        }
        return paths;
    }

    // Opens the zip in a new import with the questions given and runs it over
    // every item; the import stays for the test to look at.
    bool Import(const std::filesystem::path& zipPath, CImportQuestions* pQuestions = nullptr)
    {
        m_pImport = std::make_unique<CFolderImport>();
        m_pImport->m_pQuestions = pQuestions;
        if (!m_pImport->Open(zipPath.string()))
            return false;
        return m_pImport->Run();
    }

    std::filesystem::path m_previousFolder;
    CScriptedPrompter m_prompter;
    std::unique_ptr<CFreshAppFolder> m_pApp;
    CTempDir m_dir;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    std::unique_ptr<CFolderImport> m_pImport;
    std::vector<std::pair<int, CNode*>> m_hints;
};
