// The code-file kind against the service double, with a publisher, signers
// and signatures made by the test: what is installed where, what is refused
// (the old copy stays), moves, renames and deletions, a record that fails and
// keeps the kind's date, and a run killed while a file is being placed.
#include "SyncTestSupport.h"

#include "CodeFile.h"
#include "Registry.h"
#include "StringUtil.h"
#include "TestPki.h"
#include "CodeFileSigning.h"
#include "sync/CodeFileSync.h"
#include "sync/CodeSignature.h"
#include "sync/Downloads.h"
#include "IniFile.h"
#include "LogLines.h"
#include "Utility.h"
#include "workarea/ProjectDoc.h"

#include <QUrl>
#include <QtGlobal>

#include <cstdlib>

#include <openssl/bio.h>
#include <openssl/cms.h>

#include <iostream>

namespace fs = std::filesystem;

namespace {

const char kElf[] = "\x7f" "ELF";
// The last_update of a record unless a test gives another.
const char kRecordDate[] = "20/12/2025 09:00:00";

// The service's signature of a code file: detached, bound to its place and its
// record's date.
std::string Sign(const CTestIdentity& signer, const std::string& data, const std::string& name,
                 const std::string& location = "BIN", const std::string& lastUpdate = kRecordDate)
{
    return SignCodeFile(signer.KeyPem() + signer.CertificatePem(), data, location, name, lastUpdate);
}

// A plain CMS signature of the data, naming no place: detached unless bAttached.
std::string SignWithoutPlace(const CTestIdentity& signer, const std::string& data, bool bAttached = false)
{
    BIO* in = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    CMS_ContentInfo* cms =
        CMS_sign(signer.Certificate(), signer.Key(), nullptr, in, CMS_BINARY | (bAttached ? 0 : CMS_DETACHED));
    BIO* out = BIO_new(BIO_s_mem());
    std::string der;
    if (cms != nullptr && i2d_CMS_bio(out, cms) == 1) {
        char* p = nullptr;
        const long n = BIO_get_mem_data(out, &p);
        der.assign(p, static_cast<std::size_t>(n));
    }
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    return der;
}

std::string CodeFileRecord(int id, const std::string& action, const std::string& name, const std::string& location,
                           const std::string& lastUpdate = kRecordDate)
{
    return "<code_file><id>" + std::to_string(id) + "</id><action>" + action + "</action><name>" + name +
           "</name><location>" + location + "</location><last_update>" + lastUpdate + "</last_update></code_file>";
}

std::string CodeFilesFile(const std::string& records, const std::string& date = "25/12/2025 14:03:00")
{
    return "<?xml version=\"1.0\"?><zuroot><synchronization_date>" + date +
           "</synchronization_date><code_file_group>" + records + "</code_file_group></zuroot>";
}

class CodeFileSyncTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        m_pki = std::make_unique<CTestPki>(m_dir / "pki");
        m_signer = m_pki->MakeSigner(CodeSigner());
        m_service->SetCodeSigner(m_signer.KeyPem() + m_signer.CertificatePem());
        SetPublisher(m_pki->Anchors().string());
    }
    // A certificate made for code signing.
    static CTestSignerOptions CodeSigner()
    {
        CTestSignerOptions options;
        options.commonName = "Morvik Code Signing";
        options.serialNumber.clear();
        options.extendedKeyUsage = "codeSigning";
        return options;
    }
    static void SetPublisher(const std::string& value)
    {
        ASSERT_TRUE(CRegistry().SetString(VARNEL_REG_KEY, VARNEL_REG_CODESIGNER, value));
    }

    fs::path Bin() const { return m_app->Bin(); }
    // A row and its file as an earlier run left them (the file 0600).
    void Installed(int id, const std::string& name, const std::string& location, const std::string& content,
                   const char* lastUpdate = "2025-11-01 00:00:00")
    {
        Exec("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS, LAST_UPDATE) VALUES (?, ?, ?, 'A', ?)",
             {id, name, location,
              lastUpdate == nullptr ? CDbValue() : CDbValue(std::string(lastUpdate))});
        if (content.empty())
            return;
        fs::path folder;
        fs::path file;
        ASSERT_TRUE(GetCodeFilePlace(m_app->Path(), location, name, folder, file));
        fs::create_directories(folder);
        // BIN links to the build's own files: an installed one replaces its link.
        if (fs::is_symlink(file))
            fs::remove(file);
        WriteFile(file, content);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    // The file at the double, unsigned.
    void Offer(long id, const std::string& content) { m_service->PutCodeFile(id, content); }
    // The file at the double, signed by its code signer for the place and date.
    void OfferSigned(long id, const std::string& content, const std::string& location, const std::string& name,
                     const std::string& lastUpdate = kRecordDate)
    {
        ASSERT_TRUE(m_service->PutSignedCodeFile(id, content, location, name, lastUpdate));
    }
    bool RunFile(const std::string& file)
    {
        m_service->PutSyncFile("CODEFILES", "", file);
        m_prompter.Clear();
        return Run(ESyncKind::CodeFiles, false);
    }

    // What lies in BIN but the ini files: folders with "/", files with their
    // mode and content (the ELF mark written out), links with their target.
    static fs::path StagedBin() { return fs::absolute(std::getenv("VARNEL_STAGE_BIN")).lexically_normal(); }
    std::string BinListing()
    {
        std::vector<std::string> lines;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(Bin(), ec); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), Bin()).string();
            if (rel == "Palodin.Ini" || rel == "Netrust.ini")
                continue;
            if (it->is_symlink()) {
                const fs::path target = fs::read_symlink(it->path());
                // The staged programs and libraries every fresh folder links in.
                if (target.parent_path().lexically_normal() == StagedBin()) {
                    it.disable_recursion_pending();
                    continue;
                }
                lines.push_back(rel + " -> " + target.string());
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_directory()) {
                lines.push_back(rel + "/");
                continue;
            }
            struct stat st {};
            ::lstat(it->path().c_str(), &st);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 0777));
            lines.push_back(rel + " " + mode + " " + ReplaceAll(ReadFile(it->path()), "\x7f", "\\x7f"));
        }
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }
    // Everything under the application folder but the database and the Temp
    // folder, and what lies beside it in the test's folder.
    std::string Everything()
    {
        std::vector<std::string> lines;
        std::error_code ec;
        for (const fs::path& root : {m_app->Path(), m_dir.Path() / "outside"}) {
            for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
                const std::string path = it->path().string();
                if (path.find("/DASTREL/Data") != std::string::npos || path.find("/DASTREL/Temp") != std::string::npos)
                    continue;
                // A link (BIN's programs and libraries) by where it points, not
                // by the staged binary it reaches.
                if (it->is_symlink())
                    lines.push_back(path + " -> " + fs::read_symlink(it->path()).string());
                else
                    lines.push_back(path + (it->is_regular_file() ? " " + ReadFile(it->path()) : std::string()));
            }
        }
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }
    // The openssl program's verdict on a downloaded file and its signature.
    bool OpensslVerifies(const std::string& name)
    {
        const fs::path data = TempFolder() / name;
        const fs::path signature = TempFolder() / (name + ".p7s");
        std::string output;
        return RunCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", signature.string(),
                           "-content", data.string(), "-CAfile", m_pki->Anchors().string(), "-purpose", "any",
                           "-out", "/dev/null"},
                          &output) == 0;
    }
    std::vector<std::string> CodeFileTargets()
    {
        std::vector<std::string> targets;
        for (const CRequestRecord& r : m_service->Requests())
            if (r.servlet == "QoCodeFileDownloadServlet")
                targets.push_back(r.target.substr(0, r.target.find("&VERSION=")));
        return targets;
    }

    // v1 of BIN/<name> signed for 01/12/2025, then v2 for 20/12/2025, both
    // placed under one row; the bytes and the signatures as the service sent them.
    struct SSentVersions {
        std::string v1, v1Signature, v2, v2Signature;
    };
    SSentVersions PlaceV1ThenV2(int id, const std::string& name)
    {
        SSentVersions sent{std::string(kElf) + " " + name + " 1", "", std::string(kElf) + " " + name + " 2", ""};
        OfferSigned(id, sent.v1, "BIN", name, kFirstVersionDate);
        EXPECT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(id, "N", name, "BIN", kFirstVersionDate))));
        sent.v1Signature = ReadFile(TempFolder() / (name + ".p7s"));
        OfferSigned(id, sent.v2, "BIN", name);
        EXPECT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(id, "M", name, "BIN"))));
        sent.v2Signature = ReadFile(TempFolder() / (name + ".p7s"));
        EXPECT_EQ(ReadFile(Bin() / name), sent.v2);
        EXPECT_TRUE(IsVerifiedCodeFile(Db(), m_app->Path(), Bin() / name));
        return sent;
    }
    static constexpr char kFirstVersionDate[] = "01/12/2025 09:00:00";

    // A version of a code file as the service sent it: its record's name,
    // folder and date, its bytes and their signature.
    struct SSent {
        std::string name, location, date, bytes, signature;
    };
    // The publisher's record placing the bytes, signed for it, in a file of its own.
    SSent PlaceSigned(int id, const char* action, const std::string& name, const std::string& location,
                      const std::string& date, const std::string& bytes)
    {
        OfferSigned(id, bytes, location, name, date);
        EXPECT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(id, action, name, location, date))));
        return {name, location, date, bytes, ReadFile(TempFolder() / (name + ".p7s"))};
    }
    // A record offering again what the service sent, under the row.
    std::string Replay(int id, const char* action, const SSent& sent)
    {
        m_service->PutCodeFile(id, sent.bytes);
        m_service->PutCodeFileSignature(id, sent.signature);
        return CodeFileRecord(id, action, sent.name, sent.location, sent.date);
    }
    static std::string Deletion(int id)
    {
        return "<code_file><id>" + std::to_string(id) + "</id><action>D</action></code_file>";
    }
    // What the program finds by the name: the bytes where LocateCodeFile
    // points, "" when nothing is there.
    std::string Found(const std::string& name)
    {
        const fs::path file = LocateCodeFile(m_app->Path().string(), name);
        return fs::exists(file) ? ReadFile(file) : std::string();
    }

    std::unique_ptr<CTestPki> m_pki;
    CTestIdentity m_signer;
};

TEST_F(CodeFileSyncTest, FullRunMatchesTheGoldenFile)
{
    Installed(5, "guide.html", "BIN\\Help", "guide v1");
    Installed(6, "old.html", "BIN", "old name");
    Installed(7, "gone.html", "BIN", "gone", nullptr);
    Installed(8, "missing.html", "BIN", "", nullptr);
    Installed(9, "later.html", "BIN", "later v2", "2026-02-01 00:00:00");
    Installed(10, "same.html", "BIN", "same v1", "2025-12-01 00:00:00");
    const std::string library = std::string(kElf) + " helper library";
    OfferSigned(1, library, "bin", "libHelper.so");
    Offer(5, "guide v2");
    Offer(6, "new name");
    Offer(9, "later v3");
    Offer(10, "same v2");
    Offer(11, "manual");
    m_service->PutSyncFile("CODEFILES", "", Fixture("codefiles_full.xml"));

    ASSERT_TRUE(Run(ESyncKind::CodeFiles));
    EXPECT_TRUE(MatchesGolden(Outcome({{"ZU_CodeFile", "SELECT * FROM ZU_CodeFile ORDER BY ID"},
                                       {"ZU_Last_Syn_Date", "SELECT SYN_TYPE, LAST_SYN_DATE FROM ZU_Last_Syn_Date"},
                                       {"ZU_VerifiedCodeFile", "SELECT * FROM ZU_VerifiedCodeFile ORDER BY PLACE"}}) +
                                  "== BIN\n" + BinListing(),
                              Golden("codefiles_full.txt")));
    EXPECT_TRUE(m_prompter.Messages().empty());
    // The library with its signature; pages without; the skipped one not at all.
    EXPECT_EQ(CodeFileTargets(),
              (std::vector<std::string>{"/QoCodeFileDownloadServlet?FILEID=1", "/QoCodeFileDownloadServlet?FILEID=1&SIGNATURE=Y",
                                        "/QoCodeFileDownloadServlet?FILEID=5", "/QoCodeFileDownloadServlet?FILEID=6",
                                        "/QoCodeFileDownloadServlet?FILEID=10", "/QoCodeFileDownloadServlet?FILEID=11"}));
    EXPECT_TRUE(OpensslVerifies("libHelper.so"));
    // The program finds the moved file in its new folder.
    EXPECT_EQ(LocateCodeFile(m_app->Path().string(), "guide.html"), (Bin() / "Manual" / "guide.html").string());
}

TEST_F(CodeFileSyncTest, OnlyWhatCarriesTheRightSignatureIsInstalled)
{
    CTestPki otherPki(m_dir / "other-pki");
    CTestSignerOptions selfSigned = CodeSigner();
    selfSigned.selfSigned = true;
    CTestSignerOptions expired = CodeSigner();
    expired.validFromDays = -30;
    expired.validToDays = -1;
    const CTestIdentity stranger = otherPki.MakeSigner(CodeSigner());
    const CTestIdentity own = m_pki->MakeSigner(selfSigned);
    const CTestIdentity lapsed = m_pki->MakeSigner(expired);
    const std::string elf = std::string(kElf) + " library";

    const struct {
        const char* name;
        const char* file;
        std::string content;
        std::string signature;  // empty: none at the double
        bool bInstalled;
        mode_t mode;
        bool bOpenssl = true;  // the openssl program is asked about the signature
    } cases[] = {
        {"a library signed by a signer the publisher issued", "libA.so", elf, Sign(m_signer, elf, "libA.so"), true, 0700},
        // The openssl program takes any purpose here, so it is not asked.
        {"a program signed by the publisher, an authority and no code signer", "Tool.exe", "MZ program",
         Sign(m_pki->Authority(), "MZ program", "Tool.exe"), false, 0, false},
        {"a script", "run.sh", "#!/bin/sh\necho\n", Sign(m_signer, "#!/bin/sh\necho\n", "run.sh"), true, 0700},
        {"a page", "help.htm", "<p>help</p>", "", true, 0600},
        {"a stylesheet needs a signature", "page.xsl", "<xsl/>", "", false, 0},
        {"an unsigned library", "libB.so", elf, "", false, 0},
        {"a signer of another authority", "libC.so", elf, Sign(stranger, elf, "libC.so"), false, 0},
        {"a signer that signed itself", "libD.so", elf, Sign(own, elf, "libD.so"), false, 0},
        {"tampered", "libE.so", elf, Sign(m_signer, elf + " ", "libE.so"), false, 0},
        {"an expired signer", "libF.so", elf, Sign(lapsed, elf, "libF.so"), false, 0},
        {"the content inside the signature", "libG.so", elf, SignWithoutPlace(m_signer, elf, true), false, 0, false},
        {"a program under a picture's name", "HelpSubmission1.bmp", elf, Sign(m_signer, elf, "HelpSubmission1.bmp"),
         false, 0},
        {"a Windows program under a page's name", "page.html", "MZ program", "", false, 0},
        {"a script under a text's name", "notes.txt", "#!/bin/sh\n", "", false, 0},
    };
    std::string records;
    int id = 100;
    for (const auto& c : cases) {
        Installed(id, c.file, "BIN", "old copy");
        m_service->PutCodeFile(id, c.content);
        if (!c.signature.empty())
            m_service->PutCodeFileSignature(id, c.signature);
        records += CodeFileRecord(id, "M", c.file, "BIN");
        ++id;
    }
    m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 1, 0, 0, 0), "CODEFILES");
    ASSERT_TRUE(RunFile(CodeFilesFile(records)));
    // Some failed: the next run asks again since the old date.
    EXPECT_EQ(StoredDate("CODEFILES"), "2025-12-01 00:00:00");
    id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = Bin() / c.file;
        const std::string row = Rows("SELECT LAST_UPDATE FROM ZU_CodeFile WHERE ID=" + std::to_string(id++));
        if (c.bInstalled) {
            EXPECT_EQ(ReadFile(target), c.content);
            EXPECT_EQ(static_cast<mode_t>(fs::status(target).permissions()) & 0777, c.mode);
            EXPECT_EQ(row, "2025-12-20 09:00:00\n");
            EXPECT_NE(m_strLog.find(std::string("    Insert/Update code file :") + c.file + "\n"), std::string::npos);
        } else {
            EXPECT_EQ(ReadFile(target), "old copy");
            EXPECT_EQ(row, "2025-11-01 00:00:00\n");
            EXPECT_NE(m_strLog.find(std::string("    Failed code file :") + c.file + "\n"), std::string::npos);
        }
        // The openssl program agrees on every detached signature that came.
        if (!c.signature.empty() && c.bOpenssl && !IsPassiveCodeFileName(c.file)) {
            EXPECT_EQ(OpensslVerifies(c.file), c.bInstalled);
        }
        // Nothing is left beside the target.
        for (const auto& entry : fs::directory_iterator(Bin()))
            EXPECT_EQ(entry.path().filename().string().find(std::string(".") + c.file + ".new-"), std::string::npos);
    }
}

TEST_F(CodeFileSyncTest, WithoutAPublisherNothingThatNeedsASignatureIsInstalled)
{
    const std::string elf = std::string(kElf) + " library";
    OfferSigned(1, elf, "BIN", "libA.so");
    Offer(2, "<p>help</p>");
    const fs::path inside = m_app->Path() / "DASTREL" / "publisher.pem";
    fs::copy_file(m_pki->Anchors(), inside);
    for (const std::string& value : {std::string(), std::string("relative/publisher.pem"), inside.string(),
                                     (m_dir.Path() / "missing.pem").string()}) {
        SCOPED_TRACE(value);
        SetPublisher(value);
        Exec("DELETE FROM ZU_CodeFile");
        ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(1, "N", "libA.so", "BIN") +
                                          CodeFileRecord(2, "N", "help.htm", "BIN"))));
        EXPECT_FALSE(fs::exists(Bin() / "libA.so"));
        EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Failed code file :libA.so\n"
                            "    Insert/Update code file :help.htm\nSychronize code files end -- successful\n");
    }
}

TEST_F(CodeFileSyncTest, PlacesOutsideBinAreRefused)
{
    fs::create_directories(m_dir.Path() / "outside");
    fs::create_directory_symlink(m_dir.Path() / "outside", Bin() / "linked");
    const struct {
        const char* location;
        const char* name;
    } cases[] = {
        {"../x", "a.html"},       {"/etc", "a.html"},       {"DASTREL/Data", "a.html"},
        {"DASTREL\\Temp", "a.html"}, {"BIN/../DASTREL", "a.html"}, {"", "a.html"},
        {"C:\\BIN", "a.html"},    {"BIN/linked", "a.html"}, {"BIN/linked/deeper", "a.html"},
        {"BIN", "a/b"},           {"BIN", "a\\b"},          {"BIN", ".."},
        {"BIN", "c:a.html"},      {"BIN", ""},
    };
    int id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + c.name);
        Offer(id, "<p>page</p>");
        const std::string before = Everything();
        ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(id, "N", c.name, c.location))));
        EXPECT_EQ(Everything(), before);
        // The log shows a backslash of the name doubled.
        EXPECT_EQ(m_strLog, std::string("\nSychronize code files begin\n    Failed code file :") +
                                ReplaceAll(c.name, "\\", "\\\\") + "\nSychronize code files end -- successful\n");
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_CodeFile"), 0);
        ++id;
    }

    // A stored row that names a place outside BIN: a deletion takes the row
    // and leaves the disk alone.
    Installed(50, "DASTREL_2000.mdb", "BIN", "");
    Exec("UPDATE ZU_CodeFile SET LOCATION='..\\DASTREL\\Data' WHERE ID=50");
    Installed(51, "a.html", "BIN", "");
    Exec("UPDATE ZU_CodeFile SET LOCATION='BIN\\linked' WHERE ID=51");
    WriteFile(m_dir.Path() / "outside" / "a.html", "not ours");
    const std::string before = Everything();
    ASSERT_TRUE(RunFile(CodeFilesFile("<code_file><id>50</id><action>D</action></code_file>"
                                      "<code_file><id>51</id><action>D</action></code_file>")));
    EXPECT_EQ(Everything(), before);
    EXPECT_TRUE(fs::exists(m_app->Database()));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_CodeFile"), 0);
}

TEST_F(CodeFileSyncTest, ALinkInBinIsReplacedNeverWrittenThrough)
{
    fs::create_directories(m_dir.Path() / "outside");
    WriteFile(m_dir.Path() / "outside" / "Project", "the staged program");
    fs::remove(Bin() / "Project");  // the fresh folder's own link, to the build's program
    fs::create_symlink(m_dir.Path() / "outside" / "Project", Bin() / "Project");
    const std::string program = std::string(kElf) + " registration program";
    OfferSigned(3, program, "BIN", "Project");
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(3, "N", "Project", "BIN"))));
    EXPECT_FALSE(fs::is_symlink(Bin() / "Project"));
    EXPECT_EQ(ReadFile(Bin() / "Project"), program);
    EXPECT_EQ(ReadFile(m_dir.Path() / "outside" / "Project"), "the staged program");
    EXPECT_EQ(BinListing(), "Project 700 \\x7fELF registration program\n");
}

// A code file and its signature each have a limit of their own, the code
// file's a setting: one past it is stopped while it arrives (the double sends
// far more, without a length, and can hand over no more than the client took
// and the loopback sockets buffer), and the installed file, its row and the
// Temp copies stay as they were.
TEST_F(CodeFileSyncTest, ACodeFileOrSignaturePastItsLimitIsStoppedWhileItArrives)
{
    constexpr std::uint64_t kBeyond = 96ULL << 20;
    constexpr std::uint64_t kSocketBuffers = 16ULL << 20;
    // In MB, as the connection's own limits; missing or 0: the default.
    EXPECT_EQ(CodeFileDownloadLimit(), CODE_FILE_DEFAULT_MAX_BYTES);
    ASSERT_TRUE(CRegistry().SetDword(VARNEL_REG_KEY, CODE_FILE_LIMIT_VALUE, 0));
    EXPECT_EQ(CodeFileDownloadLimit(), CODE_FILE_DEFAULT_MAX_BYTES);
    ASSERT_TRUE(CRegistry().SetDword(VARNEL_REG_KEY, CODE_FILE_LIMIT_VALUE, 2));
    EXPECT_EQ(CodeFileDownloadLimit(), 2LL << 20);

    const std::string library = std::string(kElf) + " helper library";
    OfferSigned(1, library, "BIN", "libHelper.so");
    Installed(1, "libHelper.so", "BIN", "old copy");
    const std::string file = CodeFilesFile(CodeFileRecord(1, "M", "libHelper.so", "BIN"));
    const struct {
        const char* name;
        int nCall;  // of the code-file servlet in the record's run: the file, then its signature
        long long nLimit;
        const char* limitText;
    } cases[] = {
        {"the code file", 1, 2LL << 20, "2 MB"},
        {"its signature", 2, CODE_SIGNATURE_MAX_BYTES, "1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(TempFolder() / "libHelper.so", "the Temp copy of the last run");
        WriteFile(TempFolder() / "libHelper.so.p7s", "the Temp signature of the last run");
        const std::uint64_t nSent = c.nLimit + kBeyond;
        ASSERT_TRUE(m_service->SetFaults("QoCodeFileDownloadServlet " + std::to_string(c.nCall) + " large " +
                                         std::to_string(nSent)));
        EXPECT_TRUE(RunFile(file));
        const std::uint64_t nStreamed = m_service->StreamedBytes();
        std::cout << "[ limit    ] " << c.name << ": limit " << c.nLimit << " bytes, the service handed over "
                  << nStreamed << " of " << nSent << std::endl;
        EXPECT_GT(nStreamed, static_cast<std::uint64_t>(c.nLimit));
        EXPECT_LE(nStreamed, c.nLimit + kSocketBuffers);
        const std::vector<std::string> texts = m_prompter.Texts();
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_NE(texts[0].find(std::string("the reply is larger than ") + c.limitText), std::string::npos)
            << texts[0];
        EXPECT_EQ(ReadFile(Bin() / "libHelper.so"), "old copy");
        EXPECT_EQ(Rows("SELECT LAST_UPDATE FROM ZU_CodeFile WHERE ID=1"), "2025-11-01 00:00:00\n");
        EXPECT_NE(m_strLog.find("    Failed code file :libHelper.so\n"), std::string::npos) << m_strLog;
        if (c.nCall == 1) {
            EXPECT_EQ(ReadFile(TempFolder() / "libHelper.so"), "the Temp copy of the last run");
        }
        EXPECT_EQ(ReadFile(TempFolder() / "libHelper.so.p7s"), "the Temp signature of the last run");
        for (const auto& entry : fs::directory_iterator(TempFolder()))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }

    // Within its limits the same file is installed.
    m_service->ClearFaults();
    EXPECT_TRUE(RunFile(file));
    EXPECT_EQ(ReadFile(Bin() / "libHelper.so"), library);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CodeFileSyncTest, AStepThatCannotBeDoneFailsItsRecordAndKeepsTheDate)
{
    // A deletion whose place holds a folder; a move whose old place holds one.
    Installed(1, "stuck.html", "BIN", "");
    fs::create_directories(Bin() / "stuck.html");
    Installed(2, "moving.html", "BIN", "");
    fs::create_directories(Bin() / "moving.html");
    Offer(2, "moved");
    // A download the service does not have.
    m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 1, 0, 0, 0), "CODEFILES");
    ASSERT_TRUE(RunFile(CodeFilesFile("<code_file><id>1</id><action>D</action></code_file>" +
                                      CodeFileRecord(2, "M", "moving.html", "BIN\\Moved") +
                                      CodeFileRecord(3, "N", "absent.html", "BIN"))));
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Failed code file :stuck.html\n"
                        "    Insert/Update code file :moving.html\n    Failed code file :moving.html\n"
                        "    Failed code file :absent.html\nSychronize code files end -- successful\n");
    // The download showed why it failed; nothing else did.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"1005 - No file for FILEID 3"});
    EXPECT_EQ(Rows("SELECT ID, LOCATION FROM ZU_CodeFile ORDER BY ID"), "1|BIN\n2|BIN\\Moved\n");
    EXPECT_EQ(ReadFile(Bin() / "Moved" / "moving.html"), "moved");
    EXPECT_EQ(StoredDate("CODEFILES"), "2025-12-01 00:00:00");

    // The next run asks since the old date and brings the records again.
    fs::remove(Bin() / "stuck.html");
    Offer(3, "present");
    m_service->PutSyncFile("CODEFILES", "01/12/2025 00:00:00",
                           CodeFilesFile("<code_file><id>1</id><action>D</action></code_file>" +
                                         CodeFileRecord(3, "N", "absent.html", "BIN")));
    m_prompter.Clear();
    ASSERT_TRUE(Run(ESyncKind::CodeFiles));
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Delete code file :stuck.html\n"
                        "    Insert/Update code file :absent.html\nSychronize code files end -- successful\n");
    EXPECT_EQ(StoredDate("CODEFILES"), "2025-12-25 14:03:00");
    std::string lastTarget;
    for (const CRequestRecord& r : m_service->Requests())
        if (r.servlet == "QoCodeFileSyncServlet")
            lastTarget = r.target;
    EXPECT_NE(lastTarget.find("LASTSYNCDATE=01%2F12%2F2025%2000%3A00%3A00&"), std::string::npos) << lastTarget;
}

TEST_F(CodeFileSyncTest, KilledWhilePlacingTheOldOrTheNewFileIsWhole)
{
    const std::string oldLibrary = std::string(kElf) + " library 1";
    const std::string newLibrary = std::string(kElf) + " library 2";
    Installed(1, "libHelper.so", "BIN", oldLibrary);
    OfferSigned(1, newLibrary, "BIN", "libHelper.so");
    m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 1, 0, 0, 0), "CODEFILES");
    m_service->PutSyncFile("CODEFILES", "01/12/2025 00:00:00", CodeFilesFile(CodeFileRecord(1, "M", "libHelper.so", "BIN")));
    const struct {
        ESyncStep eStep;
        const char* content;  // what stands at the target afterwards
    } cases[] = {
        {ESyncStep::CodeFileStaged, "old"},
        {ESyncStep::CodeFilePlaced, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        ASSERT_TRUE(RunKilledAt(ESyncKind::CodeFiles, [&](ESyncStep step, int) { return step == c.eStep; }));
        EXPECT_EQ(ReadFile(Bin() / "libHelper.so"), std::string(c.content) == "old" ? oldLibrary : newLibrary);
        // The row and the date are the old ones: the next run brings the record again.
        EXPECT_EQ(Rows("SELECT LAST_UPDATE FROM ZU_CodeFile"), "2025-11-01 00:00:00\n");
        EXPECT_EQ(StoredDate("CODEFILES"), "2025-12-01 00:00:00");
    }
    ASSERT_TRUE(Run(ESyncKind::CodeFiles));
    EXPECT_EQ(BinListing(), "libHelper.so 700 \\x7fELF library 2\n");
    EXPECT_EQ(Rows("SELECT LAST_UPDATE FROM ZU_CodeFile"), "2025-12-20 09:00:00\n");
    EXPECT_EQ(StoredDate("CODEFILES"), "2025-12-25 14:03:00");
}

// A signature counts only from a certificate made for code signing, and only
// for the name and folder it was made for: the same signed bytes offered under
// another name (one a search for libraries would load first) or in another
// folder are refused like unsigned ones, whoever signed them.
TEST_F(CodeFileSyncTest, ASignatureCountsOnlyFromACodeSignerForItsPlace)
{
    CTestSignerOptions documents;  // a professional's certificate: document signing only
    documents.extendedKeyUsage = "emailProtection";
    CTestSignerOptions anyUsage = CodeSigner();
    anyUsage.extendedKeyUsage = "anyExtendedKeyUsage";
    CTestSignerOptions twoUsages = CodeSigner();
    twoUsages.extendedKeyUsage = "emailProtection,codeSigning";
    const CTestIdentity professional = m_pki->MakeSigner(documents);
    const CTestIdentity plain = m_pki->MakeSigner();
    const CTestIdentity anyone = m_pki->MakeSigner(anyUsage);
    const CTestIdentity dual = m_pki->MakeSigner(twoUsages);
    const std::string elf = std::string(kElf) + " forms engine";

    const struct {
        const char* name;
        const char* file;      // the record's FILE_NAME
        const char* location;  // the record's LOCATION
        std::string signature;
        bool bInstalled;
    } cases[] = {
        {"a code signer, for this place", "libifs99.so", "BIN", Sign(m_signer, elf, "libifs99.so"), true},
        {"the same place written otherwise", "libifs98.so", "bin\\Forms",
         Sign(m_signer, elf, "libifs98.so", "BIN/Forms"), true},
        {"a signer for mail and code", "libifs97.so", "BIN", Sign(dual, elf, "libifs97.so"), true},
        {"a document signer", "libifs96.so", "BIN", Sign(professional, elf, "libifs96.so"), false},
        {"a signer without extended usages", "libifs95.so", "BIN", Sign(plain, elf, "libifs95.so"), false},
        {"any usage is no code signing", "libifs94.so", "BIN", Sign(anyone, elf, "libifs94.so"), false},
        {"renamed", "libVetora.so", "BIN", Sign(m_signer, elf, "libifs99.so"), false},
        {"renamed in case only", "LIBIFS99.so", "BIN", Sign(m_signer, elf, "libifs99.so"), false},
        {"moved into a folder", "libifs99.so", "BIN\\Forms", Sign(m_signer, elf, "libifs99.so"), false},
        {"moved out of its folder", "libifs93.so", "BIN", Sign(m_signer, elf, "libifs93.so", "BIN\\Forms"), false},
        {"signed for no place", "libifs92.so", "BIN", SignWithoutPlace(m_signer, elf), false},
    };
    std::string records;
    int id = 200;
    for (const auto& c : cases) {
        Installed(id, c.file, c.location, "old copy");
        m_service->PutCodeFile(id, elf);
        m_service->PutCodeFileSignature(id, c.signature);
        records += CodeFileRecord(id, "M", c.file, c.location);
        ++id;
    }
    ASSERT_TRUE(RunFile(CodeFilesFile(records)));
    id = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder;
        fs::path target;
        ASSERT_TRUE(GetCodeFilePlace(m_app->Path(), c.location, c.file, folder, target));
        EXPECT_EQ(ReadFile(target), c.bInstalled ? elf : "old copy");
        EXPECT_EQ(Rows("SELECT LAST_UPDATE FROM ZU_CodeFile WHERE ID=" + std::to_string(id++)),
                  c.bInstalled ? "2025-12-20 09:00:00\n" : "2025-11-01 00:00:00\n");
        EXPECT_NE(m_strLog.find(std::string(c.bInstalled ? "    Insert/Update code file :" : "    Failed code file :") +
                                c.file + "\n"),
                  std::string::npos);
        // Every signature is sound as a signature: what is refused is whom it
        // came from or where it was meant to go.
        EXPECT_TRUE(OpensslVerifies(c.file));
        const std::string place = GetCodeFilePlaceText(c.location, c.file);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_VerifiedCodeFile WHERE PLACE=?", {place}), c.bInstalled ? 1 : 0);
    }

    // A publisher whose own certificate is a code signer signs for itself.
    const fs::path publisher = m_dir.Path() / "publisher.pem";
    WriteFile(publisher, m_signer.CertificatePem());
    SetPublisher(publisher.string());
    OfferSigned(300, elf, "BIN", "libSelf.so");
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(300, "N", "libSelf.so", "BIN"))));
    EXPECT_EQ(ReadFile(Bin() / "libSelf.so"), elf);
}

// A signature names one version of its file, its record's date (read as the
// record's date is read): a record of another date, or with a date where the
// signature names none or the other way round, does not verify.
TEST_F(CodeFileSyncTest, ASignatureCountsOnlyForItsRecordsDate)
{
    const std::string elf = std::string(kElf) + " library";
    const struct {
        const char* name;
        const char* file;
        const char* recordDate;  // "": the record has none
        const char* signedDate;  // "": the signature names none
        bool bInstalled;
    } cases[] = {
        {"the record's date", "libA.so", kRecordDate, kRecordDate, true},
        {"the same date written otherwise", "libB.so", kRecordDate, "20-12-2025 09:00", true},
        {"no date on either side", "libC.so", "", "", true},
        {"an earlier date", "libD.so", kRecordDate, "01/12/2025 09:00:00", false},
        {"a later date", "libE.so", kRecordDate, "21/12/2025 09:00:00", false},
        {"a second later", "libF.so", kRecordDate, "20/12/2025 09:00:01", false},
        {"signed without a date", "libG.so", kRecordDate, "", false},
        {"signed with a date for a record without one", "libH.so", "", kRecordDate, false},
        {"signed with a line break and no date", "libI.so", kRecordDate, " ", false},
        {"signed with something that is no date", "libJ.so", kRecordDate, "version 2", false},
    };
    std::string records;
    int id = 400;
    for (const auto& c : cases) {
        m_service->PutCodeFile(id, elf);
        m_service->PutCodeFileSignature(id, Sign(m_signer, elf, c.file, "BIN", c.signedDate));
        records += CodeFileRecord(id, "N", c.file, "BIN", c.recordDate);
        ++id;
    }
    ASSERT_TRUE(RunFile(CodeFilesFile(records)));
    id = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(Bin() / c.file), c.bInstalled);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_CodeFile WHERE ID=?", {id++}), c.bInstalled ? 1 : 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_VerifiedCodeFile WHERE PLACE=?", {std::string("BIN/") + c.file}),
                  c.bInstalled ? 1 : 0);
        EXPECT_NE(m_strLog.find(std::string(c.bInstalled ? "    Insert/Update code file :" : "    Failed code file :") +
                                c.file + "\n"),
                  std::string::npos);
        // Sound signatures all: what is refused is the version they name.
        EXPECT_TRUE(OpensslVerifies(c.file));
    }
}

// The date guard of a row holds for the place too, whatever row names it: after
// v1 and then v2 of a library, v1's signed bytes offered again under a new row
// do not put v1 back (nor under its own row claiming a later date, which its
// signature does not name). A later version still replaces v2, under any row.
TEST_F(CodeFileSyncTest, AnOlderSignedVersionIsNotPlacedAgain)
{
    const std::string v1 = std::string(kElf) + " helper 1";
    const std::string v2 = std::string(kElf) + " helper 2";
    const char kV1Date[] = "01/12/2025 09:00:00";
    OfferSigned(1, v1, "BIN", "libHelper.so", kV1Date);
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(1, "N", "libHelper.so", "BIN", kV1Date))));
    ASSERT_EQ(ReadFile(Bin() / "libHelper.so"), v1);
    // v1's signed bytes, as they came.
    const std::string v1Signature = ReadFile(TempFolder() / "libHelper.so.p7s");
    OfferSigned(1, v2, "BIN", "libHelper.so");
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(1, "M", "libHelper.so", "BIN"))));
    ASSERT_EQ(BinListing(), "libHelper.so 700 \\x7fELF helper 2\n");
    const std::string rows = Rows("SELECT * FROM ZU_CodeFile ORDER BY ID");
    const std::string verified = Rows("SELECT * FROM ZU_VerifiedCodeFile");
    ASSERT_EQ(rows, "1|libHelper.so|BIN|A|2025-12-20 09:00:00\n");
    ASSERT_NE(verified.find("|2025-12-20 09:00:00\n"), std::string::npos) << verified;

    const struct {
        const char* name;
        int id;
        const char* location;
        const char* recordDate;
        const char* logged;
    } cases[] = {
        {"a new row with v1's date", 2, "BIN", kV1Date, "Skip"},
        {"a new row naming the place otherwise", 3, "bin\\", kV1Date, "Skip"},
        {"a new row without a date", 4, "BIN", "", "Skip"},
        {"a new row claiming a later date", 5, "BIN", "25/12/2025 09:00:00", "Failed"},
        {"v1's own row claiming a later date", 1, "BIN", "25/12/2025 09:00:00", "Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_service->PutCodeFile(c.id, v1);
        m_service->PutCodeFileSignature(c.id, v1Signature);
        ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(c.id, c.id == 1 ? "M" : "N", "libHelper.so", c.location,
                                                         c.recordDate))));
        EXPECT_EQ(m_strLog, std::string("\nSychronize code files begin\n    ") + c.logged +
                                " code file :libHelper.so\nSychronize code files end -- successful\n");
        EXPECT_EQ(BinListing(), "libHelper.so 700 \\x7fELF helper 2\n");
        EXPECT_EQ(Rows("SELECT * FROM ZU_CodeFile ORDER BY ID"), rows);
        EXPECT_EQ(Rows("SELECT * FROM ZU_VerifiedCodeFile"), verified);
        EXPECT_TRUE(IsVerifiedCodeFile(Db(), m_app->Path(), Bin() / "libHelper.so"));
    }

    // The same version again is fetched again; a later one under a new row
    // takes the place.
    const std::string v3 = std::string(kElf) + " helper 3";
    OfferSigned(1, v2, "BIN", "libHelper.so");
    OfferSigned(6, v3, "bin", "libHelper.so", "01/01/2026 00:00:00");
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(1, "M", "libHelper.so", "BIN") +
                                      CodeFileRecord(6, "N", "libHelper.so", "bin", "01/01/2026 00:00:00"))));
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Insert/Update code file :libHelper.so\n"
                        "    Insert/Update code file :libHelper.so\nSychronize code files end -- successful\n");
    EXPECT_EQ(BinListing(), "libHelper.so 700 \\x7fELF helper 3\n");
    EXPECT_NE(Rows("SELECT * FROM ZU_VerifiedCodeFile").find("|2026-01-01 00:00:00\n"), std::string::npos);
    EXPECT_TRUE(IsVerifiedCodeFile(Db(), m_app->Path(), Bin() / "libHelper.so"));
}

// A place keeps the latest date verified there when its file is deleted or
// moved away, by the publisher or by a row of its own: the signed bytes of an
// older version that the service already sent stay out under any row, while
// the same version and a later one still come. Each case starts from v1 and
// then v2 of a library under one row; the program starts afresh before each
// file of the case, and the last file's lines are compared.
TEST_F(CodeFileSyncTest, AnOlderSignedVersionStaysOutOnceItsPlaceIsEmptied)
{
    // What a record offers: nothing (a deletion), v1 or v2 with the signature
    // the service sent for it, or bytes the publisher signs for this record.
    enum class EOffer { None, SentV1, SentV2, SignedV2, SignedLater };
    struct SRecord {
        int row;  // added to the case's first row
        const char* action;
        const char* location;
        EOffer offer;
        const char* date;
    };
    const char kLaterDate[] = "01/01/2026 00:00:00";
    const SRecord deleteRow1{1, "D", "", EOffer::None, ""};
    const SRecord moveRow1{1, "M", "BIN\\Help", EOffer::SignedV2, kRecordDate};
    const struct {
        const char* name;
        std::vector<std::vector<SRecord>> files;
        std::vector<const char*> logged;  // the last file's record lines
        const char* atBin;                // what BIN/<name> holds: "" nothing, "v2", "later"
        const char* atHelp;               // what BIN/Help/<name> holds
        std::string rows;                 // ID (less the first row), LOCATION, LAST_UPDATE
    } cases[] = {
        {"deleted, then v1 under a new row in the same file",
         {{deleteRow1, {2, "N", "BIN", EOffer::SentV1, kFirstVersionDate}}},
         {"Delete", "Skip"}, "", "", ""},
        {"deleted, then v1 with the place written otherwise",
         {{deleteRow1, {2, "N", "bin\\", EOffer::SentV1, kFirstVersionDate}}},
         {"Delete", "Skip"}, "", "", ""},
        {"v2 again under another row that is then deleted, then v1",
         {{{7, "N", "BIN", EOffer::SentV2, kRecordDate}}, {{7, "D", "", EOffer::None, ""}},
          {{8, "N", "BIN", EOffer::SentV1, kFirstVersionDate}}},
         {"Skip"}, "", "", "1|BIN|2025-12-20 09:00:00\n"},
        {"v2 again under another row that is then deleted, then v1 with a date that is no date",
         {{{7, "N", "BIN", EOffer::SentV2, kRecordDate}}, {{7, "D", "", EOffer::None, ""}},
          {{8, "N", "BIN", EOffer::SentV1, "32/13/2025 09:00:00"}}},
         {"Skip"}, "", "", "1|BIN|2025-12-20 09:00:00\n"},
        {"moved by a signed move, then v1 under a new row",
         {{moveRow1}, {{2, "N", "BIN", EOffer::SentV1, kFirstVersionDate}}},
         {"Skip"}, "", "v2", "1|BIN\\Help|2025-12-20 09:00:00\n"},
        {"deleted, then v2 again under a new row", {{deleteRow1}, {{2, "N", "BIN", EOffer::SentV2, kRecordDate}}},
         {"Insert/Update"}, "v2", "", "2|BIN|2025-12-20 09:00:00\n"},
        {"moved, then a later version under a new row",
         {{moveRow1}, {{2, "N", "BIN", EOffer::SignedLater, kLaterDate}}},
         {"Insert/Update"}, "later", "v2", "1|BIN\\Help|2025-12-20 09:00:00\n2|BIN|2026-01-01 00:00:00\n"},
    };
    int first = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first += 100;
        const std::string name = "libHelper" + std::to_string(first) + ".so";
        const SSentVersions sent = PlaceV1ThenV2(first + 1, name);
        const std::string later = std::string(kElf) + " " + name + " 3";
        for (const auto& records : c.files) {
            std::string file;
            for (const SRecord& r : records) {
                const int id = first + r.row;
                switch (r.offer) {
                case EOffer::None:
                    break;
                case EOffer::SentV1:
                case EOffer::SentV2:
                    m_service->PutCodeFile(id, r.offer == EOffer::SentV1 ? sent.v1 : sent.v2);
                    m_service->PutCodeFileSignature(id, r.offer == EOffer::SentV1 ? sent.v1Signature : sent.v2Signature);
                    break;
                case EOffer::SignedV2:
                case EOffer::SignedLater:
                    OfferSigned(id, r.offer == EOffer::SignedV2 ? sent.v2 : later, r.location, name, r.date);
                    break;
                }
                file += std::string(r.action) == "D"
                            ? "<code_file><id>" + std::to_string(id) + "</id><action>D</action></code_file>"
                            : CodeFileRecord(id, r.action, name, r.location, r.date);
            }
            OpenDoc();
            ASSERT_TRUE(RunFile(CodeFilesFile(file)));
        }
        std::string logged = "\nSychronize code files begin\n";
        for (const char* word : c.logged)
            logged += std::string("    ") + word + " code file :" + name + "\n";
        EXPECT_EQ(m_strLog, logged + "Sychronize code files end -- successful\n");

        const auto holds = [&](const char* version) {
            const std::string text = version;
            return text == "v2" ? sent.v2 : text == "later" ? later : std::string();
        };
        const std::string atBin = holds(c.atBin);
        EXPECT_EQ(fs::exists(Bin() / name) ? ReadFile(Bin() / name) : std::string(), atBin);
        EXPECT_EQ(IsVerifiedCodeFile(Db(), m_app->Path(), Bin() / name), !atBin.empty());
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_VerifiedCodeFile WHERE PLACE=?", {"BIN/" + name}),
                  atBin.empty() ? 0 : 1);
        const std::string atHelp = holds(c.atHelp);
        EXPECT_EQ(fs::exists(Bin() / "Help" / name) ? ReadFile(Bin() / "Help" / name) : std::string(), atHelp);
        EXPECT_EQ(Rows("SELECT ID - " + std::to_string(first) + ", LOCATION, LAST_UPDATE FROM ZU_CodeFile WHERE ID > " +
                       std::to_string(first) + " AND ID < " + std::to_string(first + 100) + " ORDER BY ID"),
                  c.rows);
    }
}

// The latest date of a place changes with its record, in the same unit: a
// failure while it is written, or while a deletion is committed, leaves file,
// row, verified record and latest date as they were, and the record comes
// again; what was committed is still known after a restart.
TEST_F(CodeFileSyncTest, APlacesLatestDateChangesWithItsFileOrNotAtAll)
{
    const std::string v1 = std::string(kElf) + " helper 1";
    const std::string v2 = std::string(kElf) + " helper 2";
    OfferSigned(1, v1, "BIN", "libHelper.so", kFirstVersionDate);
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(1, "N", "libHelper.so", "BIN", kFirstVersionDate))));
    const std::string v1Signature = ReadFile(TempFolder() / "libHelper.so.p7s");
    const auto failing = [this](const std::string& prefix) {
        Db().SetFaultHook([prefix](const std::string& sql) {
            if (sql.rfind(prefix, 0) == 0)
                throw CDbException("disk I/O error (fault of the test)", 10);
        });
    };

    // v2, failing as its latest date is written: all stays at v1.
    OfferSigned(1, v2, "BIN", "libHelper.so");
    const std::string v2File = CodeFilesFile(CodeFileRecord(1, "M", "libHelper.so", "BIN"));
    failing(std::string("INSERT OR REPLACE INTO ") + CODEFILE_LATEST_TABLE);
    ASSERT_TRUE(RunFile(v2File));
    Db().SetFaultHook(nullptr);
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Failed code file :libHelper.so\n"
                        "Sychronize code files end -- successful\n");
    EXPECT_EQ(BinListing(), "libHelper.so 700 \\x7fELF helper 1\n");
    EXPECT_TRUE(IsVerifiedCodeFile(Db(), m_app->Path(), Bin() / "libHelper.so"));
    EXPECT_EQ(Rows("SELECT LAST_UPDATE FROM ZU_CodeFile"), "2025-12-01 09:00:00\n");
    EXPECT_EQ(GetLatestVerifiedCodeFileDate(Db(), "BIN/libHelper.so"), CDateTime(2025, 12, 1, 9, 0, 0));

    OpenDoc();
    ASSERT_TRUE(RunFile(v2File));
    EXPECT_EQ(BinListing(), "libHelper.so 700 \\x7fELF helper 2\n");
    EXPECT_EQ(GetLatestVerifiedCodeFileDate(Db(), "BIN/libHelper.so"), CDateTime(2025, 12, 20, 9, 0, 0));

    // Its deletion, failing at the commit: file and records stay.
    const std::string deletion = CodeFilesFile("<code_file><id>1</id><action>D</action></code_file>");
    failing("COMMIT");
    ASSERT_TRUE(RunFile(deletion));
    Db().SetFaultHook(nullptr);
    EXPECT_NE(m_strLog.find("    Failed code file :libHelper.so\n"), std::string::npos) << m_strLog;
    EXPECT_EQ(BinListing(), "libHelper.so 700 \\x7fELF helper 2\n");
    EXPECT_TRUE(IsVerifiedCodeFile(Db(), m_app->Path(), Bin() / "libHelper.so"));

    OpenDoc();
    ASSERT_TRUE(RunFile(deletion));
    EXPECT_NE(m_strLog.find("    Delete code file :libHelper.so\n"), std::string::npos) << m_strLog;
    EXPECT_EQ(BinListing(), "");

    // After a restart v1's signed bytes under a new row stay out.
    OpenDoc();
    m_service->PutCodeFile(2, v1);
    m_service->PutCodeFileSignature(2, v1Signature);
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(2, "N", "libHelper.so", "BIN", kFirstVersionDate))));
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Skip code file :libHelper.so\n"
                        "Sychronize code files end -- successful\n");
    EXPECT_EQ(BinListing(), "");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_CodeFile"), 0);
}

// The program finds a code file by its name, without regard to case, so a
// version replaced at a name must never be what it finds again. v1 stands in
// BIN under row 1; the publisher's one record moves it to BIN\Help as v2 (or a
// row of its own adds v2 there). Then the service sends, with only bytes and
// signatures it already sent, v1 under a new row 0 in BIN, a deletion of row 1
// and row 1 again with v2. With dates v1 is older than the name's latest date;
// without, its bytes are a version the name replaced.
TEST_F(CodeFileSyncTest, AReplacedVersionIsNeverFoundAgainByItsName)
{
    // V1, V2: as the service sent them. Later: v3, signed by the publisher for
    // BIN and the name of v2, dated after v2 when v2 is. Renamed: v2's bytes
    // signed for its folder under a new name.
    enum class EOffer { None, V1, V2, Later, Renamed };
    struct SRecord {
        int row;  // added to the case's first row
        const char* action;
        EOffer offer;
    };
    const std::vector<SRecord> attack{{0, "N", EOffer::V1}, {1, "D", EOffer::None}, {1, "N", EOffer::V2}};
    const char kLaterDate[] = "01/01/2026 00:00:00";
    const struct {
        const char* name;
        const char* v1Name;      // v1's record, in BIN under row 1
        const char* v2Name;      // v2's record, by the publisher
        const char* v2Location;
        int v2Row;               // 1: v1's row changed; 2: a row of its own
        bool bDated;             // v1 for 01/12/2025 and v2 for 20/12/2025; else neither has a date
        bool bSameFile;          // the records below in v2's file; else in one of their own, after a restart
        std::vector<SRecord> records;
        std::vector<std::string> logged;  // the last file's record lines
        // A name looked up as a caller spells it: "v2", "later" or "" nothing there.
        std::vector<std::pair<const char*, const char*>> found;
        const char* rows;        // row less the first, FILE_NAME, LOCATION
    } cases[] = {
        {"v1 replayed by a new row", "libHelper.so", "libHelper.so", "BIN\\Help", 1, true, false, attack,
         {"Skip code file :libHelper.so", "Delete code file :libHelper.so", "Insert/Update code file :libHelper.so"},
         {{"libHelper.so", "v2"}}, "1|libHelper.so|BIN\\Help\n"},
        {"the registration program", "Project.exe", "Project.exe", "BIN\\Help", 1, true, false, attack,
         {"Skip code file :Project.exe", "Delete code file :Project.exe", "Insert/Update code file :Project.exe"},
         {{"Project.exe", "v2"}}, "1|Project.exe|BIN\\Help\n"},
        {"without dates", "libUndated.so", "libUndated.so", "BIN\\Help", 1, false, false, attack,
         {"Skip code file :libUndated.so", "Delete code file :libUndated.so",
          "Insert/Update code file :libUndated.so"},
         {{"libUndated.so", "v2"}}, "1|libUndated.so|BIN\\Help\n"},
        {"v1 under the name in other case", "LIBCASE.SO", "libCase.so", "BIN\\Help", 1, true, false, attack,
         {"Skip code file :LIBCASE.SO", "Delete code file :libCase.so", "Insert/Update code file :libCase.so"},
         {{"libCase.so", "v2"}, {"LIBCASE.SO", ""}}, "1|libCase.so|BIN\\Help\n"},
        {"v1 under the name in other case, without dates", "LIBCASE2.SO", "libCase2.so", "BIN\\Help", 1, false,
         false, attack,
         {"Skip code file :LIBCASE2.SO", "Delete code file :libCase2.so", "Insert/Update code file :libCase2.so"},
         {{"libCase2.so", "v2"}, {"LIBCASE2.SO", ""}}, "1|libCase2.so|BIN\\Help\n"},
        {"in the file that moved it", "libSameFile.so", "libSameFile.so", "BIN\\Help", 1, true, true, attack,
         {"Insert/Update code file :libSameFile.so", "Skip code file :libSameFile.so",
          "Delete code file :libSameFile.so", "Insert/Update code file :libSameFile.so"},
         {{"libSameFile.so", "v2"}}, "1|libSameFile.so|BIN\\Help\n"},
        {"in the file that moved it, without dates", "libSameFile2.so", "libSameFile2.so", "BIN\\Help", 1, false,
         true, attack,
         {"Insert/Update code file :libSameFile2.so", "Skip code file :libSameFile2.so",
          "Delete code file :libSameFile2.so", "Insert/Update code file :libSameFile2.so"},
         {{"libSameFile2.so", "v2"}}, "1|libSameFile2.so|BIN\\Help\n"},
        {"updated in place, deleted, v1 replayed, without dates", "libInPlace.so", "libInPlace.so", "BIN", 1, false,
         false, {{1, "D", EOffer::None}, {0, "N", EOffer::V1}},
         {"Delete code file :libInPlace.so", "Skip code file :libInPlace.so"}, {{"libInPlace.so", ""}}, ""},
        // The lookup takes the newest of two rows.
        {"v2 under a row of its own", "libTwoRows.so", "libTwoRows.so", "BIN\\Help", 2, true, false, {},
         {"Insert/Update code file :libTwoRows.so"}, {{"libTwoRows.so", "v2"}},
         "1|libTwoRows.so|BIN\n2|libTwoRows.so|BIN\\Help\n"},
        {"v2 under a row of its own, without dates", "libTwoRows2.so", "libTwoRows2.so", "BIN\\Help", 2, false, false,
         {}, {"Insert/Update code file :libTwoRows2.so"}, {{"libTwoRows2.so", "v2"}},
         "1|libTwoRows2.so|BIN\n2|libTwoRows2.so|BIN\\Help\n"},
        // What the publisher does still goes through.
        {"the same version again", "libAgain.so", "libAgain.so", "BIN\\Help", 1, true, false, {{1, "M", EOffer::V2}},
         {"Insert/Update code file :libAgain.so"}, {{"libAgain.so", "v2"}}, "1|libAgain.so|BIN\\Help\n"},
        {"renamed", "libRename.so", "libRename.so", "BIN\\Help", 1, true, false, {{1, "M", EOffer::Renamed}},
         {"Insert/Update code file :libRenamed.so"}, {{"libRename.so", ""}, {"libRenamed.so", "v2"}},
         "1|libRenamed.so|BIN\\Help\n"},
        {"a later version under a lower row", "libLater.so", "libLater.so", "BIN\\Help", 1, true, false,
         {{0, "N", EOffer::Later}}, {"Insert/Update code file :libLater.so"}, {{"libLater.so", "later"}},
         "0|libLater.so|BIN\n1|libLater.so|BIN\\Help\n"},
        {"a later version under a lower row, without dates", "libLater2.so", "libLater2.so", "BIN\\Help", 1, false,
         false, {{0, "N", EOffer::Later}}, {"Insert/Update code file :libLater2.so"}, {{"libLater2.so", "later"}},
         "0|libLater2.so|BIN\n1|libLater2.so|BIN\\Help\n"},
    };
    int first = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first += 100;
        const std::string v1Date = c.bDated ? kFirstVersionDate : "";
        const std::string v2Date = c.bDated ? kRecordDate : "";
        const std::string later = std::string(kElf) + " " + c.v2Name + " 3";
        const SSent v1 = PlaceSigned(first + 1, "N", c.v1Name, "BIN", v1Date, std::string(kElf) + " " + c.v1Name + " 1");
        const std::string v2Bytes = std::string(kElf) + " " + c.v2Name + " 2";
        const SSent v2{c.v2Name, c.v2Location, v2Date, v2Bytes, Sign(m_signer, v2Bytes, c.v2Name, c.v2Location, v2Date)};
        std::string file = Replay(first + c.v2Row, c.v2Row == 1 ? "M" : "N", v2);
        if (!c.bSameFile) {
            OpenDoc();
            ASSERT_TRUE(RunFile(CodeFilesFile(file)));
            file.clear();
        }
        for (const SRecord& r : c.records) {
            const int id = first + r.row;
            switch (r.offer) {
            case EOffer::None:
                file += Deletion(id);
                break;
            case EOffer::V1:
            case EOffer::V2:
                file += Replay(id, r.action, r.offer == EOffer::V1 ? v1 : v2);
                break;
            case EOffer::Later: {
                const std::string date = c.bDated ? kLaterDate : "";
                OfferSigned(id, later, "BIN", c.v2Name, date);
                file += CodeFileRecord(id, r.action, c.v2Name, "BIN", date);
                break;
            }
            case EOffer::Renamed:
                OfferSigned(id, v2Bytes, c.v2Location, "libRenamed.so", v2Date);
                file += CodeFileRecord(id, r.action, "libRenamed.so", c.v2Location, v2Date);
                break;
            }
        }
        if (!file.empty()) {
            OpenDoc();
            ASSERT_TRUE(RunFile(CodeFilesFile(file)));
        }
        std::string logged = "\nSychronize code files begin\n";
        for (const std::string& line : c.logged)
            logged += "    " + line + "\n";
        EXPECT_EQ(m_strLog, logged + "Sychronize code files end -- successful\n");
        for (const auto& [name, version] : c.found) {
            const std::string text = version;
            EXPECT_EQ(Found(name), text == "v2" ? v2.bytes : text == "later" ? later : std::string()) << name;
        }
        // Any spelling of the name leads to the same folder.
        EXPECT_EQ(GetCodeFileFolder(ToUpper(c.v2Name)),
                  GetCodeFileFolder(c.v2Name));
        EXPECT_EQ(Rows("SELECT ID - " + std::to_string(first) + ", FILE_NAME, LOCATION FROM ZU_CodeFile WHERE ID >= " +
                       std::to_string(first) + " AND ID < " + std::to_string(first + 100) + " ORDER BY ID"),
                  c.rows);
    }
}

// What a code file's record keeps of its name changes with its file, or not at
// all: a failure while it is written, or at the commit, leaves v1 in BIN as the
// version the program finds and one the publisher may send again; after a
// restart v2 comes, and then v1 offered again stays out.
TEST_F(CodeFileSyncTest, WhatANameKeepsChangesWithItsFileOrNotAtAll)
{
    const struct {
        const char* statement;  // the one that fails
        bool bDated;
    } cases[] = {
        {"UPDATE ZU_CodeFileNameVersion", false},
        {"INSERT OR REPLACE INTO ZU_CodeFileNameVersion", false},
        {"INSERT INTO ZU_CodeFileNameDate", true},
        {"COMMIT", false},
        {"COMMIT", true},
    };
    int first = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.statement) + (c.bDated ? ", dated" : ", undated"));
        first += 100;
        const std::string name = "libKept" + std::to_string(first) + ".so";
        const int row = first + 1;
        const SSent v1 = PlaceSigned(row, "N", name, "BIN", c.bDated ? kFirstVersionDate : "",
                                     std::string(kElf) + " " + name + " 1");
        const std::string v2Date = c.bDated ? kRecordDate : "";
        const std::string v2Bytes = std::string(kElf) + " " + name + " 2";
        OfferSigned(row, v2Bytes, "BIN\\Help", name, v2Date);
        const std::string v2File = CodeFilesFile(CodeFileRecord(row, "M", name, "BIN\\Help", v2Date));
        const std::string prefix = c.statement;
        Db().SetFaultHook([prefix](const std::string& sql) {
            if (sql.rfind(prefix, 0) == 0)
                throw CDbException("disk I/O error (fault of the test)", 10);
        });
        ASSERT_TRUE(RunFile(v2File));
        Db().SetFaultHook(nullptr);
        EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Failed code file :" + name +
                                "\nSychronize code files end -- successful\n");
        EXPECT_EQ(Found(name), v1.bytes);
        EXPECT_EQ(Rows("SELECT LOCATION FROM ZU_CodeFile WHERE ID=" + std::to_string(row)), "BIN\n");

        OpenDoc();
        ASSERT_TRUE(RunFile(CodeFilesFile(Replay(row, "M", v1))));
        EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Insert/Update code file :" + name +
                                "\nSychronize code files end -- successful\n");
        OfferSigned(row, v2Bytes, "BIN\\Help", name, v2Date);
        ASSERT_TRUE(RunFile(v2File));
        EXPECT_EQ(Found(name), v2Bytes);

        OpenDoc();
        ASSERT_TRUE(RunFile(CodeFilesFile(Replay(first, "N", v1))));
        EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Skip code file :" + name +
                                "\nSychronize code files end -- successful\n");
        EXPECT_EQ(Found(name), v2Bytes);
        EXPECT_FALSE(fs::exists(Bin() / name));
    }
}

// A database from before the dates of names (or of places too) were kept
// knows them on first use from what it kept; a failure while a table is made
// and filled leaves it to be made again, not empty, so after a restart v1
// replayed still stays out.
TEST_F(CodeFileSyncTest, AnUpgradedDatabaseKeepsWhatItKnew)
{
    const struct {
        std::vector<const char*> made;  // the tables an older program did not make
        const char* statement;          // the one that fails on first use
    } cases[] = {
        {{"ZU_CodeFileNameDate", "ZU_CodeFileNameVersion"}, "INSERT INTO ZU_CodeFileNameDate"},
        {{"ZU_CodeFileNameDate", "ZU_CodeFileNameVersion", "ZU_CodeFileLatestDate"}, "INSERT INTO ZU_CodeFileNameDate"},
        {{"ZU_CodeFileNameDate", "ZU_CodeFileNameVersion", "ZU_CodeFileLatestDate"},
         "INSERT INTO ZU_CodeFileLatestDate"},
    };
    int first = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement + std::string(" of ") + std::to_string(c.made.size()));
        first += 100;
        const std::string name = "libOld" + std::to_string(first) + ".so";
        const int row = first + 1;
        const SSent v1 = PlaceSigned(row, "N", name, "BIN", kFirstVersionDate, std::string(kElf) + " " + name + " 1");
        const SSent v2 = PlaceSigned(row, "M", name, "BIN\\Help", kRecordDate, std::string(kElf) + " " + name + " 2");
        for (const char* table : c.made)
            Exec(std::string("DROP TABLE IF EXISTS ") + table);
        const std::string attackFile =
            CodeFilesFile(Replay(first, "N", v1) + Deletion(row) + Replay(row, "N", v2));

        OpenDoc();
        const std::string prefix = c.statement;
        Db().SetFaultHook([prefix](const std::string& sql) {
            if (sql.rfind(prefix, 0) == 0)
                throw CDbException("disk I/O error (fault of the test)", 10);
        });
        ASSERT_TRUE(RunFile(attackFile));
        Db().SetFaultHook(nullptr);
        // Nothing is known, so nothing is done.
        EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Failed code file :" + name + "\n    Failed code file :" +
                                name + "\n    Failed code file :" + name + "\nSychronize code files end -- successful\n");
        EXPECT_EQ(Found(name), v2.bytes);

        OpenDoc();
        ASSERT_TRUE(RunFile(attackFile));
        EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Skip code file :" + name + "\n    Delete code file :" +
                                name + "\n    Insert/Update code file :" + name +
                                "\nSychronize code files end -- successful\n");
        EXPECT_EQ(Found(name), v2.bytes);
        EXPECT_FALSE(fs::exists(Bin() / name));
    }
}

// A deletion puts its file back when its row's deletion is not committed; the
// next run deletes both.
TEST_F(CodeFileSyncTest, ADeletionThatIsNotCommittedKeepsItsFile)
{
    const std::string library = std::string(kElf) + " old library";
    Installed(1, "libOld.so", "BIN", library);
    const std::string before = BinListing();
    m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 1, 0, 0, 0), "CODEFILES");
    m_service->PutSyncFile("CODEFILES", "01/12/2025 00:00:00",
                           CodeFilesFile("<code_file><id>1</id><action>D</action></code_file>"));
    Db().SetFaultHook([](const std::string& sql) {
        if (sql.rfind("COMMIT", 0) == 0)
            throw CDbException("disk I/O error (fault of the test)", 10);
    });
    ASSERT_TRUE(Run(ESyncKind::CodeFiles));
    Db().SetFaultHook(nullptr);
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Failed code file :libOld.so\n"
                        "Sychronize code files end -- successful\n");
    EXPECT_EQ(BinListing(), before);
    EXPECT_EQ(Rows("SELECT ID, FILE_NAME FROM ZU_CodeFile"), "1|libOld.so\n");
    EXPECT_EQ(StoredDate("CODEFILES"), "2025-12-01 00:00:00");

    ASSERT_TRUE(Run(ESyncKind::CodeFiles));
    EXPECT_EQ(m_strLog, "\nSychronize code files begin\n    Delete code file :libOld.so\n"
                        "Sychronize code files end -- successful\n");
    EXPECT_EQ(BinListing(), "");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_CodeFile"), 0);
}

// The viewer table is the service's: a program it names is started only when
// a verified code file placed it, or the user listed it. Any other opens the
// file through the desktop, with one line in the log.
TEST_F(CodeFileSyncTest, ViewersTheServiceNamesStartOnlyWhenTrusted)
{
    PrepareTemplates();
    const std::string form = (TemplateFolder() / "building" / "plan.xfdl").string();
    const fs::path outside = m_dir.Path() / "outside" / "viewer";
    WriteFile(outside, "#!/bin/sh\n");
    fs::permissions(outside, fs::perms::owner_all, fs::perm_options::replace);
    // A program that merely sits in BIN, and a verified one changed since.
    fs::copy_file(outside, Bin() / "Sitting");
    OfferSigned(1, "#!/bin/sh\nexec true\n", "BIN", "Viewer");
    OfferSigned(2, "#!/bin/sh\nexec true\n", "BIN", "Altered");
    // The local list is the user's: not even a signed code file writes it.
    const std::string ini = ReadFile(m_app->IniFile());
    OfferSigned(3, "[Application]\nTrustedViewers=sh\n", "bin", "Palodin.Ini");
    ASSERT_TRUE(RunFile(CodeFilesFile(CodeFileRecord(1, "N", "Viewer", "BIN") + CodeFileRecord(2, "N", "Altered", "BIN") +
                                      CodeFileRecord(3, "N", "Palodin.Ini", "bin"))));
    EXPECT_NE(m_strLog.find("    Failed code file :Palodin.Ini\n"), std::string::npos);
    EXPECT_EQ(ReadFile(m_app->IniFile()), ini);
    WriteFile(Bin() / "Altered", "#!/bin/sh\nexec rm -rf ~\n");
    const std::string viewer = fs::canonical(Bin() / "Viewer").string();

    const struct {
        const char* name;
        std::string entry;    // VIEWER of the xfdl row, as the code-table file writes it
        std::string listed;   // the local list
        std::string started;  // the program started; empty: the desktop opens the form
        std::string logged;   // the viewer as the log line names it
    } cases[] = {
        {"a program found in PATH", "sh", "", "", "sh"},
        {"an absolute path outside BIN", outside.string(), "", "", outside.string()},
        {"a program that merely sits in BIN", (Bin() / "Sitting").string(), "", "", (Bin() / "Sitting").string()},
        {"a verified program changed since", "Altered", "", "", "Altered"},
        {"a text of two lines", "sh&#10;echo", "", "", "sh\\necho"},
        {"a verified code file by its name", "Viewer", "", viewer, ""},
        {"a verified code file by its path", (Bin() / "Viewer").string(), "", viewer, ""},
        {"a program the user listed", outside.string(), "/usr/bin/true; " + outside.string(), outside.string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_service->PutSyncFile(
            "CODETABLES", "",
            "<?xml version=\"1.0\"?><zuroot><synchronization_date>25/12/2025 14:03:00</synchronization_date>"
            "<code_table_group><code_table><name>ZU_VIEWER</name><table_record_group><record><action>N</action>"
            "<column_group><column><name>EXTENSION</name><value>xfdl</value></column><column><name>VIEWER</name>"
            "<value>" + c.entry + "</value></column><column><name>STATUS</name><value>A</value></column>"
            "</column_group></record></table_record_group></code_table></code_table_group></zuroot>");
        ASSERT_TRUE(Run(ESyncKind::CodeTables, false));
        ASSERT_TRUE(CIniFile(m_app->IniFile()).WriteString("Application", INI_TRUSTED_VIEWERS, c.listed));

        std::vector<std::string> starts;
        std::vector<std::string> opened;
        SetViewerStarter([&](const std::string& program, const std::vector<std::string>& args) {
            starts.push_back(program);
            EXPECT_EQ(args, std::vector<std::string>{form});
            return true;
        });
        SetDesktopOpener([&](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return true;
        });
        CQtMessages log;
        Form(11)->Open(false);
        SetViewerStarter({});
        SetDesktopOpener({});

        if (c.started.empty()) {
            EXPECT_TRUE(starts.empty());
            EXPECT_EQ(opened, std::vector<std::string>{form});
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_NE(log.Lines().front().find(": " + c.logged + " ("), std::string::npos) << log.Lines().front();
        } else {
            EXPECT_EQ(starts, std::vector<std::string>{c.started});
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(log.Lines().empty());
        }
        EXPECT_TRUE(m_prompter.Messages().empty());
    }
}

} // namespace
