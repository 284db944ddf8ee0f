/*
 * Drives the signing and verifying calls with real keys made for each test. SetUp prepares the
 * environment, then the keys, the profile and the ini file, and Sign and Verify hand those stored
 * paths and the password to the library and turn its buffers into strings. The environment
 * variables, the clock and the fault hook live outside the fixture object, so TearDown resets them
 * for the next test.
 */
#pragma once
// A test authority, a signer with a PKCS#12 profile under a random password, the
// toolkit's ini file naming the authority, a fixed signing clock, and the
// temporary directory pointed into the test's own folder, so that a test sees
// every file the library leaves behind.

#include "Entrust.h"
#include "SigningTestUtil.h"
#include "TestPki.h"
#include "Zefsig32.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// 02 Jan 2004 10:11:12 UTC.
inline constexpr std::time_t kFixedSigningTime = 1073038272;

// The -1 values and empty strings stand until Verify fills them. The four lists are collected
// apart from signerCount, so a test can compare their lengths with it.
struct VerifyOutcome {
    int rc = -1;
    std::string report;
    std::string names;
    std::string error;
    int signerCount = -1;
    std::vector<std::string> signerNames, subjects, times, serials;
};

class SigningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetrustLogOff();
        // Signing times print in local time: the tests read them in UTC.
        m_oldTz = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // An unset variable is kept as an empty string. The value is copied because setenv may
        // invalidate the pointer that getenv gave.
        m_oldTmp = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
        // ListTree throws on a missing folder, so TempLeftovers needs this one even when nothing
        // was ever put in it.
        std::filesystem::create_directories(m_tmp / "tmp");
        ::setenv("TMPDIR", (m_tmp / "tmp").c_str(), 1);
        m_pki = std::make_unique<CTestPki>(m_tmp / "pki");
        m_password = RandomPassword();
        m_signer = m_pki->MakeSigner();
        m_profile = m_pki->WriteProfile(m_signer, "signer.p12", m_password).string();
        m_ini = (m_tmp / "pki" / "Netrust.ini").string();
        WriteToolkitIni(m_ini, m_pki->Anchors().string());
        SetEntSigningClock([] { return kFixedSigningTime; });
    }
    void TearDown() override
    {
        NetrustLogOff();
        SetEntSigningClock({});
        SetZefFaultHook({});
        // Empty stands for "was not set", so the variable is removed again instead of being left
        // as an empty value.
        if (m_oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
        if (m_oldTz.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_oldTz.c_str(), 1);
        ::tzset();
    }

    // Signs with the fixture's profile and password unless others are given.
    int Sign(const std::string& list, const std::filesystem::path& output, int failIfExists = 1,
             int deleteSources = 0, std::string* error = nullptr, const std::string* profile = nullptr,
             const std::string* password = nullptr)
    {
        char profileBuffer[ZEF_PROFILE_SIZE] = "";
        const std::string p = profile != nullptr ? *profile : m_profile;
        // A path of ZEF_PROFILE_SIZE characters or more is cut to leave room for the terminator.
        std::snprintf(profileBuffer, sizeof profileBuffer, "%s", p.c_str());
        std::string out = output.string();
        // Seeded so that a call which writes no error text comes back as "stale", not as an empty
        // text.
        char text[ZEF_ERROR_TEXT_SIZE] = "stale";
        const int rc = SignFiles(m_ini.c_str(), profileBuffer, (password != nullptr ? *password : m_password).c_str(),
                                 list.c_str(), out.data(), failIfExists, text, deleteSources);
        if (error != nullptr)
            *error = text;
        return rc;
    }

    VerifyOutcome Verify(const std::filesystem::path& file, const std::string& folder, int replace = 1,
                         int checkConflicts = 0, int reportSize = ZEF_VERIFY_REPORT_SIZE,
                         int signerTextSize = ZEF_SIGNER_TEXT_SIZE)
    {
        // One byte more than the library is told of: with reportSize 100, index 100 must still
        // hold '#' after the call.
        std::vector<char> report(static_cast<std::size_t>(reportSize) + 1, '#');
        std::vector<char> names(ZEF_VERIFY_NAMES_SIZE, '#');
        // One block serves four lists: signer i of list a is at a * ZEF_MAX_SIGNERS + i, so the
        // first time (a = 2) is at 2 * ZEF_MAX_SIGNERS. Zero filling makes unused slots read as
        // empty.
        std::array<std::vector<char>, 4 * ZEF_MAX_SIGNERS> buffers;
        std::array<char*, ZEF_MAX_SIGNERS> arrays[4];
        for (int a = 0; a < 4; ++a)
            for (int i = 0; i < ZEF_MAX_SIGNERS; ++i) {
                buffers[a * ZEF_MAX_SIGNERS + i].assign(static_cast<std::size_t>(signerTextSize), '\0');
                arrays[a][i] = buffers[a * ZEF_MAX_SIGNERS + i].data();
            }
        char text[ZEF_ERROR_TEXT_SIZE] = "stale";
        VerifyOutcome o;
        o.rc = UnsignVerifyFilesEx(m_ini.c_str(), m_profile.c_str(), m_password.c_str(), file.c_str(), folder.c_str(),
                                   report.data(), reportSize, names.data(), static_cast<int>(names.size()),
                                   &o.signerCount, arrays[0].data(), arrays[1].data(), arrays[2].data(),
                                   arrays[3].data(), signerTextSize, replace, checkConflicts, text);
        EXPECT_EQ(report[static_cast<std::size_t>(reportSize)], '#') << "report written past its buffer";
        o.report = report.data();
        o.names = names.data();
        o.error = text;
        // The order must match arrays[0] to arrays[3] in the call above. Each list ends at its
        // first empty slot.
        std::vector<std::string>* lists[4] = {&o.signerNames, &o.subjects, &o.times, &o.serials};
        for (int a = 0; a < 4; ++a)
            for (int i = 0; i < ZEF_MAX_SIGNERS && arrays[a][i][0] != '\0'; ++i)
                lists[a]->push_back(arrays[a][i]);
        return o;
    }

    // Everything left in the temporary directory (the library's work folders).
    std::vector<std::string> TempLeftovers() const { return ListTree(m_tmp / "tmp"); }

    // Declared first so that it is destroyed last, after m_pki, whose files lie inside it.
    CTempDir m_tmp;
    std::string m_oldTmp;
    std::string m_oldTz;
    std::unique_ptr<CTestPki> m_pki;
    std::string m_password;
    CTestIdentity m_signer;
    std::string m_profile;
    std::string m_ini;
};
