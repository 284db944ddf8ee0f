#pragma once
// CHeadlessScript: lets the main program's tests run the registration program
// without a user. When $VARNEL_BREVANT_HEADLESS names a script, the start-up
// fills the pages from it before the dialog shows, presses Ok once the dialog
// is shown, and closes as Cancel when Ok leaves the dialog open; every message
// then goes to the log and standard error and takes its default answer.
//
// It cannot be reached by accident: the variable must name an absolute path
// with no link in it, to a regular file of the user's own, writable by nobody
// else, at most 64 KB, whose first line is exactly "#brevant-headless 1". The
// file is opened once and checked and read through that one descriptor, so a
// name swapped on the path after the open changes nothing. Any other file is
// logged and ignored, and the program runs as usual. The lines after
// the first are "key=value" (blank lines allowed):
//   load=<profile file>   the pages load that file's project element, as if
//                         it had been opened (the reference loaded from the
//                         command line's file stays the old reference)
//   prof_no=, serial=, year=, title=   replace those fields afterwards
// An unknown key refuses the whole script.

#include <QString>

#include <functional>
#include <optional>

class CBrevantDlg;

class CHeadlessScript {
public:
    static constexpr char kVariable[] = "VARNEL_BREVANT_HEADLESS";
    static constexpr char kFirstLine[] = "#brevant-headless 1";

    // The script that the variable names; nothing when it is not set. A
    // script that is refused gives nothing, with the reason in *pReason.
    static std::optional<CHeadlessScript> FromEnvironment(QString* pReason);
    // Reads the file; false with the reason when it is refused. onOpened runs
    // once the file is open, before it is checked (tests change the path there).
    bool Read(const QString& strPath, QString* pReason, const std::function<void()>& onOpened = {});

    // Fills the dialog's pages; false with the reason when the profile to load
    // cannot be read.
    bool Apply(CBrevantDlg& dlg, QString* pReason) const;

    const QString& GetPath() const { return m_strPath; }

private:
    QString m_strPath;
    QString m_strLoad;
    std::optional<QString> m_profNo;
    std::optional<QString> m_serial;
    std::optional<QString> m_year;
    std::optional<QString> m_title;
};
