// Template forms: their columns, their local copies, the download through its
// states, and the refresh and removal of the local copies of a tree.
#include "TemplateTestSupport.h"

#include "DateTime.h"
#include "IniFile.h"
#include "Utility.h"
#include "workarea/ProjectDoc.h"

#include <QUrl>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class TemplateFormTest : public TemplateTest {
protected:
    void SetUp() override
    {
        TemplateTest::SetUp();
        AddFolder(1, 0, "Forms", "forms");
        AddForm(2, 1, "Plan", "PLAN", "plan.xfdl", 5);
        AddForm(3, 1, "Site", "SITE", "site.xfdl", 2);
        AddForm(4, 0, "Top", "TOP", "top.xfdl", 1);
        Reload();
    }

    // SELECTED of the form row, and the local row as "uri date" ("none" without one).
    bool Marked(int id) { return Count("SELECT SELECTED FROM ZU_Form WHERE FORM_NODEID=?", {id}) != 0; }
    std::string LocalRow(int id)
    {
        const auto rows = Db().Query("SELECT URI, LAST_UPDATE, FILENAME FROM ZU_LOCAL_FORM WHERE FORM_NODEID=?", {id});
        if (rows.empty())
            return "none";
        std::string text;
        for (const CDbRow& row : rows)
            text += (text.empty() ? "" : "; ") + std::to_string(row[0].AsInteger()) + " " + row[1].AsText() + " " +
                    row[2].AsText();
        return text;
    }
    fs::path FormFile(const std::string& name) { return TemplateFolder() / "forms" / name; }
};

TEST_F(TemplateFormTest, ColumnsOfTheFormAndItsLocalCopy)
{
    Exec("UPDATE ZU_Form SET DESCRIPTION='Building plan', FORM_TYPE='BP', STATUS='A', "
         "LAST_UPDATE='2024-03-04 05:06:07' WHERE FORM_NODEID=2");
    CTemplateForm* pForm = Form(2);
    EXPECT_EQ(pForm->GetDescription(), "Building plan");
    EXPECT_EQ(pForm->GetFormName(), "PLAN");
    EXPECT_EQ(pForm->GetFileName(), "plan.xfdl");
    EXPECT_EQ(pForm->GetFormType(), "BP");
    EXPECT_EQ(pForm->GetUri(false), 5);
    EXPECT_EQ(pForm->GetLastUpdate(false), CDateTime(2024, 3, 4, 5, 6, 7));
    CFieldValue status;
    EXPECT_TRUE(pForm->GetFieldValue("status", status));
    EXPECT_EQ(status.GetText(), "A");
    CFieldValue untouched = CFieldValue::Long(42);
    EXPECT_TRUE(pForm->GetFieldValue("LOCATION", untouched));
    EXPECT_EQ(untouched, CFieldValue::Long(42));

    pForm->SetSelected(true);
    EXPECT_TRUE(pForm->IsSelected());
    pForm->SetUri(6, false);
    EXPECT_EQ(pForm->GetUri(false), 6);

    // No local copy yet: its values read as nothing and nothing is written.
    EXPECT_FALSE(pForm->HasLocalCopy());
    EXPECT_EQ(pForm->GetUri(true), 0);
    EXPECT_TRUE(pForm->GetLastUpdate(true).IsNull());
    pForm->SetUri(3, true);
    EXPECT_EQ(LocalRow(2), "none");
    EXPECT_TRUE(pForm->DeleteLocalRecord());

    EXPECT_TRUE(pForm->SaveLocalRecord());
    EXPECT_TRUE(pForm->SaveLocalRecord());
    EXPECT_EQ(LocalRow(2), "0  plan.xfdl");
    pForm->SetUri(3, true);
    pForm->SetLastUpdate(CDateTime(2024, 1, 2), true);
    EXPECT_EQ(pForm->GetUri(true), 3);
    EXPECT_EQ(pForm->GetLastUpdate(true), CDateTime(2024, 1, 2));
    EXPECT_TRUE(pForm->HasLocalCopy());
    EXPECT_TRUE(pForm->DeleteLocalRecord());
    EXPECT_FALSE(pForm->HasLocalCopy());

    // A form without a row.
    Exec("DELETE FROM ZU_Form WHERE FORM_NODEID=4");
    EXPECT_EQ(Form(4)->GetFileName(), "");
    EXPECT_FALSE(Form(4)->SetFieldValue("URI", CFieldValue::Long(1)));
    EXPECT_TRUE(m_prompter.Messages().empty());

    Exec("DROP TABLE ZU_LOCAL_FORM");
    Exec("DROP TABLE ZU_Form");
    EXPECT_FALSE(pForm->HasLocalCopy());
    EXPECT_FALSE(pForm->DeleteLocalRecord());  // silent
    EXPECT_EQ(pForm->GetFormName(), "");
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_Local_Form",
                                                            "E8075 - Error accessing table: ZU_Form"}));
}

TEST_F(TemplateFormTest, LocalCopyIsUpToDateByUnsignedRevision)
{
    const struct {
        long long local;  // -1: no local copy
        long long server;
        bool upToDate;
    } cases[] = {
        {5, 5, true},           {4, 5, false},          {6, 5, true},
        {-1, 0, true},          {-1, 5, false},         {1, 0x80000000LL, false},
        {0x80000000LL, 1, true}, {0xFFFFFFFFLL, 0x80000000LL, true},
    };
    CTemplateForm* pForm = Form(2);
    for (const auto& c : cases) {
        Exec("DELETE FROM ZU_LOCAL_FORM");
        // Stored as the 32-bit values the service's revisions are.
        Exec("UPDATE ZU_Form SET URI=? WHERE FORM_NODEID=2", {static_cast<int>(static_cast<std::int32_t>(c.server))});
        if (c.local >= 0)
            Exec("INSERT INTO ZU_LOCAL_FORM (FORM_NODEID, URI) VALUES (2, ?)",
                 {static_cast<int>(static_cast<std::int32_t>(c.local))});
        EXPECT_EQ(pForm->IsLocalUpToDate(), c.upToDate) << c.local << " " << c.server;
    }
}

TEST_F(TemplateFormTest, DownloadLeadsThroughTheStates)
{
    CScriptedDownloads downloads(*m_pDoc);
    CTemplateForm* pForm = Form(2);
    const fs::path file = FormFile("plan.xfdl");

    // On the server only: the download makes the local copy.
    ASSERT_TRUE(pForm->Download(CDateTime(2024, 5, 1, 10, 0, 0)));
    EXPECT_EQ(downloads.m_asked, std::vector<int>{2});
    EXPECT_FALSE(Marked(2));
    EXPECT_EQ(LocalRow(2), "5 2024-05-01 10:00:00 plan.xfdl");
    EXPECT_EQ(ReadFile(file), "downloaded");
    EXPECT_TRUE(pForm->IsLocalUpToDate());

    // Marked for download, then downloaded.
    CTemplateForm* pSite = Form(3);
    pSite->SetSelected(true);
    ASSERT_TRUE(pSite->Download(CDateTime(2024, 5, 2)));
    EXPECT_FALSE(Marked(3));
    EXPECT_EQ(LocalRow(3), "2 2024-05-02 00:00:00 site.xfdl");

    // Outdated after a synchronisation raised the revision, then refreshed:
    // one row with the new date and revision.
    Exec("UPDATE ZU_Form SET URI=7 WHERE FORM_NODEID=2");
    EXPECT_FALSE(pForm->IsLocalUpToDate());
    downloads.m_strContent = "revision 7";
    ASSERT_TRUE(pForm->Download(CDateTime(2024, 6, 1)));
    EXPECT_EQ(LocalRow(2), "7 2024-06-01 00:00:00 plan.xfdl");
    EXPECT_EQ(ReadFile(file), "revision 7");
    EXPECT_TRUE(pForm->IsLocalUpToDate());

    // A failed download changes no row.
    Exec("UPDATE ZU_Form SET URI=8, SELECTED=1 WHERE FORM_NODEID=2");
    downloads.m_nFailAt = static_cast<int>(downloads.m_asked.size()) + 1;
    EXPECT_FALSE(pForm->Download(CDateTime(2024, 7, 1)));
    EXPECT_TRUE(Marked(2));
    EXPECT_EQ(LocalRow(2), "7 2024-06-01 00:00:00 plan.xfdl");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8351 - Unable to download file Plan."});

    // The rows change together or not at all: a table that fails after the
    // file is in place leaves the mark as it was.
    m_prompter.Clear();
    downloads.m_nFailAt = 0;
    Exec("CREATE TRIGGER refuse_local BEFORE UPDATE ON ZU_LOCAL_FORM BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(pForm->Download(CDateTime(2024, 7, 1)));
    EXPECT_TRUE(Marked(2));
    EXPECT_EQ(LocalRow(2), "7 2024-06-01 00:00:00 plan.xfdl");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_Local_Form"});

    // Without a downloader nothing is fetched.
    m_pDoc->SetTemplateFormDownloader({});
    m_prompter.Clear();
    EXPECT_FALSE(Form(4)->Download(CDateTime(2024, 7, 1)));
    EXPECT_EQ(LocalRow(4), "none");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8351 - Unable to download file Top."});
}

TEST_F(TemplateFormTest, UpdateLocalFormsStopsAtTheFirstFailure)
{
    // No local copies: nothing to do.
    CScriptedDownloads downloads(*m_pDoc);
    EXPECT_TRUE(Root().UpdateLocalForms(CDateTime(2024, 1, 1)));
    EXPECT_TRUE(downloads.m_asked.empty());

    AddLocalCopy(2, 4);  // outdated (the form has 5)
    AddLocalCopy(3, 2);  // current
    AddLocalCopy(4, 0);  // outdated (the form has 1)
    m_hints.clear();
    EXPECT_TRUE(Area().UpdateLocalForms(CDateTime(2024, 2, 1)));
    EXPECT_EQ(downloads.m_asked, (std::vector<int>{2, 4}));
    EXPECT_EQ(LocalRow(2), "5 2024-02-01 00:00:00 plan.xfdl");
    EXPECT_EQ(LocalRow(4), "1 2024-02-01 00:00:00 top.xfdl");
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, CNode*>>{{HINT_TEMPLATE_FORM_CHANGED, Form(2)},
                                                            {HINT_TEMPLATE_FORM_CHANGED, Form(4)}}));

    // Both outdated again; the first download fails: E8351, then E8201, and
    // the second is not tried.
    Exec("UPDATE ZU_Form SET URI=URI+1");
    downloads.m_asked.clear();
    downloads.m_nFailAt = 1;
    m_hints.clear();
    EXPECT_FALSE(Area().UpdateLocalForms(CDateTime(2024, 3, 1)));
    EXPECT_EQ(downloads.m_asked, std::vector<int>{2});
    EXPECT_EQ(LocalRow(4), "1 2024-02-01 00:00:00 top.xfdl");
    EXPECT_TRUE(m_hints.empty());
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8351 - Unable to download file Plan.",
                                                            "E8201 - Unable to download and synchronize local forms."}));
}

TEST_F(TemplateFormTest, UpdateLocalFormsFetchesACurrentCopyWhoseFileIsGone)
{
    CScriptedDownloads downloads(*m_pDoc);
    AddLocalCopy(2, 5);
    AddLocalCopy(3, 2);
    fs::remove(FormFile("site.xfdl"));
    EXPECT_TRUE(Area().UpdateLocalForms(CDateTime(2024, 2, 1)));
    EXPECT_EQ(downloads.m_asked, std::vector<int>{3});
    EXPECT_EQ(ReadFile(FormFile("site.xfdl")), "downloaded");
    EXPECT_EQ(LocalRow(3), "2 2024-02-01 00:00:00 site.xfdl");
}

TEST_F(TemplateFormTest, RemovingLocalCopiesTakesTheRowBeforeTheFile)
{
    AddLocalCopy(2, 5);
    AddLocalCopy(3, 2);
    AddLocalCopy(4, 1);
    Form(2)->SetSelected(true);
    fs::permissions(FormFile("plan.xfdl"), fs::perms::owner_read);
    // Something that cannot be removed in the place of site.xfdl.
    fs::remove(FormFile("site.xfdl"));
    WriteFile(FormFile("site.xfdl") / "inside", "x");

    m_hints.clear();
    EXPECT_FALSE(Area().RemoveLocalForms());
    // plan.xfdl went (read-only as it was) with its row and mark; site.xfdl lost
    // its row but stays; top.xfdl was not reached.
    EXPECT_FALSE(fs::exists(FormFile("plan.xfdl")));
    EXPECT_EQ(LocalRow(2), "none");
    EXPECT_FALSE(Marked(2));
    EXPECT_TRUE(fs::exists(FormFile("site.xfdl") / "inside"));
    EXPECT_EQ(LocalRow(3), "none");
    EXPECT_EQ(LocalRow(4), "1  top.xfdl");
    EXPECT_TRUE(fs::exists(TemplateFolder() / "top.xfdl"));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8506 - Unable to remove file 'Site'."});
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, CNode*>>{{HINT_TEMPLATE_FORM_CHANGED, Form(2)},
                                                            {HINT_TEMPLATE_FORM_CHANGED, Form(3)}}));

    // Once the obstacle is gone, the rest goes; a missing file counts as deleted.
    fs::remove_all(FormFile("site.xfdl"));
    m_prompter.Clear();
    EXPECT_TRUE(Area().RemoveLocalForms());
    EXPECT_EQ(LocalRow(4), "none");
    EXPECT_FALSE(fs::exists(TemplateFolder() / "top.xfdl"));
    EXPECT_TRUE(Form(3)->DeleteDiskFile());
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(TemplateFormTest, RecipientsAndOpening)
{
    Exec("INSERT INTO ZU_Form_RecipientAssign (NODE_ID, RCPT_ID, STATUS) VALUES (2, 'R1', 'A'), (2, 'R2', 'D'), "
         "(2, 'R3', 'A'), (3, 'R9', 'D')");
    const struct {
        int id;
        std::vector<std::string> ids;
    } cases[] = {{2, {"R1", "R3"}}, {3, {}}, {4, {}}};
    for (const auto& c : cases) {
        CRecipientList list;
        list.push_back(new CRecipient("KEPT"));
        Form(c.id)->GetRecipients(list);
        std::vector<std::string> ids;
        for (const CRecipient* p : list)
            ids.push_back(p->m_strRecipientId);
        FreeRecipientList(list);
        std::vector<std::string> expected{"KEPT"};
        expected.insert(expected.end(), c.ids.begin(), c.ids.end());
        EXPECT_EQ(ids, expected) << c.id;
    }

    // The local file opens with the viewer of its extension, with no profile;
    // a form without its file opens nothing.
    std::vector<std::string> started;
    SetViewerStarter([&](const std::string& program, const std::vector<std::string>& args) {
        std::string line = program;
        for (const std::string& arg : args)
            line += " | " + arg;
        started.push_back(line);
        return true;
    });
    Exec("INSERT INTO ZU_VIEWER (EXTENSION, VIEWER, STATUS) VALUES ('xfdl', '/opt/viewer', 'A')");
    ASSERT_TRUE(CIniFile(m_app.IniFile()).WriteString("Application", INI_TRUSTED_VIEWERS, "/opt/viewer"));
    AddLocalCopy(2, 5);
    Form(2)->Open(false);
    Form(3)->Open(false);
    SetViewerStarter({});
    EXPECT_EQ(started, std::vector<std::string>{"/opt/viewer | " + FormFile("plan.xfdl").string()});

    Exec("DROP TABLE ZU_Form_RecipientAssign");
    CRecipientList list;
    Form(2)->GetRecipients(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Unable to access ZU_Form_RecipientAssign table!"});
}

}  // namespace
