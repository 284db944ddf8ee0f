// Paths and texts from outside: a profile path with a byte that is not UTF-8
// is refused before anything is read or written (it would be read as a new
// profile and saved under another name); a control character of any logged
// text is written escaped, so no text can add a line to the log; a profile
// file larger than the service takes is refused before it is parsed.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "BrevantLog.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// Feeds awkward paths and file contents to the program by its three ways in, the command line, a
// drop on the dialog and a started process, and checks what it tells the user, what it logs and
// what it leaves on disk. A refusal must come before any effect, so the tests compare the profile
// folder, the project rows or the open document along with the message. The log is removed and the
// prompter cleared between cases that share them, since otherwise an earlier case could satisfy a
// later search. The escaping itself is checked directly on CBrevantLog, without a dialog.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Every line of the log has the layout: no text made a line of its own.
void ExpectOnlyWholeLogLines(const std::string& text)
{
    // A log that ends with CR LF leaves an empty last piece, which is required here and left out
    // of the layout check below.
    const QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().isEmpty());
    const QRegularExpression layout(QStringLiteral("^ \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d: [^\\r\\n]*$"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(layout.match(lines.at(i)).hasMatch()) << lines.at(i).toStdString();
}

// The title goes into the XML as it is, so a caller must not pass markup characters such as "<" or
// "&".
std::string Profile(const std::string& title)
{
    return "<?xml version=\"1.0\"?>\n<zuroot><authority><id>KTRW</id></authority><project><profile><title>" + title +
           "</title></profile></project></zuroot>\n";
}

}  // namespace

class AppPaths : public CBrevantTest {
protected:
    // Runs the start-up on the arguments as the process gets them; the dialog,
    // when one runs, is closed at once (the scripted runner rejects it).
    int RunBytes(const QList<QByteArray>& arguments)
    {
        // A new application for each call; its name decides that the lines go to the log read back
        // as "Project".
        CBrevantApp app("Project");
        return app.RunBytes(arguments);
    }
};

TEST_F(AppPaths, PathWithAByteThatIsNotUtf8IsRefusedAndControlCharactersAreLoggedEscaped)
{
    const fs::path folder = TempProfile().parent_path();
    const std::string dir = folder.string();
    // Taken before the first case, as the state that the refused and the cancelled runs alike must
    // leave.
    const std::vector<CProjectRow> rows = ProjectRows();
    struct CCase {
        const char* name;
        QByteArray verb;
        QByteArray path;
        bool bRefused;
        const char* logged;  // the path as the log shows it
    };
    // The made-up line copies the log's layout, so written raw it would pass the layout check; the
    // search for its escaped form is what would notice it. The backslashes in the last column are
    // doubled for C++, so "\\xff" there means the four characters \xff in the log.
    const CCase cases[] = {
        {"a byte that is not UTF-8", "NEW_PROJ", QByteArray::fromStdString(dir + "/Master\xffProfile.XML"), true,
         "/Master\\xffProfile.XML"},
        {"a cut UTF-8 sequence", "EDIT_PROJ", QByteArray::fromStdString(dir + "/Profile\xc3.XML"), true,
         "/Profile\\xc3.XML"},
        {"a line end and a made-up line", "NEW_PROJ",
         QByteArray::fromStdString(dir + "/a.xml\r\n 01-01-2026 00:00:00: END: ---"), false,
         "/a.xml\\r\\n 01-01-2026 00:00:00: END: ---"},
        {"a tab and an escape", "LOCAL_PROJ", QByteArray::fromStdString(dir + "/b\t\x1b[2J.xml"), false,
         "/b\\t\\x1b[2J.xml"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(LogFile("Project"));
        m_prompter.Clear();
        const int status = RunBytes({c.verb, c.path});
        const std::string log = LogText("Project");
        if (c.bRefused) {
            EXPECT_EQ(status, BREVANT_EXIT_USAGE);
            EXPECT_TRUE(m_prompter.Saw("is not accepted: it holds a byte that is not UTF-8.")) << log;
            EXPECT_NE(log.find(": Command line refused: "), std::string::npos) << log;
        } else {
            // An accepted path reaches the dialog, which the scripted runner rejects, hence the
            // status for Cancel.
            EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
        }
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        ExpectOnlyWholeLogLines(log);
        // This holds for the accepted paths too: opening a new profile and cancelling it creates
        // no file.
        EXPECT_TRUE(FolderEntries(folder).empty());
        EXPECT_EQ(ProjectRows(), rows);
    }
}

TEST_F(AppPaths, StagedProgramRefusesAPathThatIsNotUtf8)
{
    // Should the path be accepted by mistake, the dialog closes by itself and the test fails on
    // the status instead of waiting.
    CScopedEnv quit("VARNEL_QUIT_WHEN_SHOWN", std::string("1"));
    const fs::path folder = TempProfile().parent_path();
    // The byte made by the shell: a program starter of Qt's would turn it
    // into another character before the program saw it.
    std::string output;
    // After -c and its command the shell takes the next arguments as $0 and $1, here the program
    // and the start of the path. printf turns \377 (octal) into the byte 0xff, and exec puts the
    // program in the shell's place, so the status received is the program's own.
    EXPECT_EQ(RunCommand({"/bin/sh", "-c", "exec \"$0\" NEW_PROJ \"$1$(printf '\\377').XML\"",
                          (App().Bin() / "Project").string(), folder.string() + "/Master"},
                         &output),
              BREVANT_EXIT_USAGE)
        << output;
    EXPECT_NE(output.find("holds a byte that is not UTF-8"), std::string::npos) << output;
    EXPECT_TRUE(FolderEntries(folder).empty());
}

TEST_F(AppPaths, DroppedProfileWithAByteThatIsNotUtf8IsRefused)
{
    CBrevantDlg dlg;
    dlg.LoadOrCreateProfile(QString::fromStdString(TempProfile().string()));
    QMimeData mime;
    // %FF is the URL form of the byte 0xff, which cannot occur in UTF-8.
    mime.setUrls({QUrl::fromEncoded("file:///tmp/Master%FFProfile.XML")});
    // The events are sent straight to the dialog in the order of a real drag, enter before drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &drop);
    EXPECT_TRUE(m_prompter.Saw("\"/tmp/Master\\xffProfile.XML\" is not accepted: it holds a byte that is not UTF-8."));
    // The refusal has to come before the question about saving, or the user would be asked to give
    // up a profile for one that cannot be opened.
    EXPECT_FALSE(m_prompter.Saw("Do you want to save current changes?"));
    EXPECT_TRUE(dlg.GetDroppedPath().isEmpty());
    EXPECT_NE(dlg.GetDocument(), nullptr) << "the open profile stays";
}

TEST_F(AppPaths, RefusedPathIsEscapedOnceInTheLog)
{
    const std::string dir = TempProfile().parent_path().string();
    // The message shown to the user already holds the escaped path, and the log line must hold the
    // same text.
    const std::string shown = "\"" + dir + "/Master\\xffProfile.XML\" is not accepted: it holds a byte that is not UTF-8.";
    struct CCase {
        const char* name;
        std::function<void()> refuse;
        const char* line;  // what the refusal's log line begins with
    };
    const CCase cases[] = {
        {"on the command line",
         [&] { RunBytes({"NEW_PROJ", QByteArray::fromStdString(dir + "/Master\xffProfile.XML")}); },
         ": Command line refused: "},
        {"dropped on the dialog",
         [&] {
             CBrevantApp app("Project");
             // Run is not used in this case, so the log has to be started by hand or the refusal
             // would have no file to go to.
             app.StartLog();
             // Declared after the application, so the dialog is destroyed first; both are gone
             // before the log is read.
             CBrevantDlg dlg;
             QMimeData mime;
             mime.setUrls({QUrl::fromEncoded(QByteArray::fromStdString("file://" + dir + "/Master%FFProfile.XML"))});
             QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&dlg, &enter);
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&dlg, &drop);
         },
         ": Dropped profile refused: "},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(LogFile("Project"));
        m_prompter.Clear();
        c.refuse();
        EXPECT_TRUE(m_prompter.Saw(shown));
        const std::string log = LogText("Project");
        EXPECT_NE(log.find(c.line + shown + "\r\n"), std::string::npos) << log;
        // Escape doubles a backslash, so passing the finished message through it again would turn
        // \xff into \\xff, which is what this literal spells.
        EXPECT_EQ(log.find("\\\\xff"), std::string::npos) << "escaped twice:\n" << log;
        ExpectOnlyWholeLogLines(log);
    }
}

TEST(AppLogEscape, ControlCharactersAndBytesThatAreNotUtf8AreEscaped)
{
    const struct {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        {"plain text and UTF-8", "Saving file to: /a/Caf\xc3\xa9 \xe4\xb8\xad.xml", "Saving file to: /a/Caf\xc3\xa9 \xe4\xb8\xad.xml"},
        {"line ends and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"other control characters", std::string("\x01\x1b\x7f", 3) + std::string(1, '\0'), "\\x01\\x1b\\x7f\\x00"},
        {"a backslash", "a\\nb", "a\\\\nb"},
        {"next line (U+0085)", "a\xc2\x85" "b", "a\\u0085b"},
        {"a byte that is not UTF-8", "a\xff" "b", "a\\xffb"},
        {"an over-long form of \"/\"", "\xc0\xaf", "\\xc0\\xaf"},
        {"a sequence cut at the end", "a\xe4\xb8", "a\\xe4\\xb8"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"line and paragraph separators (U+2028, U+2029)", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c",
         "a\\u2028b\\u2029c"},
        {"right-to-left override (U+202E) and its pop (U+202C)", "x\xe2\x80\xae" "cod.exe\xe2\x80\xac",
         "x\\u202ecod.exe\\u202c"},
        {"embeddings and marks (U+202A, U+202B, U+200E, U+200F, U+061C)",
         "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u202a\\u202b\\u200e\\u200f\\u061c"},
        {"isolates (U+2066 to U+2069)", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\u2066\\u2067\\u2068\\u2069"},
        {"other punctuation of that block stays", "\xe2\x80\x94 \xe2\x80\xa6", "\xe2\x80\x94 \xe2\x80\xa6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CBrevantLog::Escape(c.text), c.logged);
    }
    const std::string line = CBrevantLog::FormatLine("x\ny");
    // find gives the first occurrence, so the two checks together say that the closing CR LF is
    // the sole line end and the one inside the text was escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), line.size() - 2);
}

TEST_F(AppPaths, ProfileLargerThanFourMegabytesIsRefusedBeforeItIsParsed)
{
    const std::string profile = Profile("PADDED PROFILE");
    struct CCase {
        const char* name;
        long long size;
        bool bRead;
    };
    // The limit belongs to the accepted sizes, so the two cases lie one byte apart on either side
    // of it.
    const CCase cases[] = {
        {"exactly 4 MB", CBrevantDlg::kMaxProfileBytes, true},
        {"one byte more", CBrevantDlg::kMaxProfileBytes + 1, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A whole profile, blanks after it up to the size.
        WriteFile(TempProfile(), profile + std::string(static_cast<std::size_t>(c.size) - profile.size(), ' '));
        ASSERT_EQ(static_cast<long long>(fs::file_size(TempProfile())), c.size);
        m_prompter.Clear();
        CBrevantDlg dlg;
        dlg.LoadOrCreateProfile(QString::fromStdString(TempProfile().string()));
        if (c.bRead) {
            EXPECT_TRUE(m_prompter.Messages().empty());
            EXPECT_FALSE(dlg.IsProfileUnparsable());
            EXPECT_EQ(dlg.m_projectInfo.m_strTitle.toStdString(), "PADDED PROFILE");
        } else {
            // A second message would mean that the parser was still run on the refused file.
            // Stopping here also keeps front() from being called on an empty list.
            ASSERT_EQ(m_prompter.Messages().size(), 1u) << "no parse error follows";
            EXPECT_EQ(m_prompter.Messages().front().text, "Error encountered while reading file: \n" +
                                                               TempProfile().string() +
                                                               "\nA profile file cannot be larger than 4 MB.");
            // A profile refused for its size is marked in the same way as one that cannot be
            // parsed, and its title does not reach the pages.
            EXPECT_TRUE(dlg.IsProfileUnparsable());
            EXPECT_EQ(dlg.m_projectInfo.m_strTitle.toStdString(), "");
        }
        EXPECT_EQ(static_cast<long long>(fs::file_size(TempProfile())), c.size) << "the file is left as it is";
    }
}
