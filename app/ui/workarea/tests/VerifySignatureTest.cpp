// Verify Signature on the Work Area's selection with a scripted signer: which
// files are checked, and which of the signer's reports are shown.
#include "FrameTestSupport.h"

#include "DigitalSigner.h"
#include "frame/CommandIds.h"
#include "workarea/ProjectManager.h"

namespace fs = std::filesystem;

namespace {

// Answers per file name; records the paths it was asked for.
class CScriptedSigner : public CDigitalSigner {
public:
    CScriptedSigner(std::map<std::string, std::pair<bool, std::string>>& answers, std::vector<std::string>& asked)
        : m_answers(answers), m_asked(asked)
    {
    }
    bool SignFiles(const std::vector<std::string>&, const std::vector<std::string>&, int, std::string&) override
    {
        return false;
    }
    bool ExtractFile(const std::string&, const std::string&, int, std::string&) override { return false; }
    bool VerifyFile(const std::string& strFile, std::string& strResult) override
    {
        m_asked.push_back(strFile);
        const auto it = m_answers.find(fs::path(strFile).filename().string());
        if (it == m_answers.end())
            return false;
        strResult = it->second.second;
        return it->second.first;
    }

private:
    std::map<std::string, std::pair<bool, std::string>>& m_answers;
    std::vector<std::string>& m_asked;
};

class VerifySignatureTest : public CFrameTest {
protected:
    void TearDown() override
    {
        SetDigitalSignerFactory({});
        CFrameTest::TearDown();
    }
};

TEST_F(VerifySignatureTest, ChecksTheSignedFilesOfTheSelection)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1");
        f.Folder(3, 1, "Signed");
        f.File(4, 3, "a.ent");
        f.File(5, 3, "b.pdf");
        f.File(6, 3, "c.ENT");
        f.Folder(7, 3, "Sub");
        f.File(8, 7, "d.ent");
        f.File(9, 1, "e.ent");
    }
    std::map<std::string, std::pair<bool, std::string>> answers = {
        {"a.ent", {true, "Signature is valid."}},
        {"b.pdf", {true, "V7Err - not a signed file"}},
        {"c.ENT", {true, "Err: the signature does not verify"}},
        {"d.ent", {true, "Signature is valid."}},
        {"e.ent", {false, "refused"}},
    };
    std::vector<std::string> asked;
    bool bInstalled = true;
    SetDigitalSignerFactory([&](const std::string&) -> std::unique_ptr<CDigitalSigner> {
        if (!bInstalled)
            return nullptr;
        return std::make_unique<CScriptedSigner>(answers, asked);
    });
    ASSERT_NE(Start(), nullptr);
    ExpandAll();

    struct Case {
        const char* name;
        std::vector<int> selection;
        bool bInstalled;
        std::vector<std::string> asked;  // file names, in order
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        // Selected files: only signed ones, the extension in any case.
        {"Files", {4, 5, 6}, true, {"a.ent", "c.ENT"}, {"Signature is valid.", "Err: the signature does not verify"}},
        // A folder: every file directly in it, whatever its extension; not its subfolder's.
        {"Folder", {3}, true, {"a.ent", "b.pdf", "c.ENT"},
         {"Signature is valid.", "Err: the signature does not verify"}},
        // A project: its own files; a refused call goes on with the next.
        {"Project", {1}, true, {"e.ent"}, {}},
        {"NoSignedFile", {5}, true, {}, {"E8454 - You have not selected a sign file for verification."}},
        {"NothingSelected", {}, true, {}, {"E8454 - You have not selected a sign file for verification."}},
        {"NotInstalled", {4}, false, {}, {"Please install the Netrust Digital Signer to proceed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectIds(c.selection);
        bInstalled = c.bInstalled;
        asked.clear();
        m_prompter.Clear();
        ASSERT_TRUE(Commands().Run(ID_VERIFY_SIGNATURE));
        std::vector<std::string> names;
        for (const std::string& path : asked)
            names.push_back(fs::path(path).filename().string());
        EXPECT_EQ(names, c.asked);
        // The full disk path of each file.
        for (const std::string& path : asked) {
            EXPECT_TRUE(fs::exists(path) && fs::path(path).is_absolute()) << path;
        }
        EXPECT_EQ(m_prompter.Texts(), c.shown);
    }
}

}  // namespace
