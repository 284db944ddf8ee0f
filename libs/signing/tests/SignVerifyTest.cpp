// Signing and verification: archives other tools can read and write, the
// signing and verification rules, the report, hostile archives and zips, and
// failures made on purpose part way.

#include "Golden.h"
#include "Login.h"
#include "MessageTable.h"
#include "SigningFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// Builds the file list in the form Sign takes, with "|" between paths and none at the end. A
// trailing bar would count as an empty entry, which signing refuses with 506.
std::string Join(const std::vector<fs::path>& paths)
{
    std::string list;
    for (const fs::path& p : paths)
        list += (list.empty() ? "" : "|") + p.string();
    return list;
}

// Adds archives made by the openssl command to the signing fixture. With them a test can give
// Verify an archive that the code under test did not write, or one whose signature is good while
// its content is not.
class SignVerifyTest : public SigningTest {
protected:
    // An archive made by the openssl command: zip content, signed, DER.
    void OpensslSign(const fs::path& content, const fs::path& archive, const CTestIdentity& signer,
                     const std::vector<std::string>& extra = {})
    {
        // openssl takes its signer from a file, so the identity is written out first.
        const fs::path pem = m_pki->WritePem(signer, "openssl-signer.pem");
        // -nodetach puts the zip inside the CMS structure, where verification looks for it, and
        // -binary keeps openssl from converting line ends, which would damage a zip. -certfile
        // adds the anchor certificates to those carried in the archive.
        std::vector<std::string> argv = {"openssl", "cms", "-sign", "-nodetach", "-binary", "-outform", "DER",
                                         "-in", content.string(), "-signer", pem.string(), "-certfile",
                                         m_pki->Anchors().string(), "-out", archive.string()};
        // Further options go at the end of the command; "-stream", for example, changes the
        // encoding from DER to BER with indefinite lengths.
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::string output;
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on without the archive and fails at a later check, so the first failure in the log is
        // the one to read.
        ASSERT_EQ(RunCommand(argv, &output), 0) << output;
    }
    // Signs a zip with entries chosen freely, such as "../x" or a link. As the signature and the
    // signer are good, verification gets as far as the content, and a refusal comes from the
    // entry.
    void SignedZip(const fs::path& archive, const std::vector<ZipTestEntry>& entries)
    {
        const fs::path content = m_tmp / "content-made.zip";
        MakeTestZip(content, entries);
        OpensslSign(content, archive, m_signer);
        // The archive carries the zip inside it, so the separate copy is no longer needed and does
        // not lie about in the test folder.
        fs::remove(content);
    }
};

// Takes an archive apart with openssl and unzip alone, so that an error made the same way in
// signing and verifying cannot hide itself.
TEST_F(SignVerifyTest, ArchivesPassOpensslAndUnzip)
{
    WriteFile(m_tmp / "in" / "plan.doc", TestBytes(70000, 3));
    WriteFile(m_tmp / "in" / "notes.txt", "notes\n");
    const fs::path archive = m_tmp / "out.ent";
    std::string error;
    // The two numbers are fail-if-exists and delete-sources. The sources are kept, and no output
    // stands at this path yet, so fail-if-exists has nothing to object to.
    ASSERT_EQ(Sign(Join({m_tmp / "in" / "plan.doc", m_tmp / "in" / "notes.txt"}), archive, 1, 0, &error), 0) << error;
    EXPECT_EQ(error, "");
    EXPECT_NE(zefAfxIsEntFile(archive.c_str()), 0);
    // Only the owner may read or write the archive. The mask leaves out the set-id and sticky
    // bits, which are not part of the comparison.
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    std::string output;
    const fs::path content = m_tmp / "content.zip";
    // This checks the signature and the signer's chain up to the anchors, and -out writes the zip
    // from inside for the unzip calls below.
    ASSERT_EQ(RunCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", archive.string(), "-CAfile",
                          m_pki->Anchors().string(), "-out", content.string()},
                         &output),
              0)
        << output;
    EXPECT_EQ(RunCommand({"unzip", "-t", content.string()}, &output), 0) << output;
    EXPECT_EQ(RunCommand({"unzip", "-Z1", content.string()}, &output), 0);
    // -Z1 prints one entry name per line in stored order. The names come without their folder and
    // in the order of the list given to Sign, not sorted.
    EXPECT_EQ(output, "plan.doc\nnotes.txt\n");
    // DER with the signing time as a signed attribute.
    EXPECT_EQ(RunCommand({"openssl", "asn1parse", "-inform", "DER", "-in", archive.string()}, &output), 0);
    EXPECT_NE(output.find("signingTime"), std::string::npos);
    // The time is a UTCTime: year, month, day, hour, minute and second with two digits each, then
    // Z. Its last six digits, 101112, are the 10:11:12 of the fixed signing time that the reports
    // show.
    EXPECT_NE(output.find(":040102101112Z"), std::string::npos);
    EXPECT_EQ(TempLeftovers(), std::vector<std::string>{});
}

TEST_F(SignVerifyTest, ArchivesOfTheOpensslCommandVerify)
{
    WriteFile(m_tmp / "plan.doc", "made elsewhere");
    std::string output;
    // -j stores the bare name "plan.doc". With its folder the entry would hold a slash, and such
    // an entry in a signed archive is refused.
    ASSERT_EQ(RunCommand({"zip", "-j", "-q", (m_tmp / "content.zip").string(), (m_tmp / "plan.doc").string()}, &output),
              0);
    // DER as we write it, and BER with indefinite lengths (read whole).
    struct Case {
        const char* what;
        std::vector<std::string> extra;
    } cases[] = {{"DER", {}}, {"streamed BER", {"-stream"}}};
    // Verify makes a missing output folder only one level deep. The cases write to "out/<what>",
    // so "out" has to be there beforehand.
    fs::create_directories(m_tmp / "out");
    for (const Case& c : cases) {
        const fs::path archive = m_tmp / "plan.doc.ent";
        // Both cases use the same archive name; removing the file makes sure the second cannot
        // verify what the first left behind.
        fs::remove(archive);
        OpensslSign(m_tmp / "content.zip", archive, m_signer, c.extra);
        const VerifyOutcome v = Verify(archive, (m_tmp / "out" / c.what).string());
        ASSERT_EQ(v.rc, 0) << c.what << ": " << v.error;
        EXPECT_EQ(v.names, "plan.doc") << c.what;
        EXPECT_EQ(v.signerCount, 1) << c.what;
        // The expected piece stops after the serial part, because openssl stamps the signing time
        // from the real clock and the time that follows differs from run to run.
        EXPECT_NE(v.report.find("Total No. of signers = 1;Signer Name = Tan Ah Kow,S1234567A "), std::string::npos)
            << c.what;
        EXPECT_EQ(ReadFile(m_tmp / "out" / c.what / "plan.doc"), "made elsewhere") << c.what;
    }
}

// Follows one file through signing and verifying and looks at each thing Verify hands back: the
// report, the signer arrays and the extracted file itself.
TEST_F(SignVerifyTest, OneFileReportAndItsSigningTime)
{
    WriteFile(m_tmp / "work" / "plan.doc", "plan");
    const fs::path archive = m_tmp / "work" / "plan.doc.ent";
    ASSERT_EQ(Sign((m_tmp / "work" / "plan.doc").string(), archive), 0);
    const VerifyOutcome v = Verify(archive, (m_tmp / "out").string());
    ASSERT_EQ(v.rc, 0) << v.error;
    // The report ends without a line break while the golden file ends with one, so it is added for
    // the comparison.
    EXPECT_TRUE(MatchesGolden(v.report + "\n", SourcePath("libs/signing/tests/golden/verify-one-file.txt")));
    EXPECT_EQ(v.names, "plan.doc");
    EXPECT_EQ(v.signerNames, std::vector<std::string>{"Tan Ah Kow"});
    EXPECT_EQ(v.subjects, std::vector<std::string>{"C=SG, O=Morvik Test, serialNumber=S1234567A + CN=Tan Ah Kow"});
    EXPECT_EQ(v.times, std::vector<std::string>{"02 Jan 2004 10:11:12"});
    EXPECT_EQ(v.serials, std::vector<std::string>{}); // no ":" after the serial number
    // The extracted file is dated by the signing time, not by any file time.
    struct stat st {};
    // The modification time is read with stat because it compares directly with kFixedSigningTime
    // in seconds.
    ASSERT_EQ(::stat((m_tmp / "out" / "plan.doc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, kFixedSigningTime);
    EXPECT_EQ(ReadFile(m_tmp / "out" / "plan.doc"), "plan");
    EXPECT_EQ(ListTree(m_tmp / "out"), std::vector<std::string>{"plan.doc"});
    EXPECT_EQ(TempLeftovers(), std::vector<std::string>{});
}

// The report finds its serial part by searching the subject text, so the order of the subject's
// parts decides what is shown. The cases vary that order and run from signing to report, each with
// a signer of its own.
TEST_F(SignVerifyTest, SerialPartsAndNumbersOfSigners)
{
    struct Case {
        const char* ou;
        const char* serial;
        // True gives serialNumber a part of its own, set off by commas; false joins it with CN by
        // "+" in one part. DER sorts joined members by their encoded bytes, the shorter here
        // first. "S1234567A" has 9 characters and comes before the 10 of "Tan Ah Kow", but
        // "NRIC:S1234567A" has 14 and comes after. That is why "+ CN=" follows the serial number
        // in the first case and not in the third.
        bool serialOwnPart;
        const char* subject;
        const char* reportSigner;  // name, serial part, time
        // What stands before the ":" in the serial number, "NRIC" for "NRIC:S1234567A". Without a
        // ":" nothing is added, so the array is empty and not an array with an empty string.
        std::vector<std::string> serials;
    } cases[] = {
        // The serial part ends before "+ cn=".
        {"", "S1234567A", false, "C=SG, O=Morvik Test, serialNumber=S1234567A + CN=Tan Ah Kow",
         "Tan Ah Kow,S1234567A 02 Jan 2004 10:11:12", {}},
        // Without "+ cn=" after it: up to "ou=", then "ou=" up to its ",".
        {"Planning", "S1234567A", true, "C=SG, O=Morvik Test, serialNumber=S1234567A, OU=Planning, CN=Tan Ah Kow",
         "Tan Ah Kow,S1234567A, OU=Planning,02 Jan 2004 10:11:12", {}},
        // Neither "+ cn=" nor "ou=" after it: no serial part. A ":" ends the
        // serial number of the signer arrays.
        {"", "NRIC:S1234567A", false, "C=SG, O=Morvik Test, CN=Tan Ah Kow + serialNumber=NRIC:S1234567A",
         "Tan Ah Kow,02 Jan 2004 10:11:12", {"NRIC"}},
        // Without serialNumber= the serial part is empty.
        {"", "", false, "C=SG, O=Morvik Test, CN=Tan Ah Kow", "Tan Ah Kow,02 Jan 2004 10:11:12", {}},
    };
    for (const Case& c : cases) {
        CTestSignerOptions options;
        options.organisationalUnit = c.ou;
        options.serialNumber = c.serial;
        options.serialOwnPart = c.serialOwnPart;
        const CTestIdentity id = m_pki->MakeSigner(options);
        const std::string password = RandomPassword();
        const std::string profile = m_pki->WriteProfile(id, "case.p12", password).string();
        // A login is kept from one call to the next. Logging off makes Sign log in with this
        // case's profile, so the archive is not signed by the signer of the case before.
        NetrustLogOff();
        WriteFile(m_tmp / "plan.doc", "plan");
        // Sign is called with fail-if-exists below, so the archive of the case before would make
        // it fail with 508.
        fs::remove(m_tmp / "case.ent");
        ASSERT_EQ(Sign((m_tmp / "plan.doc").string(), m_tmp / "case.ent", 1, 0, nullptr, &profile, &password), 0);
        fs::remove_all(m_tmp / "out");
        const VerifyOutcome v = Verify(m_tmp / "case.ent", (m_tmp / "out").string());
        ASSERT_EQ(v.rc, 0) << v.error;
        // For one file with one signer the report is three parts joined by ";", with none after
        // the last.
        EXPECT_EQ(v.report, std::string("Orig. File Name = plan.doc;Total No. of signers = 1;Signer Name = ") +
                                c.reportSigner)
            << c.serial;
        EXPECT_EQ(v.serials, c.serials) << c.serial;
        EXPECT_EQ(v.subjects, std::vector<std::string>{c.subject});
    }
}

// Each row sets up a folder, signs and then looks at what is left in it. The functions in a row
// run in the order prepare, list, Sign, check, and the rows do not depend on one another because
// the loop clears the folders and the login between them.
TEST_F(SignVerifyTest, SigningRulesAsATable)
{
    struct Case {
        const char* what;
        // Starts from an empty folder w and creates the inputs, and the old output where the row
        // needs one.
        std::function<void()> prepare;
        std::function<std::string()> list;
        fs::path output;
        int failIfExists;
        int deleteSources;
        int rc;
        // Runs after the return code and error text were compared, and looks only at files. It
        // runs for failing rows too, where it shows that nothing was changed.
        std::function<void()> check;
    };
    const fs::path w = m_tmp / "w";
    // Lists what is in w. Comparing the whole list shows files that should not be there as well as
    // those that should.
    auto files = [w] { return ListTree(w); };
    using V = std::vector<std::string>;
    const std::string noPassword;
    // In the second row the input is spelled "./a.doc" and the output "a.doc", with delete-sources
    // on. The two have to be recognised as one file in spite of the spelling; comparing the
    // strings would take the finished archive for a source and delete it.
    Case cases[] = {
        {"in place: the archive stands at the file's path, no temporary beside it",
         [&] { WriteFile(w / "a.doc", "doc a"); }, [&] { return (w / "a.doc").string(); }, w / "a.doc", 0, 0, 0,
         [&] {
             EXPECT_EQ(files(), V{"a.doc"});
             EXPECT_NE(zefAfxIsEntFile((w / "a.doc").c_str()), 0);
         }},
        {"in place with delete sources keeps the archive", [&] { WriteFile(w / "a.doc", "doc a"); },
         [&] { return (w / "./a.doc").string(); }, w / "a.doc", 0, 1, 0,
         [&] { EXPECT_NE(zefAfxIsEntFile((w / "a.doc").c_str()), 0); }},
        {"an input archive goes in zipped and stays; a user's x.ent.ZIP is not touched",
         [&] {
             WriteFile(w / "x.txt", "x");
             // Signs with delete-sources, so x.txt is gone and only x.ent remains; this is why the
             // listing in the check has no x.txt.
             ASSERT_EQ(Sign((w / "x.txt").string(), w / "x.ent", 1, 1), 0);
             // A file of the user's with a name that a temporary zip of x.ent might easily be
             // given. It has to keep both its name and its content.
             WriteFile(w / "x.ent.ZIP", "mine");
         },
         [&] { return (w / "x.ent").string(); }, w / "y.ent", 1, 1, 0,
         [&] {
             // x.ent is still here although the row asks for sources to be deleted: an input that
             // is itself an archive is kept.
             EXPECT_EQ(files(), (V{"x.ent", "x.ent.ZIP", "y.ent"}));
             EXPECT_EQ(ReadFile(w / "x.ent.ZIP"), "mine");
             const VerifyOutcome v = Verify(w / "y.ent", (m_tmp / "out").string());
             EXPECT_EQ(v.rc, 0) << v.error;
             EXPECT_EQ(v.names, "x.txt");
             // The inner and the outer signature both count, although the same person made them,
             // so one document has two signers.
             EXPECT_NE(v.report.find("Total No. of signers = 2;"), std::string::npos) << v.report;
         }},
        {"a missing entry fails before the login", [&] { WriteFile(w / "a.doc", "a"); },
         [&] { return (w / "a.doc").string() + "|" + (w / "gone.doc").string(); }, w / "a.ent", 1, 0, 506,
         [&] { EXPECT_EQ(files(), V{"a.doc"}); }},
        {"an empty entry", [&] { WriteFile(w / "a.doc", "a"); }, [&] { return (w / "a.doc").string() + "|"; },
         w / "a.ent", 1, 0, 506, [] {}},
        {"a folder is not a file", [&] { fs::create_directories(w / "dir"); }, [&] { return (w / "dir").string(); },
         w / "a.ent", 1, 0, 506, [] {}},
        {"an output name the checks refuse", [&] { WriteFile(w / "a.doc", "a"); },
         [&] { return (w / "a.doc").string(); }, w / "a?.ent", 1, 0, 507, [&] { EXPECT_EQ(files(), V{"a.doc"}); }},
        {"an existing output with fail-if-exists",
         [&] {
             WriteFile(w / "a.doc", "a");
             WriteFile(w / "a.ent", "old");
         },
         [&] { return (w / "a.doc").string(); }, w / "a.ent", 1, 0, 508,
         [&] { EXPECT_EQ(ReadFile(w / "a.ent"), "old"); }},
        {"an existing output replaced",
         [&] {
             WriteFile(w / "a.doc", "a");
             WriteFile(w / "a.ent", "old");
         },
         [&] { return (w / "a.doc").string(); }, w / "a.ent", 0, 0, 0,
         [&] { EXPECT_NE(zefAfxIsEntFile((w / "a.ent").c_str()), 0); }},
        {"two files of one name (without case) cannot share the archive",
         [&] {
             // The folders differ, but an archive stores bare names, and these two differ only in
             // case. On a file system that ignores case one would overwrite the other on
             // extraction, so signing refuses the pair.
             WriteFile(w / "1" / "plan.doc", "1");
             WriteFile(w / "2" / "PLAN.doc", "2");
         },
         [&] { return (w / "1" / "plan.doc").string() + "|" + (w / "2" / "PLAN.doc").string(); }, w / "a.ent", 1, 0,
         ZE_PARMS, [&] { EXPECT_FALSE(fs::exists(w / "a.ent")); }},
        {"delete sources deletes the inputs only after signing",
         [&] {
             WriteFile(w / "a.doc", "a");
             WriteFile(w / "b.doc", "b");
         },
         [&] { return (w / "a.doc").string() + "|" + (w / "b.doc").string(); }, w / "ab.ent", 1, 1, 0,
         [&] { EXPECT_EQ(files(), V{"ab.ent"}); }},
    };
    for (Case& c : cases) {
        // The rows reuse names such as a.doc and a.ent, so both folders are emptied before the
        // next row prepares its files.
        fs::remove_all(w);
        fs::remove_all(m_tmp / "out");
        fs::create_directories(w);
        c.prepare();
        std::string error;
        const int rc = Sign(c.list(), c.output, c.failIfExists, c.deleteSources, &error,
                            c.rc == 506 ? &noPassword : nullptr, c.rc == 506 ? &noPassword : nullptr);
        EXPECT_EQ(rc, c.rc) << c.what << ": " << error;
        char expected[ZEF_ERROR_TEXT_SIZE];
        GetErrorMessage(c.rc, expected);
        // Success needs its own branch: Sign leaves the error empty, while GetErrorMessage has a
        // text for code 0 too, "I9000 - Zip files successfully."
        EXPECT_EQ(error, rc == 0 ? std::string() : std::string(expected)) << c.what;
        c.check();
        EXPECT_EQ(TempLeftovers(), V{}) << c.what;
        // 506 is found without logging in, so no password was needed.
        if (c.rc == 506) {
            EXPECT_EQ(KeptLogin(), nullptr) << c.what;
        }
        // Without this the login of a successful row would still be there in the next, and the
        // check above that a 506 row never logged in would fail.
        NetrustLogOff();
    }
}

// Runs Verify on signed, unsigned and unusable inputs and compares the code, the report and the
// exact content of the output folder. The last column matters in failing rows too, where it shows
// that nothing was extracted.
TEST_F(SignVerifyTest, VerificationRulesAsATable)
{
    const fs::path in = m_tmp / "in";
    const fs::path out = m_tmp / "out";
    // Puts the document into in/src and its archive straight into in, away from the output folder,
    // so that a file found in out can only come from verification or from the row itself.
    auto signOne = [&](const std::string& name, const std::string& text) {
        WriteFile(in / "src" / name, text);
        ASSERT_EQ(Sign((in / "src" / name).string(), in / (name + ".ent")), 0);
    };
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<fs::path()> prepare;  // the file to verify
        int replace;
        // Asks Verify to look for existing files before it writes. If one is found the whole call
        // ends with 12; without the check and with replace off, the existing file simply stays.
        int checkConflicts;
        int rc;
        const char* report;
        // What out holds at the end, including a file the row put there itself: the conflict row
        // expects a.doc because its old copy must survive.
        V outFiles;
    } cases[] = {
        {"a zip holding one archive: the archive is verified, its copy not kept",
         [&] {
             signOne("a.doc", "A");
             MakeTestZip(in / "set.zip", {{"a.doc.ent", ReadFile(in / "a.doc.ent")}});
             return in / "set.zip";
         },
         1, 0, 0, "Orig. File Name = a.doc;Total No. of signers = 1;Signer Name = Tan Ah Kow,S1234567A 02 Jan 2004 10:11:12",
         V{"a.doc"}},
        {"a zip of two plain files: two unsigned records",
         [&] {
             MakeTestZip(in / "two.zip", {{"one.txt", "1"}, {"two.txt", "2"}});
             return in / "two.zip";
         },
         1, 0, 0, "Orig. File Name = one.txt;Orig. File Name = two.txt;", V{"one.txt", "two.txt"}},
        {"the same name twice (without case) is one record",
         [&] {
             MakeTestZip(in / "inner.doc.zip", {{"Plan.doc", "second"}});
             // The two names differ only in case, and one of them is a level deeper, so duplicates
             // have to be found across the whole walk and not just within one zip. The first name
             // met is the one kept.
             MakeTestZip(in / "dup.zip", {{"plan.doc", "first"}, {"inner.doc.zip", ReadFile(in / "inner.doc.zip")}});
             return in / "dup.zip";
         },
         1, 0, 0, "Orig. File Name = plan.doc;", V{"plan.doc"}},
        {"a plain document", [&] {
             WriteFile(in / "plain.doc", "plain");
             return in / "plain.doc";
         },
         1, 0, 514, "", V{}},
        {"a missing file", [&] { return in / "missing.ent"; }, 1, 0, 512, "", V{}},
        {"a conflict stops before anything is written",
         [&] {
             signOne("a.doc", "new");
             WriteFile(out / "a.doc", "existing");
             return in / "a.doc.ent";
         },
         0, 1, 12, "", V{"a.doc"}},
        {"without the conflict check an existing file stays",
         [&] {
             signOne("a.doc", "new");
             // The report still describes the signed file and its signer, although the copy on
             // disk stays the old one: the result is about the archive, not about what was placed.
             WriteFile(out / "a.doc", "existing");
             return in / "a.doc.ent";
         },
         0, 0, 0, "Orig. File Name = a.doc;Total No. of signers = 1;Signer Name = Tan Ah Kow,S1234567A 02 Jan 2004 10:11:12",
         V{"a.doc"}},
        {"more than 100 files", [&] {
             std::vector<ZipTestEntry> entries;
             // 101 entries, one more than the limit of 100 files.
             for (int i = 0; i < 101; ++i)
                 entries.push_back({"f" + std::to_string(i) + ".txt", "x"});
             MakeTestZip(in / "many.zip", entries);
             return in / "many.zip";
         },
         1, 0, 125, "", V{}},
    };
    for (Case& c : cases) {
        fs::remove_all(in);
        fs::remove_all(out);
        fs::create_directories(in);
        fs::create_directories(out);
        const fs::path file = c.prepare();
        const VerifyOutcome v = Verify(file, out.string(), c.replace, c.checkConflicts);
        EXPECT_EQ(v.rc, c.rc) << c.what << ": " << v.error;
        EXPECT_EQ(v.report, c.report) << c.what;
        EXPECT_EQ(ListTree(out), c.outFiles) << c.what;
        if (c.rc == 12) {
            // This text is not taken from the message table: it names the file in the way, which
            // the table's text for 12 could not do.
            EXPECT_EQ(v.error, "File to be extracted already exists : \n" + (out / "a.doc").string()) << c.what;
            EXPECT_EQ(ReadFile(out / "a.doc"), "existing");
        } else if (c.rc != 0) {
            char expected[ZEF_ERROR_TEXT_SIZE];
            GetErrorMessage(c.rc, expected);
            EXPECT_EQ(v.error, expected) << c.what;
        }
        // The row that keeps an existing file is singled out by its flags and its success, since
        // its report and file list look the same as after a real extraction.
        if (c.replace == 0 && c.rc == 0 && fs::exists(out / "a.doc")) {
            EXPECT_EQ(ReadFile(out / "a.doc"), "existing") << c.what;
        }
        // 512 is the row whose file never existed, so it is the one exception to the input still
        // being there afterwards.
        EXPECT_TRUE(fs::exists(file) || c.rc == 512) << c.what << ": the file verified is not touched";
        EXPECT_EQ(TempLeftovers(), V{}) << c.what;
    }
}

TEST_F(SignVerifyTest, OutputFolderAndBuffers)
{
    WriteFile(m_tmp / "plan.doc", "plan");
    ASSERT_EQ(Sign((m_tmp / "plan.doc").string(), m_tmp / "plan.doc.ent"), 0);

    // An empty output folder: the user's own folder in the temporary directory.
    const fs::path own = m_tmp / "tmp" / ("Zefsig32-" + std::to_string(::geteuid()));
    VerifyOutcome v = Verify(m_tmp / "plan.doc.ent", "");
    ASSERT_EQ(v.rc, 0) << v.error;
    EXPECT_EQ(ReadFile(own / "plan.doc"), "plan");
    // Owner only, as extracted documents may be private and the folder lies in a directory that
    // others may use.
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    // ... never through a link put in its place.
    fs::remove_all(own);
    fs::create_directories(m_tmp / "elsewhere");
    // Whoever creates this name first could point it at a folder of their choice, so the link has
    // to be refused with 513 and its target left empty.
    fs::create_directory_symlink(m_tmp / "elsewhere", own);
    v = Verify(m_tmp / "plan.doc.ent", "");
    EXPECT_EQ(v.rc, 513);
    EXPECT_TRUE(fs::is_empty(m_tmp / "elsewhere"));
    // This removes the link itself, not the folder behind it.
    fs::remove(own);

    // A missing output folder is made (one level); one that cannot be, 513.
    v = Verify(m_tmp / "plan.doc.ent", (m_tmp / "new").string());
    EXPECT_EQ(v.rc, 0) << v.error;
    // Three levels are missing here, and only the last may be made, so this fails where "new"
    // above succeeds.
    v = Verify(m_tmp / "plan.doc.ent", (m_tmp / "no" / "such" / "folder").string());
    EXPECT_EQ(v.rc, 513);

    // A report or signer text that does not fit its buffer: 125, nothing placed.
    fs::remove_all(m_tmp / "small");
    // "Orig. File Name = plan.doc;" has 27 characters and "Total No. of signers = 1;" 25 more, so
    // the report is past 40 before the signer is named. It is refused as a whole, not cut.
    v = Verify(m_tmp / "plan.doc.ent", (m_tmp / "small").string(), 1, 0, 40);
    EXPECT_EQ(v.rc, 125);
    EXPECT_EQ(v.report, "");
    // The report has its full room here, so only the signer text can be too small: "Tan Ah Kow"
    // alone has 10 characters and does not fit in 8.
    v = Verify(m_tmp / "plan.doc.ent", (m_tmp / "small").string(), 1, 0, ZEF_VERIFY_REPORT_SIZE, 8);
    EXPECT_EQ(v.rc, 125);
    // is_empty throws when the path does not exist, so this also shows that the folder was made
    // before the call gave up.
    EXPECT_TRUE(fs::is_empty(m_tmp / "small"));
}

// Checks that each kind of bad input gets its own code and leaves no trace: no report, no signer,
// no extracted file, nothing outside the output folder and no temporary file. Most rows alter just
// one thing in an otherwise good input, so that the code can be traced to it.
TEST_F(SignVerifyTest, HostileArchivesAndZips)
{
    const fs::path in = m_tmp / "in";
    const fs::path out = m_tmp / "out";
    const fs::path outside = m_tmp / "outside";
    // A null signer means the fixture's own login through Sign. A given identity is signed for
    // with openssl instead, which needs no profile or login. The checks inside are EXPECT because
    // the lambda returns a path, and ASSERT works only in functions returning void.
    auto signFile = [&](const CTestIdentity* signer) {
        WriteFile(in / "src" / "plan.doc", TestBytes(20000, 9));
        const fs::path archive = in / "plan.doc.ent";
        if (signer == nullptr) {
            EXPECT_EQ(Sign((in / "src" / "plan.doc").string(), archive), 0);
        } else {
            MakeTestZip(in / "c.zip", {{"plan.doc", TestBytes(20000, 9)}});
            OpensslSign(in / "c.zip", archive, *signer);
        }
        return archive;
    };
    // XOR with a value other than zero always changes the byte, so the file is never left intact
    // by chance, and its size stays the same.
    auto flip = [](const fs::path& file, std::size_t at) {
        std::string bytes = ReadFile(file);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        WriteFile(file, bytes);
    };
    CTestSignerOptions selfSigned;
    selfSigned.selfSigned = true;
    const CTestIdentity self = m_pki->MakeSigner(selfSigned);
    CTestSignerOptions expiredOptions;
    expiredOptions.validFromDays = -30;
    // The validity ended yesterday, so the certificate is well formed and issued by the test
    // authority but no longer in force.
    expiredOptions.validToDays = -1;
    const CTestIdentity expired = m_pki->MakeSigner(expiredOptions);
    const std::string absolute = (outside / "abs").string();
    std::vector<ZipTestEntry> bombs;
    fs::create_directories(in);
    for (const char* name : {"one.doc.zip", "two.doc.zip"}) {
        // Each part inflates to 3 * 1024 * 1024 = 3145728 bytes, which is below the limit of
        // 4194304; the two together make 6291456, which is above it. A count begun afresh for each
        // inner zip would let them through.
        MakeTestZip(in / "bomb-part.zip", {{"zeros.bin", std::string(3 * 1024 * 1024, '\0')}});
        bombs.push_back({name, ReadFile(in / "bomb-part.zip")});
    }

    struct Case {
        const char* what;
        std::function<fs::path()> make;
        int rc;
    } cases[] = {
        {"a flipped content byte", [&] {
             const fs::path a = signFile(nullptr);
             flip(a, fs::file_size(a) / 2);
             return a;
         },
         ENT_SIGNATURE_BAD},
        {"a flipped signature byte", [&] {
             const fs::path a = signFile(nullptr);
             // The signature value stands at the end of the structure, so a byte near the end
             // changes it and leaves the content whole.
             flip(a, fs::file_size(a) - 2);
             return a;
         },
         ENT_SIGNATURE_BAD},
        {"a self-signed signer", [&] { return signFile(&self); }, ENT_SIGNER_UNTRUSTED},
        {"an expired signer", [&] { return signFile(&expired); }, ENT_SIGNER_UNTRUSTED},
        {"a truncated archive", [&] {
             const fs::path a = signFile(nullptr);
             // The outer length still promises the full size, so the structure breaks off before
             // its end: a format error, not a bad signature.
             fs::resize_file(a, fs::file_size(a) * 2 / 3);
             return a;
         },
         ENT_ARCHIVE_FORMAT},
        {"random bytes named .ent", [&] {
             WriteFile(in / "noise.ent", TestBytes(4000, 5));
             return in / "noise.ent";
         },
         514},
        {"an enveloped CMS", [&] {
             WriteFile(in / "secret.doc", "secret");
             const fs::path cert = m_tmp / "recipient.pem";
             // Any certificate would do as the recipient. The result is proper CMS but encrypted
             // and not signed, which is told apart from noise by its own code, 516.
             WriteFile(cert, m_signer.CertificatePem());
             std::string output;
             EXPECT_EQ(RunCommand({"openssl", "cms", "-encrypt", "-binary", "-outform", "DER", "-in",
                                   (in / "secret.doc").string(), "-out", (in / "secret.doc.ent").string(),
                                   cert.string()},
                                  &output),
                       0)
                 << output;
             return in / "secret.doc.ent";
         },
         516},
        {"an archive entry ../x", [&] {
             // Unlike the same name in an unsigned zip, which gives UE_STRUCT below, a bad name
             // under a good signature gives ENT_CONTENT_BAD.
             SignedZip(in / "a.ent", {{"../x", "x"}});
             return in / "a.ent";
         },
         ENT_CONTENT_BAD},
        {"an archive entry /abs", [&] {
             SignedZip(in / "a.ent", {{absolute, "x"}});
             return in / "a.ent";
         },
         ENT_CONTENT_BAD},
        {"an archive entry a/b", [&] {
             SignedZip(in / "a.ent", {{"a/b", "x"}});
             return in / "a.ent";
         },
         ENT_CONTENT_BAD},
        {"an archive entry that is a link", [&] {
             // The third field makes the entry a link, and its data is then the target. Followed,
             // it would lead writes into the folder "outside".
             SignedZip(in / "a.ent", {{"link", outside.string(), true}});
             return in / "a.ent";
         },
         UE_STRUCT},
        {"a zip entry ../x", [&] {
             MakeTestZip(in / "z.zip", {{"../x", "x"}});
             return in / "z.zip";
         },
         UE_STRUCT},
        {"a zip entry a/b", [&] {
             MakeTestZip(in / "z.zip", {{"a/b", "x"}});
             return in / "z.zip";
         },
         UE_STRUCT},
        {"a zip entry that is a link", [&] {
             MakeTestZip(in / "z.zip", {{"link", outside.string(), true}});
             return in / "z.zip";
         },
         UE_STRUCT},
        {"a zip bomb spread over nested zips", [&] {
             MakeTestZip(in / "bomb.zip", bombs);
             return in / "bomb.zip";
         },
         UE_ABORT},
        {"a zip bomb inside a signed archive", [&] {
             // One entry of 5 MB is over the limit by itself, so the limit also holds for content
             // that is properly signed.
             SignedZip(in / "bomb.ent", {{"zeros.bin", std::string(5 * 1024 * 1024, '\0')}});
             return in / "bomb.ent";
         },
         UE_ABORT},
    };
    // 4 MB of inflated bytes for the whole walk.
    ::setenv("VARNEL_UNZIP_LIMIT", "4194304", 1);
    // The limit set just above applies to all rows. The sound archives among them hold about 20000
    // bytes and stay far below it, so only the two bombs reach it.
    for (Case& c : cases) {
        fs::remove_all(in);
        fs::remove_all(out);
        fs::remove_all(outside);
        fs::create_directories(in);
        // The folder has to exist again, as the is_empty check on it below would throw otherwise.
        fs::create_directories(outside);
        const fs::path file = c.make();
        const VerifyOutcome v = Verify(file, out.string());
        EXPECT_EQ(v.rc, c.rc) << c.what << ": " << v.error;
        EXPECT_EQ(v.report, "") << c.what;
        EXPECT_EQ(v.signerCount, 0) << c.what;
        // Some inputs are refused before the output folder is made and others after, so both a
        // missing and an empty folder are right.
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << c.what;
        EXPECT_TRUE(fs::is_empty(outside)) << c.what;
        // "../x" taken from the output folder out would end up exactly here.
        EXPECT_FALSE(fs::exists(m_tmp / "x")) << c.what;
        EXPECT_EQ(TempLeftovers(), std::vector<std::string>{}) << c.what;
    }
    ::unsetenv("VARNEL_UNZIP_LIMIT");
}

// Depth is limited without an error: at the limit a zip is treated as an ordinary file. A caller
// has to read the report, since a return of 0 does not mean that a signature was found.
TEST_F(SignVerifyTest, DeepNestingStopsOpeningAtTwentyLevels)
{
    // 25 zips one inside another, a signed archive in the innermost.
    WriteFile(m_tmp / "src" / "deep.doc", "deep");
    ASSERT_EQ(Sign((m_tmp / "src" / "deep.doc").string(), m_tmp / "deep.doc.ent"), 0);
    std::string inner = ReadFile(m_tmp / "deep.doc.ent");
    std::string innerName = "deep.doc.ent";
    // Builds from the inside out. level25 holds the signed archive, level24 holds level25, and so
    // on until level1, which is the file given to Verify.
    for (int level = 25; level >= 1; --level) {
        const std::string name = "level" + std::to_string(level) + ".doc.zip";
        MakeTestZip(m_tmp / name, {{innerName, inner}});
        inner = ReadFile(m_tmp / name);
        innerName = name;
    }
    const VerifyOutcome v = Verify(m_tmp / "level1.doc.zip", (m_tmp / "out").string());
    ASSERT_EQ(v.rc, 0) << v.error;
    // Levels 1 to 20 are opened; the 21st is a file found, and nothing is signed.
    EXPECT_EQ(v.report, "Orig. File Name = level21.doc.zip;");
    EXPECT_EQ(ListTree(m_tmp / "out"), std::vector<std::string>{"level21.doc.zip"});
    EXPECT_EQ(TempLeftovers(), std::vector<std::string>{});
}

TEST_F(SignVerifyTest, NoTrustAnchorsNothingVerifies)
{
    WriteFile(m_tmp / "plan.doc", "plan");
    ASSERT_EQ(Sign((m_tmp / "plan.doc").string(), m_tmp / "plan.doc.ent"), 0);
    // Rewritten only after signing, so that the archive is a good one and the missing anchors are
    // the only reason for it to fail.
    WriteToolkitIni(m_ini, "");
    NetrustLogOff();
    const VerifyOutcome v = Verify(m_tmp / "plan.doc.ent", (m_tmp / "out").string());
    EXPECT_EQ(v.rc, ENT_NO_TRUST_ANCHORS);
    EXPECT_TRUE(fs::is_empty(m_tmp / "out"));
    // The toolkit's own codes are not in the message table, so their text comes from EntCodeText,
    // and this code must have one.
    EXPECT_STRNE(EntCodeText(ENT_NO_TRUST_ANCHORS), "");
}

// Breaks signing once while the archive is written and once while it is renamed into place. Both
// calls ask for the old output to be replaced and the sources deleted, so sources and old output
// are all at risk, and all must survive.
TEST_F(SignVerifyTest, FailuresPartWayLeaveEverythingAsItWas)
{
    const fs::path w = m_tmp / "w";
    for (const char* place : {"archive-write", "archive-rename"}) {
        fs::remove_all(w);
        WriteFile(w / "a.doc", "doc a");
        WriteFile(w / "b.doc", "doc b");
        WriteFile(w / "ab.ent", "old output");
        // The hook is asked at named places and makes the step fail by returning true. It stays
        // set for both Sign calls of the pass, so the in-place one fails at the same point.
        SetZefFaultHook([place](std::string_view at) { return at == place; });
        std::string error;
        EXPECT_EQ(Sign((w / "a.doc").string() + "|" + (w / "b.doc").string(), w / "ab.ent", 0, 1, &error),
                  ENT_ARCHIVE_WRITE)
            << place;
        EXPECT_EQ(error, "") << place; // the toolkit's codes have no text of the table
        EXPECT_EQ(ListTree(w), (std::vector<std::string>{"a.doc", "ab.ent", "b.doc"})) << place;
        EXPECT_EQ(ReadFile(w / "ab.ent"), "old output") << place;
        EXPECT_EQ(ReadFile(w / "a.doc"), "doc a") << place;
        EXPECT_EQ(TempLeftovers(), std::vector<std::string>{}) << place;

        // In place, the input is the old output.
        EXPECT_EQ(Sign((w / "a.doc").string(), w / "a.doc", 0, 1), ENT_ARCHIVE_WRITE) << place;
        EXPECT_EQ(ReadFile(w / "a.doc"), "doc a") << place;
        EXPECT_EQ(ListTree(w), (std::vector<std::string>{"a.doc", "ab.ent", "b.doc"})) << place;
    }
}

// Replacing several files has to work for all of them or for none. The faults strike at different
// files, so the number of files already replaced, and to be put back, differs from case to case.
TEST_F(SignVerifyTest, AFileThatCannotBePlacedLeavesEveryReplacedFileAsItWas)
{
    // One archive of three files; the output folder holds the first two.
    const fs::path src = m_tmp / "src";
    for (const char* name : {"a.doc", "b.doc", "c.doc"})
        WriteFile(src / name, std::string("new ") + name);
    const fs::path archive = m_tmp / "abc.ent";
    ASSERT_EQ(Sign(Join({src / "a.doc", src / "b.doc", src / "c.doc"}), archive), 0);
    const fs::path out = m_tmp / "out";
    struct Case {
        const char* what;
        const char* place;  // where the fault strikes, null for none
        // Counted from 1 among the calls for that place. 0 never strikes, as the counter is
        // already 1 when it is first compared.
        int nth;            // at the nth file there
    } cases[] = {
        {"the first file cannot take its place", "verify-place", 1},
        {"the second file cannot take its place", "verify-place", 2},
        {"the last file cannot take its place", "verify-place", 3},
        {"the last file cannot be staged", "verify-stage", 3},
        {"no fault", nullptr, 0},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        WriteFile(out / "a.doc", "old a.doc");
        WriteFile(out / "b.doc", "old b.doc");
        int seen = 0;
        const std::string place = c.place != nullptr ? c.place : "";
        // The && counts only calls for the wanted place. For "verify-place" and 2 the answers are
        // false, true, false, so exactly one file fails.
        SetZefFaultHook([&](std::string_view at) { return at == place && ++seen == c.nth; });
        const VerifyOutcome v = Verify(archive, out.string(), 1, 0);
        // Has to come before the pass ends: the hook refers to seen, place and c, which are gone
        // after it. It also keeps the fault out of the checks and of the next case.
        SetZefFaultHook({});
        if (c.place == nullptr) {
            EXPECT_EQ(v.rc, 0) << c.what << ": " << v.error;
            EXPECT_EQ(ListTree(out), (std::vector<std::string>{"a.doc", "b.doc", "c.doc"})) << c.what;
            EXPECT_EQ(ReadFile(out / "a.doc"), "new a.doc") << c.what;
            EXPECT_EQ(ReadFile(out / "b.doc"), "new b.doc") << c.what;
            // The checks below are for a rolled-back call and do not hold for the case without a
            // fault, which shows that the same setup does replace both files and add the third.
            continue;
        }
        EXPECT_EQ(v.rc, UE_OUTPUT) << c.what;
        EXPECT_EQ(v.report, "") << c.what;
        // Every replaced file as it was, nothing new, nothing hidden left behind.
        EXPECT_EQ(ListTree(out), (std::vector<std::string>{"a.doc", "b.doc"})) << c.what;
        // With the fault at the third file, a.doc and b.doc have already been replaced when it
        // strikes, so their old content must have been kept until the last file was in place.
        EXPECT_EQ(ReadFile(out / "a.doc"), "old a.doc") << c.what;
        EXPECT_EQ(ReadFile(out / "b.doc"), "old b.doc") << c.what;
        EXPECT_EQ(TempLeftovers(), std::vector<std::string>{}) << c.what;
    }
}

} // namespace
