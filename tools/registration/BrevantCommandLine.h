#pragma once
// CBrevantCommandLine: the registration program's command line, taken strictly.
//
// Accepted: no argument (a local project, no file yet); a verb and a profile
// path (NEW_PROJ, EDIT_PROJ, VIEW_PROJ, LOCAL_PROJ); NEW_PROJ_REF, a profile
// path and the reference number the main program obtained from the service.
// Verbs are recognised in any case and kept as typed. Any of these may end
// with "--transient-for=<window id>" (last, so that the verb, the path and the
// reference keep their places): the main program names its window, which the
// dialog then stays above. Anything else (an unknown verb, another switch or one elsewhere, a
// missing or empty path, a missing or extra argument) is
// refused before anything loads: a mistyped verb would otherwise be taken for
// a local project and save without its database step. So is an argument with
// a byte that is not UTF-8: its text could not name the file it came from, and
// Ok would save the profile under another name.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

// The verbs of the command line.
inline constexpr char BREVANT_NEW_PROJ[] = "NEW_PROJ";
inline constexpr char BREVANT_NEW_PROJ_REF[] = "NEW_PROJ_REF";
inline constexpr char BREVANT_EDIT_PROJ[] = "EDIT_PROJ";
inline constexpr char BREVANT_VIEW_PROJ[] = "VIEW_PROJ";
inline constexpr char BREVANT_LOCAL_PROJ[] = "LOCAL_PROJ";
// The switch after the other arguments, followed by the window's id in decimal digits.
inline constexpr char BREVANT_TRANSIENT_FOR[] = "--transient-for=";

struct CBrevantCommand {
    QString strVerb;       // as typed; "" without arguments
    QString strPath;       // the profile file; "" without arguments
    QString strReference;  // NEW_PROJ_REF only: logged, not used
    quint64 nOwnerWindow = 0;  // --transient-for: the window to stay above; 0 none
};

class CBrevantCommandLine {
public:
    // The arguments after the program name. False, with the reason in
    // *pReason, when the command line is refused.
    static bool Parse(const QStringList& arguments, CBrevantCommand& command, QString* pReason = nullptr);
    // The arguments as the process got them (bytes). The reason holds an
    // argument's bytes as they came: the log escapes it as it writes it, and
    // a message shows it through ShownText.
    static bool ParseBytes(const QList<QByteArray>& arguments, CBrevantCommand& command,
                           std::string* pReason = nullptr);

    // True when the bytes are UTF-8 throughout.
    static bool IsUtf8(const QByteArray& bytes);
    // The reason given for a name that is not, with the name's bytes as they
    // came.
    static std::string NotUtf8Reason(const QByteArray& bytes);
    // A reason as a message shows it: UTF-8 as it stands, anything else as the
    // log shows it.
    static QString ShownText(const std::string& text);

    // The arguments as one line of text (the log's "Command Line: "): joined by
    // blanks, an argument that is empty or holds white space in double quotes.
    static QString Describe(const QStringList& arguments);
    static std::string DescribeBytes(const QList<QByteArray>& arguments);

    // The accepted forms, for the program started under the name given.
    static QString Usage(const QString& strProgram);

    // True when the verb (any case) is one of the accepted ones.
    static bool IsVerb(const QString& strVerb, const char* pszVerb);
};
