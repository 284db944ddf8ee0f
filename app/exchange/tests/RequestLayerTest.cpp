// The request layer without a server: the URL every request sends, the check
// after every call, and the readers of the replies.

#include "ExchangeTestSupport.h"
#include "ReplyReaders.h"
#include "submission/SubmissionRequests.h"
#include "submitted/Submission.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One call of BuildServletUrl and the URL it must give. The table fills the members by position,
// so a member added in the middle would shift every row. The time is given in plain form, and it
// is the builder that escapes its colons.
struct UrlCase {
    const char* name;
    std::string prefix;
    std::string servlet;
    CQueryItems items;
    std::string user;
    std::string time;
    std::string expected;
};

// The parts must come in a fixed order: slash, prefix, servlet, the items as key=value, VERSION,
// and last a bare user_time with no key. An empty prefix must not leave a second slash. The
// expected URLs are written out in full, so any change in order or escaping fails a row.
TEST(ServletUrl, IsBuiltByteForByte)
{
    // User "alice" at 23:59:00 ends the URL with alice_23%3A59%3A00; with no user yet the
    // underscore still stands in front of the time. A blank becomes %20, never a plus, and a real
    // plus becomes %2B. Non-ASCII text is escaped byte by byte, so the two bytes C3 BC give
    // %C3%BC. In these literals a \x escape runs on over every hex digit that follows, and the
    // letters l and r happen to end it.
    const std::vector<UrlCase> cases = {
        {"no prefix, no items, before login", "", "QoDownloadProjectListServlet", {}, "", "09:05:07",
         "/QoDownloadProjectListServlet?VERSION=2.4.1.0&_09%3A05%3A07"},
        {"prefix, after login", "app", "QoApplicationVersionSyncServlet", {}, "alice", "09:05:07",
         "/app/QoApplicationVersionSyncServlet?VERSION=2.4.1.0&alice_09%3A05%3A07"},
        {"one item", "", "QoVerifyProjectRefNoServlet", {{"ProjectRefNo", "R1"}}, "alice", "23:59:00",
         "/QoVerifyProjectRefNoServlet?ProjectRefNo=R1&VERSION=2.4.1.0&alice_23%3A59%3A00"},
        {"items keep their order, an empty value stays an item", "svc/app", "QoCreateNewCorresServlet",
         {{"REQTYPE", "REQCORRESNO"}, {"PROJECTREFNO", "R1"}, {"LASTSUBNO", "SUB1"}, {"XREFCORRESPONDENCENO", ""}},
         "bob", "00:00:01",
         "/svc/app/QoCreateNewCorresServlet?REQTYPE=REQCORRESNO&PROJECTREFNO=R1&LASTSUBNO=SUB1&"
         "XREFCORRESPONDENCENO=&VERSION=2.4.1.0&bob_00%3A00%3A01"},
        {"values that could split an item", "", "QoCreateNewSubmServlet",
         {{"FILENAME", "a&b=c#d e:f?g/h%i+j"}}, "", "09:05:07",
         "/QoCreateNewSubmServlet?FILENAME=a%26b%3Dc%23d%20e%3Af%3Fg%2Fh%25i%2Bj&VERSION=2.4.1.0&_09%3A05%3A07"},
        {"non-ASCII bytes and unreserved marks", "", "QoDownloadProjectProfileServlet",
         {{"ProjectRefNo", "M\xC3\xBCller-1._~"}}, "j\xC3\xB8rn d", "09:05:07",
         "/QoDownloadProjectProfileServlet?ProjectRefNo=M%C3%BCller-1._~&VERSION=2.4.1.0&"
         "j%C3%B8rn%20d_09%3A05%3A07"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildServletUrl(c.prefix, c.servlet, c.items, "2.4.1.0", c.user, c.time), c.expected);
    }
    // The version is a value like any other.
    EXPECT_EQ(BuildServletUrl("", "S", {}, "2.4 beta&1", "u", "t"), "/S?VERSION=2.4%20beta%261&u_t");
}

// The requester must read prefix, user and time from its context at each call rather than keep
// what it found when it was made, because a login changes the user while the same requester stays
// in use.
TEST(ServletUrl, RequesterTakesTheSettingsOfTheMoment)
{
    // Declared ahead of the requester so that it outlives it; the changes made below must show in
    // the next URL.
    CRecordingContext context;
    CServletRequester requester(context);
    EXPECT_EQ(requester.BuildUrl("S", {{"K", "v"}}), "/S?K=v&VERSION=2.4.1.0&_09%3A05%3A07");
    context.m_prefix = "app";
    context.m_user = "ALICE";
    context.m_time = "10:11:12";
    // Without an item list the query starts directly with VERSION. The user goes in as the context
    // spells it, here in capitals.
    EXPECT_EQ(requester.BuildUrl("S"), "/app/S?VERSION=2.4.1.0&ALICE_10%3A11%3A12");
}

// In the status, the first value is 1 when the exchange itself went through, the second is the
// error flag of the reply, and the third is the component's own text for a failed exchange.
struct OutcomeCase {
    const char* name;
    CExchangeStatus status;
    std::string reply;
    bool ok;
    std::vector<std::string> messages;
};

// The outcome is decided in steps. A failed exchange shows the component's text and ignores the
// reply. An exchange that went through with the error flag shows what the reply reports. Without
// the flag the call passes and the reply is not judged, so even "not xml" succeeds. An error reply
// lacking its error or description element still fails but shows nothing, so silence doesn't mean
// success.
TEST(ExchangeOutcome, ShowsWhatTheCallReported)
{
    // Also given to the row whose exchange failed with the error flag set: there "17 - Denied"
    // must not appear, which proves that the reply is left unread.
    const std::string denied = "<zuroot><error><code>17</code><description>Denied</description></error></zuroot>";
    const std::vector<OutcomeCase> cases = {
        {"success", {1, 0, ""}, "<zuroot/>", true, {}},
        {"success, whatever the text", {1, 0, ""}, "not xml", true, {}},
        {"exchange failed", {0, 0, "Unable to connect to server \"x\": refused."}, "", false,
         {"Unable to connect to server \"x\": refused."}},
        {"exchange failed with the error flag: only the component's text", {0, 1, "Server gone."}, denied, false,
         {"Server gone."}},
        {"error reply", {1, 1, ""}, denied, false, {"17 - Denied"}},
        {"error reply, empty description", {1, 1, ""},
         "<zuroot><error><code>17</code><description/></error></zuroot>", false, {"17 - "}},
        {"error reply, names in another case", {1, 1, ""},
         "<ZUROOT><Error><CODE>5</CODE><Description>Busy</Description></Error></ZUROOT>", false, {"5 - Busy"}},
        {"error reply without description", {1, 1, ""}, "<zuroot><error><code>17</code></error></zuroot>", false,
         {}},
        {"error reply without error", {1, 1, ""}, "<zuroot><fault>17</fault></zuroot>", false, {}},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before the call: CheckExchangeOutcome is not handed a recorder, yet its
        // messages are expected to arrive here. A new one per row keeps the messages of different
        // rows apart.
        CRecordingContext recorder;
        EXPECT_EQ(CheckExchangeOutcome(c.status, c.reply), c.ok);
        EXPECT_EQ(recorder.m_messages, c.messages);
        // Runs zero times for a row without messages; their number is already settled by the
        // comparison above.
        for (unsigned type : recorder.m_types)
            EXPECT_EQ(type, static_cast<unsigned>(MB_OK));
    }
}

// Code and description are joined with " - " in that order, whichever comes first in the reply,
// and their blanks are kept: " 17" and "Denied " give " 17 - Denied ". An empty result has two
// causes, another root element or a reply that doesn't load, and only the second shows a message.
TEST(ReplyReaders, ErrorReply)
{
    CRecordingContext recorder;
    EXPECT_EQ(ReadErrorReply("<zuroot><error><code> 17</code><description>Denied </description></error></zuroot>"),
              " 17 - Denied ");
    EXPECT_EQ(ReadErrorReply("<zuroot><error><description>x</description><code>1</code></error></zuroot>"),
              "1 - x");
    EXPECT_EQ(ReadErrorReply("<other><error><code>1</code><description>x</description></error></other>"), "");
    // Has to come before the next call, which adds a message to this same recorder.
    EXPECT_TRUE(recorder.m_messages.empty());
    EXPECT_EQ(ReadErrorReply("error 17"), "");
    EXPECT_EQ(recorder.m_messages, std::vector<std::string>{"E8053 - Failed to load ZU_Error.xml !"});
}

// A reader under test: its result, the text or flags it gave, and what it showed.
struct ReaderCase {
    const char* name;
    std::string reply;
    bool ok;
    std::string value;   // the reference, or the flags as "compatible upgrade" (T/F/-: untouched)
    std::vector<std::string> messages;
};

// The reference starts as "untouched" so that a row can tell a variable left alone from one that
// was emptied. A reader that fails must leave the caller's text as it was, even when the element
// was there but its value was refused.
void CheckProjectRefReader(const ReaderCase& c)
{
    SCOPED_TRACE(c.name);
    CRecordingContext recorder;
    std::string ref = "untouched";
    EXPECT_EQ(ReadProjectRefNoReply(c.reply, ref), c.ok);
    EXPECT_EQ(ref, c.value);
    EXPECT_EQ(recorder.m_messages, c.messages);
}

TEST(ReplyReaders, NewProjectReference)
{
    // The reference counts only inside the project element, with names matched in either case. It
    // must also be usable as a folder name: "R 7" passes, while an empty one, ".." and "a/b" are
    // refused. Those refusals are silent; the reader shows a message of its own only when the
    // reply doesn't load, and an empty reply belongs to that kind.
    const std::vector<ReaderCase> cases = {
        {"reference", "<zuroot><project><projectrefno>PRJ000001</projectrefno></project></zuroot>", true,
         "PRJ000001", {}},
        {"names in another case, declaration, other children first",
         "<?xml version=\"1.0\"?><!-- r --><ZUROOT><note/><Project><x/><PROJECTREFNO>R 7</PROJECTREFNO></Project>"
         "</ZUROOT>",
         true, "R 7", {}},
        {"missing element", "<zuroot><project/></zuroot>", false, "untouched", {}},
        {"missing project", "<zuroot><projectrefno>R1</projectrefno></zuroot>", false, "untouched", {}},
        {"empty reference", "<zuroot><project><projectrefno></projectrefno></project></zuroot>", false, "untouched",
         {}},
        {"reference that is no folder name", "<zuroot><project><projectrefno>..</projectrefno></project></zuroot>",
         false, "untouched", {}},
        {"reference with a folder separator",
         "<zuroot><project><projectrefno>a/b</projectrefno></project></zuroot>", false, "untouched", {}},
        {"not XML", "PRJ000001", false, "untouched", {"E8053 - Failed to load ZU_GenerateProjectRefNo.xml !"}},
        {"empty reply", "", false, "untouched", {"E8053 - Failed to load ZU_GenerateProjectRefNo.xml !"}},
    };
    for (const ReaderCase& c : cases)
        CheckProjectRefReader(c);
}

// Two answers come back, and a caller needs both. The return value says whether the element was
// found, the flag what it said: exists N gives true with the flag false, a missing element gives
// false.
TEST(ReplyReaders, VerifyAndRegisterFlags)
{
    struct FlagCase {
        const char* name;
        // Both readers share this signature, which lets one table drive them.
        bool (*reader)(const std::string&, bool&);
        std::string reply;
        bool ok;
        bool flag;
        std::vector<std::string> messages;
    };
    // Puts the text in unchanged, so verify(" Y") carries the leading blank into the element.
    auto verify = [](const std::string& text) {
        return "<zuroot><project><exists>" + text + "</exists></project></zuroot>";
    };
    auto status = [](const std::string& text) {
        return "<zuroot><project><status>" + text + "</status></project></zuroot>";
    };
    // Only the exact word counts, in either case: "y" and "success" set the flag, " Y" doesn't
    // because nothing is trimmed. A missing element fails without a message, whereas text that
    // isn't complete XML, such as a lone opening tag, fails with E8053.
    const std::vector<FlagCase> cases = {
        {"exists Y", ReadVerifyProjectRefNoReply, verify("Y"), true, true, {}},
        {"exists y", ReadVerifyProjectRefNoReply, verify("y"), true, true, {}},
        {"exists N", ReadVerifyProjectRefNoReply, verify("N"), true, false, {}},
        {"exists empty", ReadVerifyProjectRefNoReply, verify(""), true, false, {}},
        {"exists with blanks", ReadVerifyProjectRefNoReply, verify(" Y"), true, false, {}},
        {"exists in upper-case names", ReadVerifyProjectRefNoReply,
         "<ZUROOT><PROJECT><EXISTS>Y</EXISTS></PROJECT></ZUROOT>", true, true, {}},
        {"exists missing", ReadVerifyProjectRefNoReply, "<zuroot><project/></zuroot>", false, false, {}},
        {"verify not XML", ReadVerifyProjectRefNoReply, "<zuroot>", false, false,
         {"E8053 - Failed to load ZU_VerifyProjectRefNo.xml !"}},
        {"status SUCCESS", ReadRegisterProjectReply, status("SUCCESS"), true, true, {}},
        {"status success", ReadRegisterProjectReply, status("success"), true, true, {}},
        {"status FAILED", ReadRegisterProjectReply, status("FAILED"), true, false, {}},
        {"status missing", ReadRegisterProjectReply, "<zuroot><project><exists>Y</exists></project></zuroot>",
         false, false, {}},
        {"register not XML", ReadRegisterProjectReply, "SUCCESS", false, false,
         {"E8053 - Failed to load ZU_RegisterProject.xml !"}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingContext recorder;
        // Starts false, so a true flag can only have come from the reader.
        bool flag = false;
        EXPECT_EQ(c.reader(c.reply, flag), c.ok);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(recorder.m_messages, c.messages);
    }
}

// Compatibility is read and stored before the upgrade flag is looked for, so a failed read may
// already have changed the first value. With N and no upgrade flag, the presets T and F become F
// and F and the call returns false. Callers must therefore use the values only after true. Unlike
// the readers above, this one wants the element names in exact lower case: ZUROOT or Upgrade_Flag
// counts as missing.
TEST(ReplyReaders, ApplicationVersion)
{
    auto reply = [](const std::string& compatibility, const std::string& upgrade) {
        return "<zuroot><compatibility>" + compatibility + "</compatibility><upgrade_flag>" + upgrade +
               "</upgrade_flag></zuroot>";
    };
    // For a reply that loads but lacks a needed element; one that doesn't load gets E8053 instead.
    const std::string invalid = "Invalid ZU_ApplicationSyncRespond.xml";
    // value: compatible and upgrade as they are after the call, starting from
    // the caller's presets T and F.
    const std::vector<ReaderCase> cases = {
        {"compatible, no upgrade", reply("y", "N"), true, "TF", {}},
        {"not compatible, upgrade", reply("N", "Y"), true, "FT", {}},
        {"compatible upgrade", reply("Y", "y"), true, "TT", {}},
        {"only Y counts", reply("YES", "1"), true, "FF", {}},
        {"empty texts", reply("", "true"), true, "FF", {}},
        {"children in either order", "<zuroot><upgrade_flag>Y</upgrade_flag><compatibility>N</compatibility></zuroot>",
         true, "FT", {}},
        {"upgrade flag missing: compatible already read", "<zuroot><compatibility>N</compatibility></zuroot>", false,
         "FF", {invalid}},
        {"compatibility missing", "<zuroot><upgrade_flag>Y</upgrade_flag></zuroot>", false, "TF", {invalid}},
        {"root in upper case", "<ZUROOT><compatibility>Y</compatibility><upgrade_flag>Y</upgrade_flag></ZUROOT>",
         false, "TF", {invalid}},
        {"element in another case",
         "<zuroot><compatibility>N</compatibility><Upgrade_Flag>Y</Upgrade_Flag></zuroot>", false, "FF", {invalid}},
        {"not XML", "compatibility=Y", false, "TF", {"E8053 - Failed to load ZU_ApplicationSyncRespond.xml !"}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingContext recorder;
        // The presets differ from each other, so "TF" in a failed row shows that neither value was
        // written.
        bool compatible = true;
        bool upgrade = false;
        EXPECT_EQ(ReadApplicationVersionReply(c.reply, compatible, upgrade), c.ok);
        // Compatible comes first, upgrade second: false and true give "FT".
        EXPECT_EQ(std::string(compatible ? "T" : "F") + (upgrade ? "T" : "F"), c.value);
        EXPECT_EQ(recorder.m_messages, c.messages);
    }
}

// The service's replies never declare a document type. A reply that does is
// refused by every reader as one that does not load, before any entity of it
// is read, however well the rest of it would read.
TEST(ReplyReaders, RefuseAReplyThatDeclaresADocumentType)
{
    // Each text is put in front of a reader's body. The bodies have no XML declaration of their
    // own, which keeps the last text valid, since such a declaration may stand only at the very
    // start. No body uses the entity v, so the refusal can't come from expanding it.
    const struct Declaration {
        const char* name;
        std::string text;
    } declarations[] = {
        {"the root's name alone", "<!DOCTYPE zuroot>"},
        {"an internal subset", "<!DOCTYPE zuroot [<!ENTITY v \"Y\">]>"},
        {"an external document type", "<!DOCTYPE zuroot SYSTEM \"zuroot.dtd\">"},
        {"after the declaration and a comment", "<?xml version=\"1.0\"?>\n<!-- reply -->\n<!DOCTYPE zuroot>\n"},
    };
    // The document is the name the reader puts in its load message. The function brings readers
    // with different signatures down to one answer, accepted or not; the error reader has no such
    // result, so there any non-empty text counts as accepted.
    const struct Reader {
        const char* document;
        std::string body;  // a reply each reader accepts without the declaration
        std::function<bool(const std::string&)> read;
    } readers[] = {
        {ERROR_REPLY_DOC, "<zuroot><error><code>1</code><description>Y</description></error></zuroot>",
         [](const std::string& reply) { return !ReadErrorReply(reply).empty(); }},
        {GENERATE_PROJECT_REF_DOC, "<zuroot><project><projectrefno>PRJ1</projectrefno></project></zuroot>",
         [](const std::string& reply) {
             std::string ref;
             return ReadProjectRefNoReply(reply, ref);
         }},
        {VERIFY_PROJECT_REF_DOC, "<zuroot><project><exists>Y</exists></project></zuroot>",
         [](const std::string& reply) {
             bool exists = false;
             return ReadVerifyProjectRefNoReply(reply, exists);
         }},
        {REGISTER_PROJECT_DOC, "<zuroot><project><status>SUCCESS</status></project></zuroot>",
         [](const std::string& reply) {
             bool success = false;
             return ReadRegisterProjectReply(reply, success);
         }},
        {APPLICATION_VERSION_DOC, "<zuroot><compatibility>Y</compatibility><upgrade_flag>N</upgrade_flag></zuroot>",
         [](const std::string& reply) {
             bool compatible = false;
             bool upgrade = false;
             return ReadApplicationVersionReply(reply, compatible, upgrade);
         }},
        {SUBMISSION_NO_DOC, "<zuroot><submission_no>SUB000001</submission_no></zuroot>",
         [](const std::string& reply) {
             std::string number;
             // One function reads both kinds of number. The type picks the element, submission_no
             // here and correspondence_no in the next entry, and also the document named in the
             // message.
             return ReadSubmissionNoReply(reply, SUBMISSION_TYPE_SUBMISSION, number);
         }},
        {CORRESPONDENCE_NO_DOC, "<zuroot><correspondence_no>COR000001</correspondence_no></zuroot>",
         [](const std::string& reply) {
             std::string number;
             return ReadSubmissionNoReply(reply, SUBMISSION_TYPE_CORRESPONDENCE, number);
         }},
        {SUCCESS_REPLY_DOC, "<zuroot><success><message>Y</message></success></zuroot>",
         [](const std::string& reply) {
             std::string message;
             return ReadSuccessReply(reply, message);
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.document);
        {
            // The block ends this recorder's life before the loop below makes its own.
            CRecordingContext recorder;
            // The control: the body alone must be accepted without a message, otherwise the
            // refusals below could have another cause than the declaration.
            EXPECT_TRUE(reader.read(reader.body));
            EXPECT_TRUE(recorder.m_messages.empty());
        }
        for (const Declaration& declaration : declarations) {
            SCOPED_TRACE(declaration.name);
            CRecordingContext recorder;
            EXPECT_FALSE(reader.read(declaration.text + reader.body));
            // Exactly one message, the same as for a reply that isn't XML, so a caller can't tell
            // the two cases apart.
            EXPECT_EQ(recorder.m_messages,
                      std::vector<std::string>{"E8053 - Failed to load " + std::string(reader.document) + " !"});
        }
    }
}

} // namespace
