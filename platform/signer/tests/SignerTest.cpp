// The signer: its login dialog, signing, extraction and verification through
// the real library functions, what it shows and answers on failures, and the
// loader that finds it in BIN or reports it missing.

#include "DigitalSigner.h"
#include "NetrustSigner.h"
#include "SignerLoginDlg.h"

#include "EntCodes.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "TestPki.h"
#include "WidgetPicture.h"
#include "Zefsig32.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Qt widgets need a QApplication to exist before they are built, and a process may have one at a
// time. SetUp calls this before each test of the fixture; the first call creates the application
// and later calls find it and return.
void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // have static storage; locals would be gone once this function returns.
    static int argc = 1;
    static char name[] = "test_signer";
    static char* argv[] = {name, nullptr};
    // Not deleted here: the tests that follow in the same process share it.
    new QApplication(argc, argv);
}

// The names in a folder, hidden ones too, sorted.
std::vector<std::string> ListTreeNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator gives its entries in no fixed order; sorted, the lists can be compared as
    // whole vectors.
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the login dialog with a profile (or, when empty, the token) and the
// password, and presses OK.
CScriptedDialogRunner::Step Login(const std::string& profile, const std::string& password)
{
    // The values are captured by copy because the step runs later, when the signer opens its
    // dialog, and by then the arguments of Login are gone.
    return [profile, password](QDialog& dialog) {
        // The objectName of a control is its id as text, so 1101 is IDD, and the numbers below are
        // the IDC_ values of the dialog's header.
        EXPECT_EQ(dialog.objectName().toStdString(), "1101");
        if (profile.empty())
            dialog.findChild<QRadioButton*>("1202")->click();
        else
            dialog.findChild<QLineEdit*>("1203")->setText(QString::fromStdString(profile));
        // The one field serves as password or PIN. It is filled after the mode has been picked, as
        // a user would do it.
        dialog.findChild<QLineEdit*>("1205")->setText(QString::fromStdString(password));
        // click() runs the OK handler before it returns, so the result read next is already the
        // one the dialog ended with.
        dialog.findChild<QPushButton*>("1")->click();
        return dialog.result();
    };
}

// Gives each test its own folder tree, a test PKI with one signer, that signer's profile file and
// a BIN folder. Tests queue a Login step in m_runner, call the signer, and then read from
// m_prompter what it showed.
class SignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_pki = std::make_unique<CTestPki>(m_tmp / "pki");
        // Kept in a member because both the profile file and the typed login need the same value,
        // and ExpectNoPassword searches for it afterwards.
        m_password = RandomPassword();
        m_signer = m_pki->MakeSigner();
        m_profile = m_pki->WriteProfile(m_signer, "signer.p12", m_password).string();
        fs::create_directories(m_tmp / "BIN");
        // The signer is given no path but BIN, so the ini file that names the trust anchors has to
        // stand in that folder before a signer is used.
        WriteToolkitIni(m_tmp / "BIN" / "Netrust.ini", m_pki->Anchors().string());
        m_bin = (m_tmp / "BIN").string();
        // Temporary files are led into a folder of the test's own, so a test can check that an
        // operation left none behind.
        fs::create_directories(m_tmp / "tmp");
        ::setenv("TMPDIR", (m_tmp / "tmp").c_str(), 1);
    }
    // The variable belongs to the whole process, and the folder it names goes away with m_tmp;
    // tests that follow must not inherit it.
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // No message and no text of the operations holds the password.
    void ExpectNoPassword(const std::string& result)
    {
        // npos means that the text does not occur. The check covers the result given and the texts
        // the prompter holds at this moment, thus those since its last Clear.
        EXPECT_EQ(result.find(m_password), std::string::npos);
        for (const std::string& text : m_prompter.Texts())
            EXPECT_EQ(text.find(m_password), std::string::npos);
    }

    // Declared first and therefore destroyed last: the members below use files in this folder.
    CTempDir m_tmp;
    // Not handed to the signer, which is constructed from m_bin alone; tests read from it the
    // texts that were shown.
    CScriptedPrompter m_prompter;
    // Holds the steps that answer the login dialogs. A test queues one with Then before each
    // operation that is expected to open a dialog.
    CScriptedDialogRunner m_runner;
    std::unique_ptr<CTestPki> m_pki;
    std::string m_password;
    CTestIdentity m_signer;
    std::string m_profile;
    std::string m_bin;
};

// Drives the dialog directly, without the runner, and follows one password through two mode
// changes and a refused OK.
TEST_F(SignerTest, LoginDialogTakesAProfileOrTheToken)
{
    CSignerLoginDlg dialog;
    dialog.show();
    auto* label = dialog.findChild<QLabel*>("1206");
    auto* profile = dialog.findChild<QLineEdit*>("1203");
    auto* password = dialog.findChild<QLineEdit*>("1205");
    // ASSERT rather than EXPECT: the lines below dereference these pointers, so the test has to
    // end here if a control is missing.
    ASSERT_NE(label, nullptr);
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    profile->setText(QStringLiteral("/home/tan/Tan Ah Kow.epf"));
    password->setText(QStringLiteral("typed"));
    SaveWidgetPicture(dialog, "CSignerLoginDlg");
    EXPECT_EQ(label->text(), "Password");

    // In token mode no profile is used, so its field and the browse button are switched off and
    // the label of the shared field changes.
    dialog.findChild<QRadioButton*>("1202")->click();
    EXPECT_EQ(label->text(), "PIN");
    EXPECT_FALSE(profile->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("1204")->isEnabled());
    SaveWidgetPicture(dialog, "CSignerLoginDlg-token");

    // A profile must be chosen.
    dialog.findChild<QRadioButton*>("1201")->click();
    // The field still holds the path set above, since switching modes does not stand for clearing
    // it; OK has to meet an empty field in profile mode.
    profile->clear();
    // OK is refused: one message appears and the dialog stays open, so the user can correct the
    // input.
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E10009 - No Netrust profile has been chosen."});
    EXPECT_TRUE(dialog.isVisible());

    std::vector<char> taken;
    dialog.TakePassword(taken);
    // Still the text typed at the start, so neither the mode changes nor the refused OK dropped
    // it. Reading through data() as a C string relies on the closing NUL.
    EXPECT_EQ(std::string(taken.data()), "typed");
    // The comparison above stops at the first NUL; this one shows that the vector ends with it.
    EXPECT_EQ(taken.back(), '\0');
    // After the password has been taken, the field must no longer show or hold it.
    EXPECT_TRUE(password->text().isEmpty());
}

// One round trip with real archives: two files signed in one command, one extracted, one verified,
// and then a plain file refused.
TEST_F(SignerTest, SignsExtractsAndVerifies)
{
    WriteFile(m_tmp / "w" / "a.doc", "doc a");
    WriteFile(m_tmp / "w" / "b.pdf", "pdf b");
    const std::vector<std::string> files = {(m_tmp / "w" / "a.doc").string(), (m_tmp / "w" / "b.pdf").string()};
    // The suffix is added to the full name and does not replace the extension: a.doc gives
    // a.doc.ent.
    const std::vector<std::string> signedFiles = {files[0] + ".ent", files[1] + ".ent"};
    CNetrustSigner signer(m_bin);
    std::string result;
    // One login covers both files of the command. The operations further down use the same signer
    // object and still log in again, hence a new step before each.
    m_runner.Then(Login(m_profile, m_password));
    ASSERT_TRUE(signer.SignFiles(files, signedFiles, 1, result)) << result;
    EXPECT_FALSE(IsSignerErrorText(result));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"I10023 - The files have been signed."});
    EXPECT_NE(zefAfxIsEntFile(signedFiles[0].c_str()), 0);
    EXPECT_NE(zefAfxIsEntFile(signedFiles[1].c_str()), 0);
    // The originals stay; the Work Area removes them.
    EXPECT_EQ(ReadFile(files[0]), "doc a");

    m_runner.Then(Login(m_profile, m_password));
    fs::create_directories(m_tmp / "x");
    ASSERT_TRUE(signer.ExtractFile(signedFiles[1], (m_tmp / "x").string(), 0, result)) << result;
    // rfind with position 0 asks whether the result starts with this text. What follows the
    // signer's name is left out of the comparison.
    EXPECT_EQ(result.rfind("Orig. File Name = b.pdf;Total No. of signers = 1;Signer Name = Tan Ah Kow,S1234567A ", 0),
              0u)
        << result;
    EXPECT_EQ(ReadFile(m_tmp / "x" / "b.pdf"), "pdf b");

    m_runner.Then(Login(m_profile, m_password));
    ASSERT_TRUE(signer.VerifyFile(signedFiles[0], result)) << result;
    EXPECT_EQ(result.rfind("Orig. File Name = a.doc;Total No. of signers = 1;", 0), 0u) << result;

    // A file that is not signed: the signer says so itself.
    m_prompter.Clear();
    // The login comes before the look at the file, so even an unsigned file needs a step; this is
    // the fourth dialog counted below.
    m_runner.Then(Login(m_profile, m_password));
    EXPECT_FALSE(signer.VerifyFile(files[0], result));
    EXPECT_TRUE(IsSignerErrorText(result));
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E10015 - The selected file is not a digitally signed file (*.ent)."});
    ExpectNoPassword(result);
    // Each command logged in and off again; nothing is left in the temporary directory.
    EXPECT_EQ(m_runner.Dialogs().size(), 4u);
    // TMPDIR has pointed here since SetUp, so an empty folder shows that four operations, one of
    // them failing, cleaned up their temporary files.
    EXPECT_TRUE(fs::is_empty(m_tmp / "tmp"));
}

// Runs the same signing command against several ways a login can fail. In each case the result is
// an error text, no signed file appears and the exact messages are compared.
TEST_F(SignerTest, LoginFailuresAndCancel)
{
    WriteFile(m_tmp / "w" / "a.doc", "doc a");
    const std::vector<std::string> files = {(m_tmp / "w" / "a.doc").string()};
    const std::vector<std::string> signedFiles = {files[0] + ".ent"};
    // One way to answer the dialog and the messages that must follow. Cancelling has an empty
    // list: nothing is shown, yet the result still counts as an error text.
    struct Case {
        const char* what;
        CScriptedDialogRunner::Step step;
        std::vector<std::string> messages;
    } cases[] = {
        {"cancelled", [](QDialog& d) { return d.findChild<QPushButton*>("2")->click(), d.result(); }, {}},
        {"wrong password", Login(m_profile, m_password + "x"),
         {"E10010 - Unable to login to the Netrust server.\nThe password or PIN is not correct. (-2001)"}},
        {"missing profile", Login((m_tmp / "none.p12").string(), m_password),
         {"E10010 - Unable to login to the Netrust server.\nE9502 - Unable to login to the Netrust server : The "
          "Netrust profile file cannot be located."}},
        {"empty password", Login(m_profile, ""),
         {"E10010 - Unable to login to the Netrust server.\nE9503 - Unable to login to the Netrust server : You "
          "have entered an invalid user ID or password."}},
        {"no token", Login("", m_password),
         {"E10010 - Unable to login to the Netrust server.\nE9505 - Unable to login to the Netrust server : "
          "Netrust.ini file cannot be found or invalid. Please check your smart-card reader connection/smart-card "
          "driver/card insertion."}},
    };
    for (Case& c : cases) {
        m_prompter.Clear();
        // A new signer for each case, so no state of one failed login can influence the next.
        CNetrustSigner signer(m_bin);
        std::string result;
        m_runner.Then(c.step);
        EXPECT_FALSE(signer.SignFiles(files, signedFiles, 1, result)) << c.what;
        EXPECT_TRUE(IsSignerErrorText(result)) << c.what;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.what;
        EXPECT_FALSE(fs::exists(signedFiles[0])) << c.what;
        // The whole folder is compared, not just the target name, so a partly written file under
        // another name would show too.
        EXPECT_EQ(ListTreeNames(m_tmp / "w"), std::vector<std::string>{"a.doc"}) << c.what;
        ExpectNoPassword(result);
    }
}

// Fails the signing of the second file.
class CSecondFails : public CNetrustSigner {
public:
    using CNetrustSigner::CNetrustSigner;
    // Counts calls over the life of the object, not per command; an instance therefore fails once,
    // at its second file.
    int m_nCalls = 0;

protected:
    int SignOne(const std::string& file, const std::string& output, char* errorText) override
    {
        // The counter is raised before the comparison: the first call makes it 1 and signs for
        // real, the second makes it 2 and returns the error without writing an archive.
        if (++m_nCalls == 2)
            return ENT_ARCHIVE_WRITE;
        return CNetrustSigner::SignOne(file, output, errorText);
    }
};

// Signing several files is one unit: when the second fails, the result of the first must not reach
// its target either.
TEST_F(SignerTest, AFailureBetweenFilesChangesNoSignedFile)
{
    const fs::path w = m_tmp / "w";
    WriteFile(w / "a.doc", "doc a");
    WriteFile(w / "b.doc", "doc b");
    // a.doc has an older signed file and b.doc has none, so both replacing and newly creating are
    // covered.
    WriteFile(w / "a.doc.ent", "old signed a");
    const std::vector<std::string> files = {(w / "a.doc").string(), (w / "b.doc").string()};
    const std::vector<std::string> signedFiles = {files[0] + ".ent", files[1] + ".ent"};
    CSecondFails failing(m_bin);
    std::string result;
    m_runner.Then(Login(m_profile, m_password));
    EXPECT_FALSE(failing.SignFiles(files, signedFiles, 1, result));
    EXPECT_TRUE(IsSignerErrorText(result));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E10017 - Unable to carry out the command.\nThe signed "
                                                           "file cannot be written. (-3001)"});
    // The first file had been signed without error by then, so the old content shows that targets
    // are replaced after the last signing has succeeded.
    EXPECT_EQ(ReadFile(w / "a.doc.ent"), "old signed a");
    EXPECT_EQ(ListTreeNames(w), (std::vector<std::string>{"a.doc", "a.doc.ent", "b.doc"}));

    // Succeeding, the old signed file is replaced and nothing is left aside.
    CNetrustSigner signer(m_bin);
    // The same files and targets as in the failed attempt, which must not have left anything that
    // gets in the way.
    m_runner.Then(Login(m_profile, m_password));
    ASSERT_TRUE(signer.SignFiles(files, signedFiles, 1, result)) << result;
    EXPECT_NE(zefAfxIsEntFile(signedFiles[0].c_str()), 0);
    EXPECT_EQ(ListTreeNames(w), (std::vector<std::string>{"a.doc", "a.doc.ent", "b.doc", "b.doc.ent"}));
}

// Puts archives in place on a file system without links, or with them, and
// fails the placing of the n-th archive.
class CPlacingFails : public CNetrustSigner {
public:
    // nFailingPlace counts from 1: with 2 the first archive is placed and the second fails.
    CPlacingFails(const std::string& bin, bool bLinks, int nFailingPlace)
        : CNetrustSigner(bin), m_bLinks(bLinks), m_nFailingPlace(nFailingPlace)
    {
    }

protected:
    bool LinkAside(const std::string& target, const std::string& backup) override
    {
        if (!m_bLinks) {
            // EPERM is what link gives on a file system without hard links; with it the signer has
            // to keep the old file aside by other means.
            errno = EPERM;
            return false;
        }
        return CNetrustSigner::LinkAside(target, backup);
    }
    bool PlaceArchive(const std::string& staging, const std::string& target) override
    {
        // Fails for this one call only; the counter then moves past the number, and later calls
        // reach the real function.
        if (++m_nPlaces == m_nFailingPlace) {
            errno = EIO;
            return false;
        }
        return CNetrustSigner::PlaceArchive(staging, target);
    }

private:
    bool m_bLinks;
    int m_nFailingPlace;
    int m_nPlaces = 0;
};

// Covers the later phase, where archives are moved onto their targets. A failure there has to undo
// the placements already made.
TEST_F(SignerTest, AnArchiveThatCannotBePlacedLeavesEveryOldSignedFile)
{
    const fs::path w = m_tmp / "w";
    // An old signed file of every byte value, so that any change shows.
    std::string old;
    for (int i = 0; i < 256; ++i)
        old.push_back(static_cast<char>(i));
    // files without a matching entry in olds have no earlier signed file, so undoing means
    // removing the new one instead of restoring an old one.
    struct Case {
        const char* what;
        bool bLinks;
        int nFailingPlace;
        std::vector<std::string> files;  // signed, in this order
        std::vector<std::string> olds;   // of these an old signed file stands
    } cases[] = {
        {"kept aside by rename, the only archive fails", false, 1, {"a.doc"}, {"a.doc"}},
        {"kept aside by rename, the second fails after the first was placed", false, 2, {"a.doc", "b.doc"},
         {"a.doc", "b.doc"}},
        {"kept aside by rename, the second fails where the first had none", false, 2, {"a.doc", "b.doc"}, {"b.doc"}},
        {"kept aside by a link, the second fails after the first was placed", true, 2, {"a.doc", "b.doc"},
         {"a.doc", "b.doc"}},
    };
    for (const Case& c : cases) {
        // Begins each case with an empty folder, since the cases reuse the same names.
        fs::remove_all(w);
        std::vector<std::string> files;
        std::vector<std::string> signedFiles;
        for (const std::string& name : c.files) {
            WriteFile(w / name, "doc " + name);
            files.push_back((w / name).string());
            signedFiles.push_back(files.back() + ".ent");
        }
        // The name is appended so that the old files differ: 256 bytes and then "a.doc" or
        // "b.doc". Backups restored to the wrong targets would be noticed.
        for (const std::string& name : c.olds)
            WriteFile(w / (name + ".ent"), old + name);
        // Taken before signing and compared afterwards. In the third case it holds a.doc, b.doc
        // and b.doc.ent, so an a.doc.ent that was placed first must be gone again.
        const auto before = ListTreeNames(w);

        m_prompter.Clear();
        CPlacingFails signer(m_bin, c.bLinks, c.nFailingPlace);
        std::string result;
        m_runner.Then(Login(m_profile, m_password));
        EXPECT_FALSE(signer.SignFiles(files, signedFiles, 1, result)) << c.what;
        EXPECT_TRUE(IsSignerErrorText(result)) << c.what;
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E10017 - Unable to carry out the command.\nThe "
                                                               "signed file cannot be written. (-3001)"})
            << c.what;
        for (const std::string& name : c.olds)
            EXPECT_EQ(ReadFile(w / (name + ".ent")), old + name) << c.what << ": " << name;
        // Nothing new, nothing kept aside or staged is left.
        EXPECT_EQ(ListTreeNames(w), before) << c.what;
    }
}

TEST_F(SignerTest, PathsTheLibraryCannotTakeAreRefusedBeforeTheLogin)
{
    // The file exists, so the refusal comes from the '|' in its path and not from a missing file.
    WriteFile(m_tmp / "w" / "a|b.doc", "x");
    CNetrustSigner signer(m_bin);
    std::string result;
    EXPECT_FALSE(signer.SignFiles({(m_tmp / "w" / "a|b.doc").string()}, {(m_tmp / "w" / "a|b.doc.ent").string()}, 1,
                                  result));
    EXPECT_TRUE(IsSignerErrorText(result));
    // No Login step was queued, and none was needed: the path is checked before the user is asked
    // for a password.
    EXPECT_TRUE(m_runner.Dialogs().empty());
    // An empty list of files is a failure as well, not a success with nothing to do.
    EXPECT_FALSE(signer.SignFiles({}, {}, 1, result));
}

// Needs VARNEL_STAGE_BIN to name a folder with the built signer library; without it the test stops
// at the assertion.
TEST(DigitalSignerLoader, InstalledOrNot)
{
    CTempDir tmp;
    const char* stage = std::getenv("VARNEL_STAGE_BIN");
    ASSERT_NE(stage, nullptr);
    fs::create_directories(tmp / "empty");
    WriteFile(tmp / "garbage" / kNetrustSignerLibrary, "not a library");
    fs::create_directories(tmp / "nofactory");
    // A real library that loads under the expected name but lacks the signer's factory function.
    fs::copy_file(fs::path(stage) / "libZefsig32.so", tmp / "nofactory" / kNetrustSignerLibrary);
    // Besides the three folders, a relative path and an empty one must give null, so the loader
    // does not search from the current directory.
    for (const std::string& bin : {(tmp / "empty").string(), (tmp / "garbage").string(),
                                   (tmp / "nofactory").string(), std::string("BIN"), std::string()})
        EXPECT_EQ(CreateDigitalSigner(bin), nullptr) << bin;
    // Succeeds after five failures in the same process, so an earlier miss is not remembered.
    EXPECT_NE(CreateDigitalSigner(stage), nullptr);

    // Tests put a signer of their own in its place.
    int made = 0;
    // From here on the installed factory answers, even for the folder that has just worked; its
    // null result is passed on as it is.
    SetDigitalSignerFactory([&made](const std::string&) {
        ++made;
        return std::unique_ptr<CDigitalSigner>();
    });
    EXPECT_EQ(CreateDigitalSigner(stage), nullptr);
    EXPECT_EQ(made, 1);
    // Takes the lambda out again. It refers to the local variable made, which ends with this test.
    SetDigitalSignerFactory({});

    // The marker counts wherever it stands in the text, as "xV3Err" shows, while a bare "Err" is
    // not enough.
    struct Case {
        const char* text;
        bool error;
    } cases[] = {{"V7Err: x", true}, {"xV3Err", true}, {"Orig. File Name = a;", false}, {"Err", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSignerErrorText(c.text), c.error) << c.text;
}

} // namespace
