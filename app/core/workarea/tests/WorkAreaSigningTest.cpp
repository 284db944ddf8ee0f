// Signing work files and taking their originals out again: with the signer
// installed in BIN, and with a scripted signer that answers as a test needs;
// the rules on the signer's answers, names from outside, files of the same
// name, and failures part way that must leave disk, tables and tree as they were.

#include "WorkAreaTestSupport.h"

#include "DigitalSigner.h"
#include "workarea/NodeInterfaces.h"
#include "ScriptedDialogRunner.h"
#include "StringUtil.h"
#include "TestPki.h"
#include "Zefsig32.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// Enough of a signed archive's first bytes for the check the Work Area makes.
const std::string kArchiveHead("\x30\x80\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 13);

// Takes the list by value, so the caller's order stays as it is. The tests sort both sides when
// they compare the live tree with a reloaded one, where the order of the children is not the
// point.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Everything below a folder, hidden entries too: each path with its file's
// content, its link's target or the mark of a folder.
std::map<std::string, std::string> DiskSnapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    // The iterator does not walk into linked folders by default, so a link appears as one entry
    // and nothing behind it is read.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(folder).string();
        // Must be asked before is_directory, which follows links: a link to a folder would
        // otherwise be noted as a folder, and a link that names nothing would fall through to
        // ReadFile.
        if (e.is_symlink())
            entries[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            entries[name] = "folder";
        else
            entries[name] = ReadFile(e.path());
    }
    return entries;
}

// Creates the process's QApplication on first use and leaves it standing. Later calls find it
// through instance() and return, since Qt allows one application object at a time.
void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    // Static because QApplication keeps a reference to argc and the argv pointer for as long as it
    // lives, which is beyond the end of this function.
    static int argc = 1;
    static char name[] = "test_core";
    static char* argv[] = {name, nullptr};
    // Not deleted on purpose: tests that run later in the same process go on using it.
    new QApplication(argc, argv);
}

// A signer whose answers the test decides.
struct CScript {
    // A default CScript is a signer that succeeds, so assigning a new CScript between cases clears
    // every earlier setting. Extraction still needs strExtractText and extracted to be filled in,
    // as the original's name comes from that text.
    bool bSignResult = true;
    std::string strSignText = "signed";
    // What the signing writes at each signed name; empty: a signed archive's head.
    std::string strSignedContent;
    bool bExtractResult = true;
    std::string strExtractText;
    // Files the extraction writes into the folder (name, content).
    std::vector<std::pair<std::string, std::string>> extracted;
    // One entry per SignFiles call, holding the paths to be signed. Empty means that the Work Area
    // refused before it reached the signer.
    std::vector<std::vector<std::string>> signCalls;
    int nExtractCalls = 0;
};

// Keeps a reference to the test's script instead of a copy. What a case sets in the script
// therefore takes effect without installing the signer again, and the calls recorded here can be
// read by the test.
class CScriptedSigner final : public CDigitalSigner {
public:
    explicit CScriptedSigner(CScript& script) : m_script(script) {}
    bool SignFiles(const std::vector<std::string>& files, const std::vector<std::string>& signedFiles, int,
                   std::string& strResult) override
    {
        m_script.signCalls.push_back(files);
        // A failing signing writes no files but still hands back its text. The cases with V7Err or
        // V3Err in the text leave bSignResult true, so there the signed file is on disk and the
        // text alone has to make the signing fail.
        if (m_script.bSignResult)
            for (const std::string& path : signedFiles)
                WriteFile(path, m_script.strSignedContent.empty() ? kArchiveHead : m_script.strSignedContent);
        strResult = m_script.strSignText;
        return m_script.bSignResult;
    }
    bool ExtractFile(const std::string&, const std::string& strFolder, int, std::string& strResult) override
    {
        ++m_script.nExtractCalls;
        // Writes the scripted files whatever name strExtractText gives, so a case can let the two
        // disagree: the text names other.dwg while plan.dwg is written.
        for (const auto& [name, content] : m_script.extracted)
            WriteFile(fs::path(strFolder) / name, content);
        strResult = m_script.strExtractText;
        return m_script.bExtractResult;
    }
    // Has no script of its own: every verification is refused with an error text.
    bool VerifyFile(const std::string&, std::string& strResult) override
    {
        strResult = "V7Err";
        return false;
    }

private:
    CScript& m_script;
};

// Shared ground of the tests. The order in each case is to close the document, set tables, disk
// and script, and then open it, so that the document loads the prepared state. The prompter's
// texts, the script's calls, the rows, the disk and the tree are compared afterwards.
class WorkAreaSigningTest : public WorkAreaTest {
protected:
    void SetUp() override
    {
        WorkAreaTest::SetUp();
        AddSmallTree();
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Agency One','A')");
        SetSwitch("Recipient_On", true);
    }
    void TearDown() override
    {
        // The factory and the move hook are set through free functions and outlive the fixture.
        // The scripted factory captures this, so leaving it installed would hand the next test a
        // pointer to a destroyed object.
        SetDigitalSignerFactory({});
        SetExtractMoveHook({});
        WorkAreaTest::TearDown();
    }
    void UseScriptedSigner()
    {
        // Each call of the factory makes a new signer, and all of them work on the one m_script.
        SetDigitalSignerFactory([this](const std::string&) { return std::make_unique<CScriptedSigner>(m_script); });
    }
    // The signer of BIN, with a profile of a test authority and its settings.
    void InstallRealSigner()
    {
        // The signer asks for its login in a Qt dialog, and widgets cannot be made before there is
        // a QApplication.
        EnsureApplication();
        const fs::path stage = std::getenv("VARNEL_STAGE_BIN");
        for (const auto& entry : fs::directory_iterator(stage)) {
            const fs::path link = m_app.Bin() / entry.path().filename();
            // symlink_status looks at the link itself, so a link whose target is gone counts as
            // present too. create_symlink fails on a taken name; entries already in BIN are kept.
            if (!fs::exists(fs::symlink_status(link)))
                fs::create_symlink(entry.path(), link);
        }
        m_pki = std::make_unique<CTestPki>(m_tmp / "pki");
        m_password = RandomPassword();
        const CTestIdentity signer = m_pki->MakeSigner();
        m_profile = m_pki->WriteProfile(signer, "signer.p12", m_password).string();
        // The loop above may have made this name a link to the file in the stage folder. Removing
        // it first makes the next line write a new file in BIN; writing through the link would
        // change the stage's own settings.
        fs::remove(m_app.Bin() / "Netrust.ini");
        WriteToolkitIni(m_app.Bin() / "Netrust.ini", m_pki->Anchors().string());
    }
    // Queues the answer to one login dialog and must be called before the operation that opens it.
    // Every signing or extraction with the installed signer needs its own call, as each brings up
    // one dialog.
    void QueueLogin()
    {
        // The lambda runs later, when the dialog is up. It finds the fields by object name, and
        // the click ends the dialog, so the result it returns is the one the click set.
        m_runner.Then([this](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("1203")->setText(QString::fromStdString(m_profile));
            dialog.findChild<QLineEdit*>("1205")->setText(QString::fromStdString(m_password));
            dialog.findChild<QPushButton*>("1")->click();
            return dialog.result();
        });
    }
    // Connects to the document that is open at the time, so it has to follow OpenDoc.
    void ListenToViews()
    {
        // Keeps the node's id and not its pointer, since the node may be gone when the test
        // compares. An update without a node is noted as -1.
        QObject::connect(m_pDoc.get(), &CPalodinDoc::ViewUpdate,
                         [this](int nHint, CNode* pNode) { m_hints.emplace_back(nHint, pNode != nullptr ? pNode->m_nNodeId : -1); });
    }
    // The rows of the Work Area's node, file and folder tables, one text per row.
    std::vector<std::string> WorkRows()
    {
        // ORDER BY makes two calls comparable as whole lists. Each text starts with its query, so
        // node 5 in the file table cannot be taken for node 5 in the node table.
        std::vector<std::string> rows;
        for (const char* sql : {"SELECT NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED FROM ZU_WORKAREA ORDER BY NODE_ID",
                                "SELECT NODE_ID, FILENAME FROM ZU_WORKFILE ORDER BY NODE_ID",
                                "SELECT NODE_ID FROM ZU_WorkFolder ORDER BY NODE_ID",
                                "SELECT NODE_ID, RCPT_ID FROM ZU_RecipientAssign ORDER BY NODE_ID"})
            for (const CDbRow& row : m_pDoc->m_database.Query(sql)) {
                std::string text = sql;
                for (std::size_t i = 0; i < row.size(); ++i)
                    text += "|" + row[i].AsText();
                rows.push_back(text);
            }
        return rows;
    }
    std::string RowName(int id) { return Text("SELECT NAME FROM ZU_WORKAREA WHERE NODE_ID=?", id); }
    std::string FileRow(int id) { return Text("SELECT FILENAME FROM ZU_WORKFILE WHERE NODE_ID=?", id); }
    std::string Text(const std::string& sql, int id)
    {
        for (const CDbRow& row : m_pDoc->m_database.Query(sql, {id}))
            return row[0].AsText();
        return "<none>";
    }
    // The document's Temp folder holds nothing of an extraction afterwards.
    bool TempIsClean() const
    {
        // rfind with position 0 can match at the start alone, so a name like "extract1" counts as
        // left over while "my extract" does not.
        for (const auto& e : fs::directory_iterator(TempFolder()))
            if (e.path().filename().string().rfind("extract", 0) == 0)
                return false;
        return true;
    }
    fs::path Stage() const { return WorkFolder() / "P1" / "Stage B"; }
    // Stage B as an extraction starts, the document closed: plan.dwg.ent is
    // the signed file (node 5), site.pdf the work file "Site plan" (node 6),
    // each with a recipient, and nothing else on disk but the folder Sub.
    void ResetExtraction(const std::string& text, const std::vector<std::pair<std::string, std::string>>& written)
    {
        // The document is closed before its rows and files change underneath it. The caller opens
        // it again once its own preparations are done.
        CloseDoc();
        m_prompter.Clear();
        m_script = CScript();
        m_script.strExtractText = text;
        m_script.extracted = written;
        // Ids up to 8 are kept, among them 3, 5 and 6 that the cases use. Higher ids are what a
        // case has added.
        Exec("DELETE FROM ZU_WORKAREA WHERE NODE_ID > 8");
        Exec("DELETE FROM ZU_WORKFILE WHERE NODE_ID > 8");
        Exec("DELETE FROM ZU_RecipientAssign");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (5, 'R1', 0), (6, 'R1', 0)");
        // An earlier case may have replaced the work file and so removed node 6, or may have left
        // it. Deleting first lets the insert below succeed either way without a duplicate.
        Exec("DELETE FROM ZU_WORKAREA WHERE NODE_ID=6");
        Exec("DELETE FROM ZU_WORKFILE WHERE NODE_ID=6");
        AddRow(6, 3, "Site plan", "FL");
        Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (6, 'site.pdf')");
        // A successful extraction in place leaves node 5 named site.pdf, so both its node name and
        // its disk name are set back.
        Exec("UPDATE ZU_WORKAREA SET NAME='plan.dwg.ent' WHERE NODE_ID=5");
        Exec("UPDATE ZU_WORKFILE SET FILENAME='plan.dwg.ent' WHERE NODE_ID=5");
        // remove_all also takes the folders that some cases put where a file should be. For a link
        // it removes the link and leaves the target alone.
        for (const auto& e : fs::directory_iterator(Stage()))
            if (e.path().filename() != "Sub")
                fs::remove_all(e.path());
        // The content has to be an archive's head, for the Work Area looks at a signed file's
        // first bytes and not just at its name.
        WriteFile(Stage() / "plan.dwg.ent", kArchiveHead);
        WriteFile(Stage() / "site.pdf", "data of Site plan");
    }

    CTempDir m_tmp;
    CScriptedDialogRunner m_runner;
    CScript m_script;
    std::unique_ptr<CTestPki> m_pki;
    std::string m_password;
    std::string m_profile;
    std::vector<std::pair<int, int>> m_hints;
};

// Runs the whole way with the real signer: sign two files in one go, extract one beside its signed
// file, then extract the other in place of it.
TEST_F(WorkAreaSigningTest, TheInstalledSignerSignsAndGivesTheOriginalsBack)
{
    InstallRealSigner();
    OpenDoc();
    ListenToViews();
    Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (6, 'R1', 0)");
    // A template attribute to follow: the node made for the extracted original must carry it over
    // from the signed file's node.
    File(5)->SetOrgFileName("PLAN-FORM");
    QueueLogin();
    // The first flag chooses signing (true) or extraction (false). The second is true further
    // down, where the extracted original takes the signed file's place.
    ASSERT_TRUE(Root().SignOrExtractFiles(CWorkFileList{File(5), File(6)}, true, false))
        << ::testing::PrintToString(m_prompter.Texts());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"I10023 - The files have been signed."});
    EXPECT_EQ(File(5)->m_strName, "plan.dwg.ent");
    EXPECT_EQ(File(6)->m_strName, "site.pdf.ent");  // the disk name, not the node name, gives the new name
    EXPECT_EQ(RowName(6), "site.pdf.ent");
    EXPECT_EQ(FileRow(6), "site.pdf.ent");
    EXPECT_FALSE(fs::exists(Stage() / "plan.dwg"));
    EXPECT_FALSE(fs::exists(Stage() / "site.pdf"));
    std::string output;
    // Lets openssl judge the signed file independently of the signer: exit code 0 means that the
    // signature holds and its certificate chains to the test authority. The content goes to m_tmp,
    // so Stage B gets no extra file.
    EXPECT_EQ(RunCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                          (Stage() / "plan.dwg.ent").string(), "-CAfile", m_pki->Anchors().string(), "-out",
                          (m_tmp / "content.zip").string()},
                         &output),
              0)
        << output;
    // One update for each signed file, in the order of the list.
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, int>>{{1126, 5}, {1126, 6}}));

    // Beside the signed file: a new node with the template attributes and no recipients.
    m_prompter.Clear();
    // Cleared so that the comparison below sees the updates of the extraction alone.
    m_hints.clear();
    QueueLogin();
    ASSERT_TRUE(Root().ExtractOriginalFile(File(5), false));
    CProjectDoc* pPlan = Folder(3)->FindFile("plan.dwg");
    ASSERT_NE(pPlan, nullptr);
    // The signed file stays, so the original cannot share its node and must get an id of its own.
    EXPECT_NE(pPlan->m_nNodeId, 5);
    EXPECT_EQ(ReadFile(Stage() / "plan.dwg"), "data of plan.dwg");
    EXPECT_EQ(pPlan->GetOrgFileName(), "PLAN-FORM");
    EXPECT_TRUE(fs::exists(Stage() / "plan.dwg.ent"));
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, int>>{{1127, pPlan->m_nNodeId}}));

    // In its place: the node keeps its id and so its recipients.
    QueueLogin();
    ASSERT_TRUE(Root().SignOrExtractFiles(CWorkFileList{File(6)}, false, true));
    EXPECT_EQ(File(6)->m_strName, "site.pdf");
    EXPECT_EQ(FileRow(6), "site.pdf");
    EXPECT_EQ(ReadFile(Stage() / "site.pdf"), "data of Site plan");
    EXPECT_FALSE(fs::exists(Stage() / "site.pdf.ent"));
    EXPECT_TRUE(File(6)->HasRecipients());
    // The texts were cleared after the signing, so this covers both extractions: success is silent
    // there.
    EXPECT_TRUE(m_prompter.Texts().empty());
    // One login for signing both files together and one for each of the two extractions.
    EXPECT_EQ(m_runner.Dialogs().size(), 3u);
    EXPECT_TRUE(TempIsClean());
}

TEST_F(WorkAreaSigningTest, WithoutTheSignerLibraryNothingChanges)
{
    // Takes away the library after the fixture has set up BIN. No scripted factory is installed in
    // this test, so the Work Area has to look for the real signer and miss it.
    fs::remove(m_app.Bin() / kNetrustSignerLibrary);
    OpenDoc();
    Exec("UPDATE ZU_WORKAREA SET NAME='plan.dwg.ent' WHERE NODE_ID=5");
    EXPECT_FALSE(Root().SignFiles(CWorkFileList{File(6)}));
    EXPECT_FALSE(Root().ExtractOriginalFile(File(5), true));
    // Signing and extraction each report the missing signer once, and the checks below show that
    // the disk and the node's name stay.
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"Please install the Netrust Digital Signer to proceed.",
                                                            "Please install the Netrust Digital Signer to proceed."}));
    EXPECT_TRUE(fs::exists(Stage() / "plan.dwg"));
    EXPECT_EQ(File(6)->m_strName, "Site plan");
}

TEST_F(WorkAreaSigningTest, SigningRulesWithAScriptedSigner)
{
    // One row of the table: prepare runs while the document is closed, then node 5 is signed, and
    // the result, the complete list of messages and check are compared.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool result;
        std::vector<std::string> messages;
        std::function<void()> check;
    } cases[] = {
        {"the signer fails", [&] { m_script.bSignResult = false; }, false, {},
         [&] {
             EXPECT_EQ(File(5)->m_strName, "plan.dwg");
             EXPECT_EQ(RowName(5), "plan.dwg");
         }},
        {"a text with V7Err", [&] { m_script.strSignText = "V7Err: no"; }, false, {},
         [&] { EXPECT_EQ(File(5)->m_strName, "plan.dwg"); }},
        {"a text with V3Err", [&] { m_script.strSignText = "xxV3Err"; }, false, {},
         [&] { EXPECT_TRUE(fs::exists(Stage() / "plan.dwg")); }},
        {"a signed name that is no signed archive keeps the file as it was",
         [&] { m_script.strSignedContent = "not signed"; }, false, {},
         [&] {
             // The signer reported success and wrote the signed name, yet the content does not
             // start like an archive. Node, row and original must all stay.
             EXPECT_EQ(File(5)->m_strName, "plan.dwg");
             EXPECT_EQ(FileRow(5), "plan.dwg");
             EXPECT_TRUE(fs::exists(Stage() / "plan.dwg"));
         }},
        {"an older signed file is replaced after OK, its rows go",
         [&] {
             // Gives plan.dwg.ent both a node and a disk file, so it is a work file that may be
             // replaced once the user agrees.
             AddFile(70, 3, "plan.dwg.ent", "P1/Stage B/plan.dwg.ent");
             Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (70, 'R1', 0)");
             m_prompter.Answer(IDOK);
         },
         true, {"Signed file already exists, do you want to overwrite?"},
         [&] {
             EXPECT_EQ(Root().FindNode(70), nullptr);
             EXPECT_EQ(RowName(70), "<none>");
             // Recipients hang on the node id, so replacing the older file must clear them too, or
             // rows for the missing node 70 would stay behind.
             EXPECT_EQ(Count("SELECT count(*) FROM ZU_RecipientAssign WHERE NODE_ID=70"), 0);
             EXPECT_EQ(File(5)->m_strName, "plan.dwg.ent");
             EXPECT_EQ(ReadFile(Stage() / "plan.dwg.ent"), kArchiveHead);
         }},
        {"an older signed file named in another case leaves the disk too",
         [&] {
             // Where the disk tells case apart, writing plan.dwg.ent does not overwrite
             // PLAN.DWG.ENT. The older file has to be removed by its own name, or both would
             // remain.
             AddFile(70, 3, "PLAN.DWG.ENT", "P1/Stage B/PLAN.DWG.ENT");
             m_prompter.Answer(IDOK);
         },
         true, {"Signed file already exists, do you want to overwrite?"},
         [&] {
             EXPECT_EQ(Root().FindNode(70), nullptr);
             EXPECT_FALSE(fs::exists(Stage() / "PLAN.DWG.ENT"));
             EXPECT_TRUE(fs::exists(Stage() / "plan.dwg.ent"));
             // Node 5 keeps its place between Sub and Site plan and takes the new name; the
             // replaced node is gone.
             EXPECT_EQ(ChildNames(Folder(3)), (std::vector<std::string>{"Sub", "plan.dwg.ent", "Site plan"}));
         }},
        {"the signed copy of an outstanding submission is not replaced",
         [&] {
             AddFile(70, 3, "plan.dwg.ent", "P1/Stage B/plan.dwg.ent");
             // Marks the older signed copy as part of a submission. The OK queued below answers
             // the question, but the file is still refused, so two messages are expected.
             Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=900 WHERE NODE_ID=70");
             m_prompter.Answer(IDOK);
         },
         false,
         {"Signed file already exists, do you want to overwrite?",
          "E8522 - plan.dwg.ent is readonly, unable to carry out any operation on it."},
         [&] {
             // The refusal comes before the signer is called, so the old copy cannot have been
             // overwritten.
             EXPECT_TRUE(m_script.signCalls.empty());
             EXPECT_EQ(ReadFile(Stage() / "plan.dwg.ent"), "data of plan.dwg.ent");
         }},
        {"a failed row save leaves both rows and the name",
         [&] { Exec("CREATE TRIGGER fail_save BEFORE UPDATE ON ZU_WORKFILE BEGIN SELECT RAISE(ABORT, 'injected'); END"); },
         false, {},
         [&] {
             // The trigger blocks updates of ZU_WORKFILE alone, so the update of the node's row
             // could pass by itself. Finding the old name in both tables shows that the two are
             // saved together or not at all.
             EXPECT_EQ(File(5)->m_strName, "plan.dwg");
             EXPECT_EQ(RowName(5), "plan.dwg");
             EXPECT_EQ(FileRow(5), "plan.dwg");
             EXPECT_TRUE(fs::exists(Stage() / "plan.dwg"));
         }},
    };
    UseScriptedSigner();
    for (Case& c : cases) {
        CloseDoc();
        m_prompter.Clear();
        m_script = CScript();
        // A fresh tree for each case.
        Exec("DROP TRIGGER IF EXISTS fail_save");
        // Also undoes the node that a case adds, whether the signing replaced it or not.
        Exec("DELETE FROM ZU_WORKAREA WHERE NODE_ID=70");
        Exec("DELETE FROM ZU_WORKFILE WHERE NODE_ID=70");
        Exec("UPDATE ZU_WORKAREA SET NAME='plan.dwg' WHERE NODE_ID=5");
        // Works only once fail_save is dropped, as the trigger would abort this update as well.
        Exec("UPDATE ZU_WORKFILE SET FILENAME='plan.dwg' WHERE NODE_ID=5");
        for (const auto& e : fs::directory_iterator(Stage()))
            if (e.is_regular_file())
                fs::remove(e.path());
        WriteFile(Stage() / "plan.dwg", "data of plan.dwg");
        WriteFile(Stage() / "site.pdf", "data of Site plan");
        // Comes after the reset, so that its script settings hold, and before OpenDoc, so that its
        // rows and files are loaded.
        c.prepare();
        OpenDoc();
        EXPECT_EQ(Root().SignFiles(CWorkFileList{File(5)}), c.result) << c.what;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.what;
        c.check();
    }
}

// Here every case must be refused, whatever stands at the signed file's name. The loop compares
// the complete state before and after instead of leaving that to each case.
TEST_F(WorkAreaSigningTest, OnlyAnOlderSignedFileGivesWayToTheSignedFile)
{
    auto inTheWay = [](const char* name) {
        return StrFormat("Unable to sign the file.\n%s already exists and is not a work file.", name);
    };
    // Lies outside the work folder and holds the target of a link, to show that a refusal does not
    // reach through the link.
    const fs::path outside = m_tmp / "outside";
    struct Case {
        const char* what;
        std::function<void()> prepare;  // what stands in Stage B besides plan.dwg, Site plan and Sub
        std::vector<int> files;         // the files signed
        std::vector<std::string> messages;
        std::function<void()> check;
    } cases[] = {
        {"a folder without a node stays whole",
         [&] {
             WriteFile(Stage() / "plan.dwg.ent" / "inner.txt", "kept");
             WriteFile(Stage() / "plan.dwg.ent" / "deeper" / "more.txt", "kept too");
         },
         {5}, {inTheWay("plan.dwg.ent")}, [] {}},
        {"a link stays, and so does what it names",
         [&] {
             WriteFile(outside / "target", "outside");
             fs::create_symlink(outside / "target", Stage() / "plan.dwg.ent");
         },
         {5}, {inTheWay("plan.dwg.ent")}, [&] { EXPECT_EQ(ReadFile(outside / "target"), "outside"); }},
        {"a link that names nothing stays",
         [&] { fs::create_symlink(outside / "none", Stage() / "plan.dwg.ent"); }, {5}, {inTheWay("plan.dwg.ent")},
         [] {}},
        {"a file without a node stays", [&] { WriteFile(Stage() / "plan.dwg.ent", "the user's own"); }, {5},
         {inTheWay("plan.dwg.ent")}, [] {}},
        {"a file without a node beside an older signed file named in another case",
         [&] {
             // Two entries that differ in case: node 70 could be replaced, but the file with the
             // exact name belongs to no node. That one decides, and node 70 stays.
             AddFile(70, 3, "PLAN.DWG.ENT", "P1/Stage B/PLAN.DWG.ENT");
             WriteFile(Stage() / "plan.dwg.ent", "the user's own");
         },
         {5}, {inTheWay("plan.dwg.ent")}, [&] { EXPECT_NE(Root().FindNode(70), nullptr); }},
        {"an older signed file whose disk entry is a folder",
         [&] {
             // The empty path adds the rows without a disk file, which leaves the name free for
             // the folder made next.
             AddFile(70, 3, "plan.dwg.ent", "");
             WriteFile(Stage() / "plan.dwg.ent" / "inner.txt", "kept");
         },
         {5}, {inTheWay("plan.dwg.ent")}, [] {}},
        {"a folder node of that name, in another case",
         [&] {
             AddFolder(80, 3, "PLAN.DWG.ENT", false, "P1/Stage B/PLAN.DWG.ENT");
             WriteFile(Stage() / "PLAN.DWG.ENT" / "inner.txt", "kept");
         },
         {5}, {"Unable to sign the file.\nA folder named plan.dwg.ent already exists."}, [] {}},
        {"a disk name that cannot stand in a path is never looked up",
         [&] { Exec("UPDATE ZU_WORKFILE SET FILENAME='../plan.dwg' WHERE NODE_ID=5"); }, {5},
         {"E8075 - Error accessing table: ZU_WORKFILE"}, [] {}},
        {"one file in the way refuses them all before any question",
         [&] {
             // The first file has an older signed copy that would raise the overwrite question,
             // the second has a foreign file in its way. Only the second one's message may appear,
             // so all files are checked before anything is asked.
             AddFile(70, 3, "plan.dwg.ent", "P1/Stage B/plan.dwg.ent");
             WriteFile(Stage() / "site.pdf.ent", "the user's own");
         },
         {5, 6}, {inTheWay("site.pdf.ent")}, [] {}},
    };
    UseScriptedSigner();
    for (Case& c : cases) {
        CloseDoc();
        m_prompter.Clear();
        m_script = CScript();
        Exec("DELETE FROM ZU_WORKAREA WHERE NODE_ID > 8");
        Exec("DELETE FROM ZU_WORKFILE WHERE NODE_ID > 8");
        // Folder nodes have a table of their own, which the case with node 80 fills.
        Exec("DELETE FROM ZU_WorkFolder WHERE NODE_ID > 8");
        Exec("UPDATE ZU_WORKFILE SET FILENAME='plan.dwg' WHERE NODE_ID=5");
        for (const auto& e : fs::directory_iterator(Stage()))
            if (e.path().filename() != "Sub")
                fs::remove_all(e.path());
        fs::remove_all(outside);
        WriteFile(Stage() / "plan.dwg", "data of plan.dwg");
        WriteFile(Stage() / "site.pdf", "data of Site plan");
        // Lets the check after the refusal show that the file's write protection was not lifted on
        // the way.
        SetFileReadOnly((Stage() / "plan.dwg").string(), true);
        c.prepare();
        OpenDoc();
        // Taken after OpenDoc, so that anything opening the document changes is not counted
        // against the signing.
        const auto disk = DiskSnapshot(Stage());
        const auto rows = WorkRows();
        const auto tree = ChildNames(Folder(3));
        CWorkFileList files;
        for (int id : c.files)
            files.push_back(File(id));
        // No case here should ask anything. If one did, the OK would let it go on, and the
        // question would show up among the texts.
        m_prompter.Answer(IDOK);
        EXPECT_FALSE(Root().SignFiles(files)) << c.what;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.what;
        EXPECT_TRUE(m_script.signCalls.empty()) << c.what;
        // Disk, rows and tree as they were, the file still read-only.
        EXPECT_EQ(DiskSnapshot(Stage()), disk) << c.what;
        EXPECT_FALSE(IsWritable(Stage() / "plan.dwg")) << c.what;
        EXPECT_EQ(WorkRows(), rows) << c.what;
        EXPECT_EQ(ChildNames(Folder(3)), tree) << c.what;
        EXPECT_EQ(File(5)->m_strName, "plan.dwg") << c.what;
        c.check();
    }
}

TEST_F(WorkAreaSigningTest, ExtractionRulesWithAScriptedSigner)
{
    struct Case {
        const char* what;
        // The signer's answer, from which the original's name is read: the part before the first ;
        // is taken, then what follows its =, then the blanks go. In the first case "  plan.dwg  "
        // becomes plan.dwg, and the later x=y is not looked at. Answers without a usable name fail
        // without a message.
        std::string text;
        std::vector<std::pair<std::string, std::string>> written;
        bool removeSigned;
        std::vector<int> answers;
        bool result;
        std::vector<std::string> messages;
        std::vector<std::string> children;  // of Stage B afterwards
        std::function<void()> check;
    } cases[] = {
        {"blanks around the name go; what follows the first ; is ignored",
         " Orig. File Name =  plan.dwg  ;Total No. of signers = 1;x=y", {{"plan.dwg", "original"}}, false, {}, true, {},
         {"Sub", "plan.dwg.ent", "Site plan", "plan.dwg"},
         [&] {
             // The signed file is kept, so plan.dwg arrives as a new node at the end of the
             // folder, without the recipients that node 5 has.
             EXPECT_EQ(ReadFile(Stage() / "plan.dwg"), "original");
             CProjectDoc* p = Folder(3)->FindFile("plan.dwg");
             ASSERT_NE(p, nullptr);
             EXPECT_FALSE(p->HasRecipients());
             EXPECT_EQ(FileRow(p->m_nNodeId), "plan.dwg");
         }},
        {"no ;", "Orig. File Name = plan.dwg", {{"plan.dwg", "x"}}, false, {}, false, {},
         {"Sub", "plan.dwg.ent", "Site plan"}, [] {}},
        {"no = before the ;", "Orig. File Name plan.dwg;a=b", {{"plan.dwg", "x"}}, false, {}, false, {},
         {"Sub", "plan.dwg.ent", "Site plan"}, [] {}},
        {"a name with a folder part", "Orig. File Name = ../plan.dwg;", {{"plan.dwg", "x"}}, false, {}, false, {},
         {"Sub", "plan.dwg.ent", "Site plan"}, [&] { EXPECT_FALSE(fs::exists(WorkFolder() / "P1" / "plan.dwg")); }},
        {"an empty name", "Orig. File Name = ;", {}, false, {}, false, {}, {"Sub", "plan.dwg.ent", "Site plan"},
         [] {}},
        {"a name the signer did not write", "Orig. File Name = other.dwg;", {{"plan.dwg", "x"}}, false, {}, false,
         {}, {"Sub", "plan.dwg.ent", "Site plan"}, [&] { EXPECT_FALSE(fs::exists(Stage() / "other.dwg")); }},
        {"the signed file's own name", "Orig. File Name = PLAN.DWG.ENT;", {{"PLAN.DWG.ENT", "x"}}, true, {}, false,
         {}, {"Sub", "plan.dwg.ent", "Site plan"}, [&] { EXPECT_TRUE(fs::exists(Stage() / "plan.dwg.ent")); }},
        {"a file of that name: Cancel changes nothing", "Orig. File Name = site.pdf;", {{"site.pdf", "extracted"}},
         true, {IDCANCEL}, false, {"Original file already exists, do you want to overwrite?"},
         {"Sub", "plan.dwg.ent", "Site plan"},
         [&] {
             // After Cancel the work file keeps its own content although the extraction has
             // already produced another, and the signed file stays although it was to be removed.
             EXPECT_EQ(ReadFile(Stage() / "site.pdf"), "data of Site plan");
             EXPECT_TRUE(fs::exists(Stage() / "plan.dwg.ent"));
         }},
        {"a file of that name: OK replaces it and its rows", "Orig. File Name = site.pdf;",
         {{"site.pdf", "extracted"}}, true, {IDOK}, true, {"Original file already exists, do you want to overwrite?"},
         {"Sub", "site.pdf"},
         [&] {
             // Two nodes become one: node 6 goes with its rows, and node 5 takes over the name
             // site.pdf, which leaves Sub and site.pdf in the folder.
             EXPECT_EQ(ReadFile(Stage() / "site.pdf"), "extracted");
             EXPECT_FALSE(fs::exists(Stage() / "plan.dwg.ent"));
             EXPECT_EQ(Root().FindNode(6), nullptr);
             EXPECT_EQ(RowName(6), "<none>");
             EXPECT_EQ(Count("SELECT count(*) FROM ZU_RecipientAssign WHERE NODE_ID=6"), 0);
             // The signed file's node stands for the original, recipients and all.
             EXPECT_EQ(File(5)->m_strName, "site.pdf");
             EXPECT_TRUE(File(5)->HasRecipients());
         }},
    };
    UseScriptedSigner();
    for (Case& c : cases) {
        ResetExtraction(c.text, c.written);
        OpenDoc();
        for (int answer : c.answers)
            m_prompter.Answer(answer);
        EXPECT_EQ(File(5)->ExtractOriginalFile(c.removeSigned, false), c.result) << c.what;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.what;
        EXPECT_EQ(ChildNames(Folder(3)), c.children) << c.what;
        c.check();
        EXPECT_TRUE(TempIsClean()) << c.what;
        // The tables say what the tree says.
        EXPECT_EQ(Sorted(ChildNames(Reload()->FindNode(3))), Sorted(ChildNames(Folder(3)))) << c.what;
    }
}

// The counterpart for extraction: a work file's node and disk file may give way after a question,
// while folders, links and files without a node must not.
TEST_F(WorkAreaSigningTest, OnlyAWorkFileOfTheOriginalsNameGivesWay)
{
    const std::string question = "Original file already exists, do you want to overwrite?";
    auto inTheWay = [](const char* name) {
        return StrFormat("Unable to extract the original file.\n%s already exists and is not a work file.", name);
    };
    const fs::path outside = m_tmp / "outside";
    // Node names, not disk names, so node 6 appears as "Site plan" although its file is site.pdf.
    const std::vector<std::string> unchanged = {"Sub", "plan.dwg.ent", "Site plan"};
    struct Case {
        const char* what;
        const char* name;               // the original's name
        std::function<void()> prepare;  // what stands in Stage B besides the nodes
        std::vector<int> answers;
        bool result;
        std::vector<std::string> messages;
        std::vector<std::string> children;  // of Stage B afterwards
        std::function<void()> check;
    } cases[] = {
        {"a folder without a node stays whole", "report.doc",
         [&] {
             WriteFile(Stage() / "report.doc" / "inner.txt", "kept");
             WriteFile(Stage() / "report.doc" / "deeper" / "more.txt", "kept too");
         },
         {IDOK}, false, {inTheWay("report.doc")}, unchanged,
         [&] {
             EXPECT_EQ(ReadFile(Stage() / "report.doc" / "inner.txt"), "kept");
             EXPECT_EQ(ReadFile(Stage() / "report.doc" / "deeper" / "more.txt"), "kept too");
         }},
        {"a link stays, and so does what it names", "report.doc",
         [&] {
             WriteFile(outside / "target.doc", "outside");
             fs::create_symlink(outside / "target.doc", Stage() / "report.doc");
         },
         {IDOK}, false, {inTheWay("report.doc")}, unchanged,
         [&] {
             // Asks about the link itself; reading through it would not tell a link from a file
             // put in its place.
             EXPECT_TRUE(fs::is_symlink(Stage() / "report.doc"));
             EXPECT_EQ(ReadFile(outside / "target.doc"), "outside");
         }},
        {"a file without a node stays", "report.doc", [&] { WriteFile(Stage() / "report.doc", "the user's own"); },
         {IDOK}, false, {inTheWay("report.doc")}, unchanged,
         [&] { EXPECT_EQ(ReadFile(Stage() / "report.doc"), "the user's own"); }},
        {"a file without a node beside a work file named in another case", "SITE.PDF",
         [&] { WriteFile(Stage() / "SITE.PDF", "the user's own"); }, {IDOK}, false, {inTheWay("SITE.PDF")}, unchanged,
         [&] {
             // The exact name belongs to the user's own file and the other spelling to node 6.
             // Both files must survive with their contents.
             EXPECT_EQ(ReadFile(Stage() / "SITE.PDF"), "the user's own");
             EXPECT_EQ(ReadFile(Stage() / "site.pdf"), "data of Site plan");
         }},
        {"a work file whose disk entry is a folder", "site.pdf",
         [&] {
             // Node 6 still says site.pdf, but the disk now has a folder there. A node of that
             // name is not enough; the disk entry has to be a file as well.
             fs::remove(Stage() / "site.pdf");
             WriteFile(Stage() / "site.pdf" / "inner.txt", "kept");
         },
         {IDOK}, false, {inTheWay("site.pdf")}, unchanged,
         [&] { EXPECT_EQ(ReadFile(Stage() / "site.pdf" / "inner.txt"), "kept"); }},
        {"a folder node of that name, in any case", "SUB", [] {}, {IDOK}, false,
         {"Unable to extract the original file.\nA folder named SUB already exists."}, unchanged,
         [&] { EXPECT_EQ(ReadFile(Stage() / "Sub" / "a.txt"), "data of a.txt"); }},
        {"a work file named in another case gives way with its disk file", "SITE.PDF", [] {}, {IDOK}, true,
         {question}, {"Sub", "SITE.PDF"},
         [&] {
             // The old file differs in case from the new one, so it has to be removed separately
             // where the disk tells case apart.
             EXPECT_EQ(ReadFile(Stage() / "SITE.PDF"), "extracted");
             EXPECT_FALSE(fs::exists(Stage() / "site.pdf"));
             EXPECT_EQ(Root().FindNode(6), nullptr);
         }},
    };
    UseScriptedSigner();
    for (Case& c : cases) {
        // The same name goes into the signer's answer and into the file it writes, so the answer
        // is in order and only what stands in Stage B can cause a refusal.
        ResetExtraction(std::string("Orig. File Name = ") + c.name + ";", {{c.name, "extracted"}});
        fs::remove_all(outside);
        c.prepare();
        OpenDoc();
        for (int answer : c.answers)
            m_prompter.Answer(answer);
        // Asks for the signed file to be replaced by the original, so a wrong go-ahead would show
        // in node 5 and in plan.dwg.ent.
        EXPECT_EQ(File(5)->ExtractOriginalFile(true, false), c.result) << c.what;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.what;
        EXPECT_EQ(ChildNames(Folder(3)), c.children) << c.what;
        // A refusal has to leave the signed file's content, its node's row and the row of the
        // other work file as they were.
        if (!c.result) {
            EXPECT_EQ(ReadFile(Stage() / "plan.dwg.ent"), kArchiveHead) << c.what;
            EXPECT_EQ(RowName(5), "plan.dwg.ent") << c.what;
            EXPECT_EQ(FileRow(6), "site.pdf") << c.what;
        }
        c.check();
        EXPECT_TRUE(TempIsClean()) << c.what;
        // Reload reads the tables again, so a node changed in memory alone, or in the tables
        // alone, makes the two lists differ.
        EXPECT_EQ(Sorted(ChildNames(Reload()->FindNode(3))), Sorted(ChildNames(Folder(3)))) << c.what;
    }
}

// Lets one step after another fail once the user has agreed to the overwrite: putting the signed
// file aside, putting the old site.pdf aside, moving the original in, and saving the rows. Each
// time the steps already taken have to be undone.
TEST_F(WorkAreaSigningTest, FailuresPartWayPutTheExtractionBack)
{
    struct Case {
        const char* what;
        // Compared with the end of the target path. It is null where no move should fail.
        const char* failMoveTo;  // the move into this place fails
        bool failRows;
        std::vector<std::string> messages;
    } cases[] = {
        {"the signed file cannot go aside", "/signed", false, {"E8458 - Unable to overwrite the signed file."}},
        {"the file of that name cannot go aside", "/replaced", false, {}},
        {"the original cannot take its place", "/site.pdf", false, {}},
        {"a row cannot be saved", nullptr, true, {}},
    };
    UseScriptedSigner();
    for (const Case& c : cases) {
        // Node 6 and site.pdf are not set up again here. Each case must hand them on unchanged, so
        // a failed restore also upsets the cases after it.
        CloseDoc();
        m_prompter.Clear();
        m_script = CScript();
        m_script.strExtractText = "Orig. File Name = site.pdf;";
        m_script.extracted = {{"site.pdf", "extracted"}};
        Exec("DROP TRIGGER IF EXISTS fail_save");
        Exec("UPDATE ZU_WORKAREA SET NAME='plan.dwg.ent' WHERE NODE_ID=5");
        Exec("UPDATE ZU_WORKFILE SET FILENAME='plan.dwg.ent' WHERE NODE_ID=5");
        // Does nothing when the file is already gone, as it is from the second case on.
        fs::remove(Stage() / "plan.dwg");
        WriteFile(Stage() / "plan.dwg.ent", kArchiveHead);
        if (c.failRows)
            Exec("CREATE TRIGGER fail_save BEFORE UPDATE ON ZU_WORKFILE BEGIN SELECT RAISE(ABORT, 'injected'); END");
        // A std::string cannot be made from a null pointer, so the case without a failing move
        // uses an empty text.
        const std::string failTo = c.failMoveTo != nullptr ? c.failMoveTo : "";
        // Returning false makes a move fail; an empty failTo lets every move pass and leaves the
        // failure to the trigger. The text is captured by value because the hook stays installed
        // after this round of the loop.
        SetExtractMoveHook([failTo](const std::string&, const std::string& to) {
            return failTo.empty() || !EndsWithNoCase(to, failTo);
        });
        OpenDoc();
        m_prompter.Answer(IDOK);
        EXPECT_FALSE(File(5)->ExtractOriginalFile(true, false)) << c.what;
        // The question is expected in every case, since each failure comes after the user's OK.
        // Only the first case adds a message of its own.
        std::vector<std::string> messages = {"Original file already exists, do you want to overwrite?"};
        messages.insert(messages.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(m_prompter.Texts(), messages) << c.what;
        // Disk, rows and tree as they were.
        EXPECT_EQ(ReadFile(Stage() / "plan.dwg.ent"), kArchiveHead) << c.what;
        EXPECT_EQ(ReadFile(Stage() / "site.pdf"), "data of Site plan") << c.what;
        EXPECT_EQ(File(5)->m_strName, "plan.dwg.ent") << c.what;
        // The node holds the disk name apart from its shown name, and both must be back in memory,
        // not just in the tables.
        EXPECT_EQ(File(5)->m_strFileName, "plan.dwg.ent") << c.what;
        // The file that was to be replaced must still have its node in the open tree.
        EXPECT_NE(File(6), nullptr) << c.what;
        EXPECT_EQ(RowName(5), "plan.dwg.ent") << c.what;
        EXPECT_EQ(FileRow(6), "site.pdf") << c.what;
        EXPECT_EQ(Sorted(ChildNames(Reload()->FindNode(3))), Sorted(ChildNames(Folder(3)))) << c.what;
        EXPECT_TRUE(TempIsClean()) << c.what;
    }
}

} // namespace
