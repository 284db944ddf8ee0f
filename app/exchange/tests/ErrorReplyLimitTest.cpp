// A reply shaped as the service's error reply, far larger than the limit of
// the call it answers: every kind of download, a query, a form post and an
// upload stop it a few KB in, leave their target as it was, and show the
// error's code and the start of its description.
#include "ExchangeTestSupport.h"
#include "SyncTestSupport.h"

#include "DocRequestContext.h"
#include "ReplyCheck.h"
#include "sync/CodeSignature.h"
#include "sync/Downloads.h"

#include <iostream>

namespace fs = std::filesystem;

namespace {

class ErrorReplyLimitTest : public SyncTest {};

} // namespace

TEST_F(ErrorReplyLimitTest, EveryKindStopsAnOversizedErrorReplyWhileItArrives)
{
    // The double sends the error reply with its description running on with
    // blanks, far past the call's limit, in pieces without a length. It can
    // hand the connection no more than the client took plus what the two
    // loopback sockets buffer (a few MB at most). A synchronisation file may
    // be 32 MB here: above that, a stop at the kind's limit and one a few KB
    // in would look alike.
    constexpr std::uint64_t kBeyond = 96ULL << 20;
    constexpr std::uint64_t kSocketBuffers = 16ULL << 20;
    constexpr long long kReplyLimit = 64LL << 20;  // the connection's default for a reply kept in memory
    m_config.m_nMaxSyncFileBytes = 32LL << 20;     // SyncFile_MaxMB=32
    const std::string description = "Denied & gone";

    CDocRequestContext context(*m_pDoc, m_config);
    CServletRequester requester(context);
    CDownloadRequests downloads(context, TempFolder());
    WriteFile(TempFolder() / "a.001", "segment");
    auto sync = [&](const char* type, const char* file) {
        return [this, type, file] { return m_pDoc->DownloadSyncFile(type, "", (TempFolder() / file).string()); };
    };
    fs::path form;
    std::string ref;
    std::string reply;
    const struct {
        const char* name;
        const char* key;  // of the double's fault rules
        long long nLimit;
        std::function<bool()> call;
        const char* target;  // in the Temp folder; nullptr: none
    } cases[] = {
        {"checklists", "QoChecklistSyncServlet", 32LL << 20, sync("CHECKLIST", "ZU_Checklist.XML"), "ZU_Checklist.XML"},
        {"template list", "QoFormTemplateAreaSyncServlet", 32LL << 20, sync("TEMPLATELIST", "ZU_Template.XML"),
         "ZU_Template.XML"},
        {"folders", "QoFolderSyncServlet", 32LL << 20, sync("ZUFOLDER", "ZU_Folder.XML"), "ZU_Folder.XML"},
        {"code tables", "QoCodeSyncServlet", 32LL << 20, sync("CODETABLES", "ZU_CodeTable.XML"), "ZU_CodeTable.XML"},
        {"code-file list", "QoCodeFileSyncServlet", 32LL << 20, sync("CODEFILES", "ZU_CodeFiles.XML"),
         "ZU_CodeFiles.XML"},
        {"a form", "QoFormDownloadServlet", FORM_DOWNLOAD_MAX_BYTES,
         [&] { return downloads.DownloadForm(345, "Permit A", "permit.xfdl", form); }, "permit.xfdl"},
        {"a code file", "QoCodeFileDownloadServlet", CodeFileDownloadLimit(),
         [&] { return m_pDoc->DownloadCodeFile(7, "libA.so"); }, "libA.so"},
        {"a code file's signature", "QoCodeFileDownloadServlet", CODE_SIGNATURE_MAX_BYTES,
         [&] { return m_pDoc->DownloadCodeFileSignature(7, "libA.so"); }, "libA.so.p7s"},
        {"the project list", "QoDownloadProjectListServlet", PROJECT_LIST_MAX_BYTES,
         [&] { return m_pDoc->DownloadProjectList(PROJECT_LIST_FILE); }, PROJECT_LIST_FILE},
        {"a profile", "QoDownloadProjectProfileServlet", PROFILE_MAX_BYTES,
         [&] { return m_pDoc->DownloadProjectProfile("PRJ000001"); }, PROFILE_FILE},
        {"a query", "QoGenerateProjectRefNoServlet", VALUE_REPLY_MAX_BYTES,
         [&] { return m_pDoc->GenerateProjectRefNo(ref); }, nullptr},
        {"an upload", "UPLOAD", VALUE_REPLY_MAX_BYTES,
         [&] {
             return requester.RunUpload(TempFolder() / "a.001",
                                        requester.BuildUrl("QoCreateNewSubmServlet", {{"REQTYPE", "UPLOADFILE"},
                                                                                      {"SUBMISSIONNO", "SUB000001"},
                                                                                      {"FILETYPE", "DATAFILE"},
                                                                                      {"FILENAME", "a.001"}}),
                                        reply, VALUE_REPLY_MAX_BYTES);
         },
         nullptr},
        // The login's post, checked as every exchange is.
        {"a form post", "QoVarnelLoginServlet", kReplyLimit,
         [&] {
             reply = CClientConnect::RunServletExUsingPost(
                 m_service->BaseUrl(), "/QoVarnelLoginServlet",
                 std::string("USERID=") + kSyncUser + "&PASSWORD=" + kSyncPassword + "&VERSION=2.4.1.0&ALICE_09%3A00%3A00",
                 0);
             return CheckExchangeOutcome(CExchangeStatus::FromLastCall(), reply);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.target != nullptr)
            WriteFile(TempFolder() / c.target, "the copy of the last run");
        m_prompter.Clear();
        const std::uint64_t nSent = static_cast<std::uint64_t>(c.nLimit) + kBeyond;
        ASSERT_TRUE(m_service->SetFaults(std::string(c.key) + " * error 500 17 " + description + "\n" + c.key +
                                         " * large " + std::to_string(nSent)));
        const long nBefore = PeakMemoryKiB();
        EXPECT_FALSE(c.call());
        const std::uint64_t nStreamed = m_service->StreamedBytes();
        const std::vector<std::string> texts = m_prompter.Texts();
        std::cout << "[ error    ] " << c.name << ": limit " << c.nLimit << " bytes, the service handed over "
                  << nStreamed << " of " << nSent << "; the message holds " << (texts.empty() ? 0 : texts[0].size())
                  << " bytes; peak memory of the test process " << PeakMemory() << ", " << nBefore << " KiB before"
                  << std::endl;
        EXPECT_LE(nStreamed, kSocketBuffers);
        // The error as the user sees it: its code and the start of its description.
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_EQ(texts[0].substr(0, 18), "17 - " + description);
        EXPECT_GT(texts[0].size(), 18U);
        EXPECT_LE(texts[0].size(), 5 + linkara::ERROR_REPLY_MAX_BYTES);
        EXPECT_EQ(texts[0].find_first_not_of(' ', 18), std::string::npos);
        if (c.target != nullptr) {
            EXPECT_EQ(ReadFile(TempFolder() / c.target), "the copy of the last run");
        }
        for (const auto& entry : fs::directory_iterator(TempFolder())) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
    m_service->ClearFaults();
}
