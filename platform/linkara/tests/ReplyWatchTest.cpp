#include "ReplyCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// UTF-16LE of an ASCII text, after a byte order mark when asked.
std::string WatchUtf16(std::string_view ascii, bool bom = false)
{
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The ways a transfer may hand a body over: whole, byte by byte, in two pieces
// cut at each place of a short body (or around one place of a long one).
std::vector<std::vector<std::size_t>> WatchPiecings(const std::string& body, std::size_t around)
{
    std::vector<std::vector<std::size_t>> piecings = {{body.size()}};
    if (body.size() <= 20000)
        piecings.emplace_back(body.size(), 1);
    const std::size_t from = body.size() <= 100 ? 1 : (around > 8 ? around - 8 : 1);
    const std::size_t to = body.size() <= 100 ? body.size() - 1 : std::min(around + 8, body.size() - 1);
    for (std::size_t cut = from; cut <= to; ++cut)
        piecings.push_back({cut, body.size() - cut});
    return piecings;
}

std::string WatchPiecingName(const std::vector<std::size_t>& pieces)
{
    if (pieces.size() == 1)
        return "whole";
    if (pieces.size() == 2)
        return "two pieces cut at " + std::to_string(pieces[0]);
    return "byte by byte";
}

// What the standard error stream received while it was held.
class CWatchStderr {
public:
    CWatchStderr() : m_file(m_dir / "stderr.txt")
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CWatchStderr() { Release(); }
    std::string Release()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        return ReadFile(m_file);
    }

private:
    CTempDir m_dir;
    std::filesystem::path m_file;
    int m_saved = -1;
};

} // namespace

// Bodies a fuzzing of the watch turned up, with their neighbours. Whatever the
// pieces it arrives in, a body is an error reply only when the parser accepted
// all of it, and the error's texts kept stop at the first character that does
// not fit.
TEST(ReplyWatch, JudgesABodyTheSameWhateverItsPieces)
{
    const std::string longA(8191, 'A');
    const std::string euro = "\xE2\x82\xAC";
    const std::string head = "<zuroot><error><code>1</code><description>";
    const std::string tail = "</description></error></zuroot>";
    const std::string highSurrogate("\x00\xD8", 2);
    const std::string lowSurrogate("\x00\xDC", 2);
    struct Case {
        const char* name;
        std::string body;
        bool errorReply;
        std::string shortReply;  // what stands for it when it is one; "" when not checked
        std::size_t around = 0;  // where a long body is cut in two
    };
    const Case cases[] = {
        {"a plain error reply", head + "Denied" + tail, true,
         "<zuroot><error><code>1</code><description>Denied</description></error></zuroot>"},
        // The service's replies never declare a document type.
        {"a document type naming the root", "<!DOCTYPE zuroot>" + head + "Denied" + tail, false, ""},
        {"an entity of the internal subset in the description",
         "<!DOCTYPE zuroot [<!ENTITY d \"Denied\">]>" + head + "&d;" + tail, false, ""},
        {"an external document type", "<?xml version=\"1.0\"?><!DOCTYPE zuroot SYSTEM \"zu.dtd\">" + head + tail,
         false, ""},
        {"an entity that holds the error", "<!DOCTYPE zuroot [<!ENTITY e \"<error/>\">]><zuroot>&e;</zuroot>", false,
         ""},
        // Bytes that do not convert in the declared encoding end the body's
        // chance of being an error reply, whatever came before them.
        {"UTF-16 error, a lone high surrogate and A, unclosed",
         WatchUtf16("<zuroot><error>", true) + highSurrogate + WatchUtf16("A"), false, ""},
        {"the same, closed",
         WatchUtf16("<zuroot><error>", true) + highSurrogate + WatchUtf16("A</error></zuroot>"), false, ""},
        {"a lone low surrogate in the description",
         WatchUtf16("<zuroot><error><code>1</code><description>D", true) + lowSurrogate +
             WatchUtf16("</description></error></zuroot>"),
         false, ""},
        {"a lone high surrogate, then 10 KB of description",
         WatchUtf16("<zuroot><error><code>1</code><description>", true) + highSurrogate +
             WatchUtf16(std::string(5000, 'A') + "</description></error></zuroot>"),
         false, "", 90},
        {"a byte outside the declared ASCII",
         "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + head + "D\xC3\xA9nied" + tail, false, ""},
        {"a byte outside the declared ASCII, then 10 KB of description",
         "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + head + "D\xC3\xA9" + std::string(10000, 'a') + tail, false,
         "", 90},
        {"a byte that is no EUC-JP, then 10 KB of description",
         "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>" + head + "D\xA4" + std::string(10000, 'a') + tail, false, "",
         90},
        {"a byte that is no UTF-8", head + "D\xFFnied" + tail, false, ""},
        // Characters that do convert, whatever the pieces they are cut into.
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + head + "D\xE9nied" + tail, true,
         "<zuroot><error><code>1</code><description>D\xC3\xA9nied</description></error></zuroot>"},
        {"EUC-JP declared", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>" + head + "\xA4\xA2\xA4\xA4" + tail, true,
         "<zuroot><error><code>1</code><description>\xE3\x81\x82\xE3\x81\x84</description></error></zuroot>"},
        {"UTF-16 with a surrogate pair",
         WatchUtf16("<zuroot><error><code>1</code><description>", true) + std::string("\x3D\xD8\x00\xDE", 4) +
             WatchUtf16("</description></error></zuroot>"),
         true, "<zuroot><error><code>1</code><description>\xF0\x9F\x98\x80</description></error></zuroot>"},
        // Once a character does not fit, nothing after it is kept.
        {"8191 A, a euro sign, a comment, b", head + longA + euro + "<!--c-->b" + tail, true,
         "<zuroot><error><code>1</code><description>" + longA + "</description></error></zuroot>",
         head.size() + longA.size() + 3},
        {"8191 A, a euro sign, b", head + longA + euro + "b" + tail, true,
         "<zuroot><error><code>1</code><description>" + longA + "</description></error></zuroot>",
         head.size() + longA.size() + 3},
        {"8189 A, a euro sign that just fits, b", head + longA.substr(2) + euro + "b" + tail, true,
         "<zuroot><error><code>1</code><description>" + longA.substr(2) + euro + "</description></error></zuroot>",
         head.size() + longA.size() + 1},
        {"a code of 8191 digits, an e acute, a digit",
         "<zuroot><error><code>" + std::string(8191, '7') + "\xC3\xA9" + "7</code><description>D" + tail, true,
         "<zuroot><error><code>" + std::string(8191, '7') + "</code><description>D</description></error></zuroot>",
         21 + 8191 + 2},
    };
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const Case& c : cases) {
        for (const std::vector<std::size_t>& pieces : WatchPiecings(c.body, c.around)) {
            SCOPED_TRACE(std::string(c.name) + ", " + WatchPiecingName(pieces));
            CWatchStderr heldStderr;
            bool errorSeen = false;
            bool errorReply = false;
            std::string shortReply;
            {
                linkara::CReplyWatch watch;
                std::size_t at = 0;
                for (const std::size_t size : pieces) {
                    watch.Feed(c.body.data() + at, size);
                    at += size;
                }
                errorSeen = watch.ErrorSeen();
                errorReply = watch.Finish();
                shortReply = watch.ShortReply();
            }
            const std::string printed = heldStderr.Release();
            EXPECT_EQ(errorReply, c.errorReply);
            // A body past the error reply's size is cut on what was seen so far.
            EXPECT_EQ(errorSeen, c.errorReply);
            if (!c.shortReply.empty()) {
                EXPECT_EQ(shortReply, prolog + c.shortReply + "\n");
            }
            EXPECT_EQ(printed, "");
        }
    }
}
