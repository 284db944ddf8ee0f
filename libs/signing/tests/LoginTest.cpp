// The certificate login: a profile and its password, a token and its PIN, the
// login the library keeps, and where the password must never turn up.

#include "Login.h"
#include "MessageTable.h"
#include "SigningFixture.h"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct LoginResult {
    int rc = -1;
    std::string profile;
    std::string error;
};

// Calls NewLogin with a writable profile buffer, because a successful login writes the profile it
// used back into it. snprintf cuts a path that does not fit and still ends it with a zero. The
// error text starts as "stale", so the empty text expected in the table shows that the call
// cleared it.
LoginResult DoNewLogin(const std::string& ini, const std::string& profile, const std::string& password)
{
    char buffer[ZEF_PROFILE_SIZE] = "";
    std::snprintf(buffer, sizeof buffer, "%s", profile.c_str());
    char error[ZEF_ERROR_TEXT_SIZE] = "stale";
    LoginResult r;
    r.rc = NewLogin(ini.c_str(), buffer, password.c_str(), error);
    r.profile = buffer;
    r.error = error;
    return r;
}

class LoginTest : public SigningTest {};

TEST_F(LoginTest, NewLoginCasesAsATable)
{
    // This file exists and can be read but holds no profile. It gets past the check for a missing
    // file and has to fail when it is opened as a profile.
    WriteFile(m_tmp / "garbage.p12", TestBytes(3000, 7));
    const std::string longProfile = (m_tmp / std::string(270, 'p')).string();
    // The first row has a missing ini, a missing profile and an empty password at once; its 501
    // fixes that the ini is checked first. An empty profile asks for a token instead of a file,
    // which gives 505 as long as the ini lists none. The row that succeeds stands last, so no
    // later row runs with its login still kept.
    struct Case {
        const char* what;
        std::string ini;
        std::string profile;
        std::string password;
        int rc;
        std::string text;
    } cases[] = {
        {"missing ini, before profile and password", (m_tmp / "none.ini").string(), "/no/profile", "", 501,
         "E9501 - Unable to login to the Netrust server : The initialization file Netrust.ini file cannot be "
         "located."},
        {"missing profile", m_ini, (m_tmp / "none.p12").string(), m_password, 502,
         "E9502 - Unable to login to the Netrust server : The Netrust profile file cannot be located."},
        {"profile path longer than its buffer", m_ini, longProfile, m_password, 502,
         "E9502 - Unable to login to the Netrust server : The Netrust profile file cannot be located."},
        {"empty password", m_ini, m_profile, "", 503,
         "E9503 - Unable to login to the Netrust server : You have entered an invalid user ID or password."},
        {"no token listed", m_ini, "", m_password, 505,
         "E9505 - Unable to login to the Netrust server : Netrust.ini file cannot be found or invalid. Please check "
         "your smart-card reader connection/smart-card driver/card insertion."},
        {"wrong password", m_ini, m_profile, m_password + "x", ENT_BAD_PASSWORD, ""},
        {"not a profile", m_ini, (m_tmp / "garbage.p12").string(), m_password, ENT_PROFILE_UNREADABLE, ""},
        {"right password", m_ini, m_profile, m_password, 0, ""},
    };
    for (const Case& c : cases) {
        const LoginResult r = DoNewLogin(c.ini, c.profile, c.password);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.error, c.text) << c.what;
        // A failed login keeps none; a successful one gives back the profile used.
        EXPECT_EQ(KeptLogin() != nullptr, c.rc == 0) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(r.profile, m_profile);
        }
    }
}

TEST_F(LoginTest, TheKeptLoginSignsUntilLogOff)
{
    WriteFile(m_tmp / "plan.doc", "plan");
    const std::string list = (m_tmp / "plan.doc").string();
    // An empty string is passed on as an empty profile or password, while a null pointer makes the
    // fixture use its own. Signing with both empty can therefore succeed only through the kept
    // login.
    const std::string noPassword;
    ASSERT_EQ(DoNewLogin(m_ini, m_profile, m_password).rc, 0);
    EXPECT_EQ(Sign(list, m_tmp / "a.ent", 1, 0, nullptr, &noPassword, &noPassword), 0);

    // Side files the original toolkit made beside a profile are not the stand-in's to delete.
    for (const char* ext : {".cch", ".crl", ".rch", ".tkn"})
        WriteFile(m_tmp / "pki" / (std::string("signer") + ext), "x");
    // Logging off twice returns 0 both times, so a caller need not know whether a login is kept.
    EXPECT_EQ(NetrustLogOff(), 0);
    EXPECT_EQ(NetrustLogOff(), 0);
    EXPECT_TRUE(fs::exists(m_tmp / "pki" / "signer.tkn"));
    std::string error;
    // The profile is given but the password is empty. The 503 proves that the login is really
    // gone, since the same call would otherwise have signed.
    EXPECT_EQ(Sign(list, m_tmp / "b.ent", 1, 0, &error, &m_profile, &noPassword), 503);

    // SignFiles logs in itself when none is kept, and keeps that login.
    EXPECT_EQ(Sign(list, m_tmp / "c.ent"), 0);
    ASSERT_NE(KeptLogin(), nullptr);
    EXPECT_EQ(KeptLogin()->Profile(), m_profile);
    // Works with an empty profile and password again, now on the login that the signing call
    // before it kept.
    EXPECT_EQ(Sign(list, m_tmp / "d.ent", 1, 0, nullptr, &noPassword, &noPassword), 0);
}

TEST_F(LoginTest, ThePasswordIsInNoFileOrText)
{
    WriteFile(m_tmp / "work" / "plan.doc", "the plan");
    const fs::path archive = m_tmp / "work" / "plan.doc.ent";
    std::string error;
    // The wrong password contains the right one, so the search for the right one also finds a
    // message that repeats what was typed.
    const std::string wrong = m_password + "Q";
    EXPECT_EQ(Sign((m_tmp / "work" / "plan.doc").string(), archive, 1, 0, &error, nullptr, &wrong), ENT_BAD_PASSWORD);
    EXPECT_EQ(error.find(m_password), std::string::npos);
    ASSERT_EQ(Sign((m_tmp / "work" / "plan.doc").string(), archive, 1, 0, &error), 0) << error;
    const VerifyOutcome v = Verify(archive, (m_tmp / "out").string());
    ASSERT_EQ(v.rc, 0) << v.error;
    for (const std::string& text : {v.report, v.names, v.error, error})
        EXPECT_EQ(text.find(m_password), std::string::npos);

    // Neither in a file written (the profile holds it only as a key derivation),
    // nor in the status log of the current folder.
    std::vector<fs::path> files;
    // Runs after signing and verifying, so the walk covers the archive and the extracted files as
    // well as the inputs.
    for (const auto& e : fs::recursive_directory_iterator(m_tmp.Path()))
        if (e.is_regular_file() && e.path() != m_profile)
            files.push_back(e.path());
    // The status log lies in the current folder, outside the temporary one, so the walk misses it.
    // It may not exist, which is no failure.
    if (fs::exists("test.log"))
        files.push_back("test.log");
    for (const fs::path& file : files)
        EXPECT_EQ(ReadFile(file).find(m_password), std::string::npos) << file;
}

TEST_F(LoginTest, TokenLoginSignsAndVerifies)
{
    // The test needs a software token. Without the module it is skipped and not failed, so the
    // suite still runs on machines that lack it.
    if (CTestToken::Module().empty())
        GTEST_SKIP() << "SoftHSM2 is not installed";
    CTestSignerOptions options;
    options.commonName = "Lim Bee Hoon";
    options.serialNumber = "S7654321B";
    options.rsa = true;
    const CTestIdentity holder = m_pki->MakeSigner(options);
    const std::string pin = RandomPassword();
    // The token object stays alive to the end of the test, because the login and the signature
    // below use it. Its label comes back later as part of the profile text.
    CTestToken token(m_tmp / "hsm", "VarnelCard", pin, holder);
    // The ini is rewritten with the path of the module, which is how an empty profile can lead to
    // the token.
    WriteToolkitIni(m_ini, m_pki->Anchors().string(), CTestToken::Module());

    // No module: no token.
    const std::string noModuleIni = (m_tmp / "nomodule.ini").string();
    // Here the module is a bare file name and not a path. The login answers 505 although the token
    // exists and the PIN is right.
    WriteToolkitIni(noModuleIni, m_pki->Anchors().string(), "libsofthsm2.so");
    EXPECT_EQ(DoNewLogin(noModuleIni, "", pin).rc, 505);

    // A wrong PIN gives the same code as a wrong profile password, so callers handle both alike.
    EXPECT_EQ(DoNewLogin(m_ini, "", pin + "9").rc, ENT_BAD_PASSWORD);
    const LoginResult r = DoNewLogin(m_ini, "", pin);
    ASSERT_EQ(r.rc, 0) << r.error;
    // The profile went in empty and comes back as a PKCS#11 name built from the token's label.
    EXPECT_EQ(r.profile, "pkcs11:token=VarnelCard");

    WriteFile(m_tmp / "work" / "plan.doc", "signed on the card");
    const std::string none;
    const fs::path archive = m_tmp / "work" / "plan.doc.ent";
    // Profile and password are empty, so the signature must come from the token login kept above.
    ASSERT_EQ(Sign((m_tmp / "work" / "plan.doc").string(), archive, 1, 0, nullptr, &none, &none), 0);
    const VerifyOutcome v = Verify(archive, (m_tmp / "out").string());
    ASSERT_EQ(v.rc, 0) << v.error;
    // The report joins its parts with semicolons, and the signer's entry is the common name, a
    // comma, the serial number and the signing time. That time is a constant here, so it can't
    // come from the running clock.
    EXPECT_EQ(v.report, "Orig. File Name = plan.doc;Total No. of signers = 1;Signer Name = Lim Bee Hoon,S7654321B "
                        "02 Jan 2004 10:11:12");
    EXPECT_EQ(ReadFile(m_tmp / "out" / "plan.doc"), "signed on the card");
}

} // namespace
