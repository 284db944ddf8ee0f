#pragma once
// A fresh application folder with a document opened on it, and helpers that
// write small template tables and local form copies, for the template area's
// and the template groups' tests.

#include "AppConfig.h"
#include "Database.h"
#include "FreshAppFolder.h"
#include "TempDir.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "templates/TemplGroup.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"
#include "workarea/ProjectNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config.m_strAppPath = m_app.Path().string();
        OpenDoc();
    }
    void TearDown() override { CloseDoc(); }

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
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }

    CDatabase& Db() { return m_pDoc->m_database; }
    void Exec(const std::string& sql, const CDbParams& params = {}) { Db().Execute(sql, params); }
    long long Count(const std::string& sql, const CDbParams& params = {}) { return Db().QueryInt(sql, params); }
    void SetSwitch(const std::string& name, bool bOn)
    {
        Exec("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {bOn ? "1" : "0", name});
    }

    CTemplateArea& Area() { return *m_pDoc->m_pTemplateArea; }
    CTemplate& Root() { return *Area().m_pTemplateRoot; }
    // The trees as the tables stand now.
    void Reload()
    {
        Area().ClearTrees();
        Area().LoadTrees();
    }
    CTemplateNode* Node(int id, bool bPublish = false)
    {
        CTemplate* pRoot = bPublish ? Area().m_pPublishRoot : Area().m_pTemplateRoot;
        return pRoot != nullptr ? static_cast<CTemplateNode*>(pRoot->FindNode(id)) : nullptr;
    }
    CTemplateForm* Form(int id, bool bPublish = false) { return static_cast<CTemplateForm*>(Node(id, bPublish)); }
    CTemplateFolder* Folder(int id, bool bPublish = false)
    {
        return static_cast<CTemplateFolder*>(Node(id, bPublish));
    }

    std::filesystem::path TemplateFolder() const { return m_app.DataRoot() / "Template"; }

    // A node row of the tree (or of the tree to be published).
    void AddRow(int id, int parent, const std::string& name, const std::string& type, int sort = 99999,
                const std::string& status = "A", bool bPublish = false)
    {
        Exec(std::string("INSERT INTO ") + (bPublish ? "ZU_TemplateArea_Publish" : "ZU_TemplateArea") +
                 " (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) VALUES (?,?,?,?,?,?)",
             {id, parent, name, type, sort, status});
    }
    // A folder row with its FOLDER_NAME.
    void AddFolder(int id, int parent, const std::string& name, const std::string& folderName, int sort = 99999,
                   bool bPublish = false)
    {
        AddRow(id, parent, name, "FD", sort, "A", bPublish);
        Exec("INSERT INTO ZU_TemplateFolder (NODE_ID, FOLDER_NAME) VALUES (?,?)", {id, folderName});
    }
    // A form row with its form name, file name and revision.
    void AddForm(int id, int parent, const std::string& name, const std::string& formName, const std::string& fileName,
                 int uri = 1, int sort = 99999, bool bPublish = false)
    {
        AddRow(id, parent, name, "FL", sort, "A", bPublish);
        Exec("INSERT INTO ZU_Form (FORM_NODEID, FORM_NAME, FILENAME, URI) VALUES (?,?,?,?)",
             {id, formName, fileName, uri});
    }
    // A local copy of a loaded form: its row and its file.
    void AddLocalCopy(int id, int uri, const std::string& content = "form", bool bPublish = false)
    {
        CTemplateForm* pForm = Form(id, bPublish);
        ASSERT_NE(pForm, nullptr);
        Exec("INSERT INTO ZU_LOCAL_FORM (FORM_NODEID, FILENAME, URI) VALUES (?,?,?)", {id, pForm->GetFileName(), uri});
        std::string path;
        ASSERT_TRUE(pForm->GetDiskPath(path));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, content);
    }

    // The tree as text: each child "name" with its kind, children in brackets.
    static std::string Dump(const CNode* pNode)
    {
        std::string text;
        for (const CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
            if (!text.empty())
                text += ' ';
            text += p->m_strName;
            if (p->m_pFirstChild != nullptr)
                text += "[" + Dump(p) + "]";
        }
        return text;
    }

    CScriptedPrompter m_prompter;
    CFreshAppFolder m_app;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    std::vector<std::pair<int, CNode*>> m_hints;
};

// The form download as the server exchange would do it, scripted: it records
// the forms asked for and, unless told to fail, writes the file into place.
class CScriptedDownloads {
public:
    explicit CScriptedDownloads(CPalodinDoc& doc) : m_doc(doc)
    {
        doc.SetTemplateFormDownloader([this](CTemplateForm* pForm) {
            m_asked.push_back(pForm->m_nNodeId);
            if (m_nFailAt == static_cast<int>(m_asked.size()))
                return false;
            auto* pFolder = static_cast<CTemplateFolder*>(pForm->m_pParent);
            std::string path;
            if (!pFolder->EnsureFolderExists() || !pForm->GetDiskPath(path))
                return false;
            WriteFile(path, m_strContent);
            return true;
        });
    }
    ~CScriptedDownloads() { m_doc.SetTemplateFormDownloader({}); }

    CPalodinDoc& m_doc;
    std::vector<int> m_asked;
    int m_nFailAt = 0;  // the n-th request fails (from 1); 0 none
    std::string m_strContent = "downloaded";
};
