#pragma once
// Outside text in a log line: the texts that would end the line early, add one
// of their own making or turn the direction of the rest, with what a log shows
// of each once escaped; and the lines the program writes to its log through
// Qt meanwhile.

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

struct CHostileLogText {
    const char* name;
    std::string text;   // as it came from outside
    std::string shown;  // as a log line shows it
    bool bUtf8 = true;  // false: not UTF-8 (a command line refuses it)
};

inline const std::vector<CHostileLogText>& HostileLogTexts()
{
    static const std::vector<CHostileLogText> texts = {
        {"line feed and carriage return", "a\r\nb", "a\\r\\nb"},
        {"line separator (U+2028)", "a\xe2\x80\xa8" "b", "a\\u2028b"},
        {"paragraph separator (U+2029)", "a\xe2\x80\xa9" "b", "a\\u2029b"},
        {"next line (U+0085)", "a\xc2\x85" "b", "a\\u0085b"},
        {"right-to-left override (U+202E)", "\xe2\x80\xae" "lmx", "\\u202elmx"},
        {"isolates (U+2066 to U+2069)", "\xe2\x81\xa6" "a\xe2\x81\xa7" "b\xe2\x81\xa8" "c\xe2\x81\xa9",
         "\\u2066a\\u2067b\\u2068c\\u2069"},
        {"a backslash, so that no escape can be faked", "a\\n", "a\\\\n"},
        {"bytes that are not UTF-8", "p\xff\xc0\xaf", "p\\xff\\xc0\\xaf", false},
    };
    return texts;
}

// Keeps what is written through qDebug, qWarning and the like while it lives.
class CQtMessages {
public:
    CQtMessages()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&Keep);
    }
    ~CQtMessages() { qInstallMessageHandler(m_previous); }
    CQtMessages(const CQtMessages&) = delete;
    CQtMessages& operator=(const CQtMessages&) = delete;
    const std::vector<std::string>& Lines() const { return s_lines; }

private:
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.push_back(text.toStdString()); }
    static inline std::vector<std::string> s_lines;
    QtMessageHandler m_previous = nullptr;
};
