/*
 * Turns the program's arguments into a CBrevantCommand, or refuses them with a reason. ParseBytes
 * checks that each argument is UTF-8 and decodes it, then Parse takes off an owner-window switch
 * at the end, refuses other switches, recognises the verb and counts what follows it. The command
 * is filled only once the checks have passed, so a refused line leaves it at its defaults. The
 * remaining functions turn arguments, reasons and the usage into text for the log and for
 * messages.
 */
#include "BrevantCommandLine.h"

#include "BrevantLog.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

bool HasWhiteSpace(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

}  // namespace

bool CBrevantCommandLine::IsUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error as well: the single byte C3, the
    // start of a two-byte character, is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

std::string CBrevantCommandLine::NotUtf8Reason(const QByteArray& bytes)
{
    return "\"" + bytes.toStdString() + "\" is not accepted: it holds a byte that is not UTF-8.";
}

QString CBrevantCommandLine::ShownText(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromStdString(text);
    return IsUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromStdString(CBrevantLog::Escape(text));
}

bool CBrevantCommandLine::ParseBytes(const QList<QByteArray>& arguments, CBrevantCommand& command,
                                     std::string* pReason)
{
    QStringList decoded;
    for (const QByteArray& argument : arguments) {
        if (!IsUtf8(argument)) {
            command = CBrevantCommand();
            if (pReason != nullptr)
                *pReason = NotUtf8Reason(argument);
            return false;
        }
        decoded << QString::fromUtf8(argument);
    }
    QString strReason;
    const bool bParsed = Parse(decoded, command, &strReason);
    if (pReason != nullptr)
        *pReason = strReason.toStdString();
    return bParsed;
}

bool CBrevantCommandLine::IsVerb(const QString& strVerb, const char* pszVerb)
{
    // The empty verb of a start without arguments matches none of the verbs.
    return strVerb.compare(QLatin1String(pszVerb), Qt::CaseInsensitive) == 0;
}

bool CBrevantCommandLine::Parse(const QStringList& given, CBrevantCommand& command, QString* pReason)
{
    auto refuse = [pReason](const QString& reason) {
        if (pReason != nullptr)
            *pReason = reason;
        return false;
    };
    command = CBrevantCommand();
    QStringList arguments = given;
    quint64 nOwnerWindow = 0;
    const QLatin1String transientFor(BREVANT_TRANSIENT_FOR);
    if (!arguments.isEmpty() && arguments.last().startsWith(transientFor)) {
        const QString id = arguments.last().mid(transientFor.size());
        // Digits are checked first because toULongLong alone would also take blanks around the
        // number. bNumber then turns false when the value does not fit 64 bits, and 0 is refused
        // because it means no window in CBrevantCommand.
        bool bNumber = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (bNumber)
            nOwnerWindow = id.toULongLong(&bNumber, 10);
        if (!bNumber || nOwnerWindow == 0)
            return refuse(QStringLiteral("\"%1\" is not accepted: %2 takes the id of a window in decimal digits.")
                              .arg(arguments.last(), transientFor));
        arguments.removeLast();
    }
    if (arguments.isEmpty()) {
        command.nOwnerWindow = nOwnerWindow;
        return true;
    }

    // The switch at the end is gone by now, so a second one, or one placed earlier, is refused
    // here, and so is a path that begins with '-'. The two-argument arg fills both places in one
    // pass: a %2 inside the argument stays as typed.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')))
            return refuse(QStringLiteral("\"%1\" is not accepted: the program takes no switches but %2<window id> "
                                         "at the end.")
                              .arg(argument, transientFor));
    }

    const QString& verb = arguments.first();
    // Counts the verb itself: 2 is verb and path, 3 adds the reference number.
    int nExpected = 0;
    if (IsVerb(verb, BREVANT_NEW_PROJ) || IsVerb(verb, BREVANT_EDIT_PROJ) || IsVerb(verb, BREVANT_VIEW_PROJ) ||
        IsVerb(verb, BREVANT_LOCAL_PROJ))
        nExpected = 2;
    else if (IsVerb(verb, BREVANT_NEW_PROJ_REF))
        nExpected = 3;
    else
        return refuse(QStringLiteral("\"%1\" is not a verb of this program.").arg(verb));

    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return refuse(QStringLiteral("%1 needs the path of a profile file.").arg(verb));
    if (nExpected == 3 && (arguments.size() < 3 || arguments.at(2).isEmpty()))
        return refuse(QStringLiteral("%1 needs the reference number after the profile path.").arg(verb));
    // EDIT_PROJ a.xml b has size 3 against 2 expected, so arguments.at(2), the b, is named.
    if (arguments.size() > nExpected)
        return refuse(QStringLiteral("\"%1\" is one argument too many.").arg(arguments.at(nExpected)));

    command.strVerb = verb;
    command.strPath = arguments.at(1);
    if (nExpected == 3)
        command.strReference = arguments.at(2);
    command.nOwnerWindow = nOwnerWindow;
    return true;
}

QString CBrevantCommandLine::Describe(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        // An empty argument would vanish between two blanks without its quotes.
        if (argument.isEmpty() || HasWhiteSpace(argument))
            parts << QLatin1Char('"') + argument + QLatin1Char('"');
        else
            parts << argument;
    }
    return parts.join(QLatin1Char(' '));
}

std::string CBrevantCommandLine::DescribeBytes(const QList<QByteArray>& arguments)
{
    std::string line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments.at(i);
        if (i > 0)
            line += ' ';
        // Decoding serves only the search for white space; the bytes themselves are appended as
        // they came, for the log to escape.
        const bool bQuote = argument.isEmpty() || HasWhiteSpace(QString::fromUtf8(argument));
        if (bQuote)
            line += '"';
        line += argument.toStdString();
        if (bQuote)
            line += '"';
    }
    return line;
}

QString CBrevantCommandLine::Usage(const QString& strProgram)
{
    return QStringLiteral("Accepted command lines:\n"
                          "    %1\n"
                          "    %1 NEW_PROJ | EDIT_PROJ | VIEW_PROJ | LOCAL_PROJ <profile file>\n"
                          "    %1 NEW_PROJ_REF <profile file> <reference number>\n"
                          "A verb may be written in any case; a path with blanks is one argument.\n"
                          "Each may end with %2<window id>: the program's window stays above that window.")
        .arg(strProgram, QLatin1String(BREVANT_TRANSIENT_FOR));
}
