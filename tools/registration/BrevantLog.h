#pragma once
// CBrevantLog: the registration program's log file.
//
// The file lives in the user's own state folder, $XDG_STATE_HOME/VARNEL (an
// absolute XDG_STATE_HOME only, else ~/.local/state/VARNEL; made 0700), as
// "<name the program was started as>.log" (0600): the program's folder may be
// shared or read-only. A file above 100 KB is emptied when the program starts.
// Each line is a blank, the local date and time ("dd-mm-yyyy hh:mm:ss"),
// ": ", the text and CR LF. A file that cannot be opened is skipped.
//
// The texts come from outside as well (paths, the command line, messages): a
// control character in one is written escaped, so that no text can end its
// line early and put a line of its own making into the log, nor turn the
// direction in which the line reads. Texts are escaped here, once, as they
// are written: whoever logs passes them as they came.

#include <filesystem>
#include <string>

class CBrevantLog {
public:
    // The size above which the file is emptied at start.
    static constexpr unsigned kLimitKB = 100;

    CBrevantLog() = default;

    // The log folder, made (0700) when missing; empty when it cannot be made.
    static std::filesystem::path Folder();
    // Takes the file of the name (a name that is not one safe file name gives
    // "brevant.log") and empties it when above the limit.
    void Open(const std::string& strStartedAs);
    const std::filesystem::path& Path() const { return m_path; }

    // One line as it is written (with its CR LF); the text escaped.
    static std::string FormatLine(const std::string& text);
    // The text as the log shows it (EscapeLogText): a backslash doubled; CR,
    // LF and TAB as \r, \n and \t; any other control character, a line or
    // paragraph separator and a control of text direction as \xNN or \uNNNN;
    // a byte that is not UTF-8 as \xNN.
    static std::string Escape(const std::string& text);
    // Appends a formatted line to the file.
    void Write(const std::string& line) const;

private:
    std::filesystem::path m_path;
};
