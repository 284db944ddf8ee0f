/*
 * Starts a separate program, waits for it to end, and offers a polling loop for a condition the
 * caller supplies. Run turns a code-file name into a path, adds the main window's id to the
 * arguments and waits in a nested event loop, so the application keeps handling events meanwhile.
 * Poll alternates the caller's test with Wait. The poll interval and the last count are variables
 * of this file, shared by all starters.
 */
#include "RegistrationStarter.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "PalodinApp.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "workarea/ProjectNode.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace {

int g_nPollMs = CRegistrationStarter::kDefaultPollMs;
int g_nLastPolls = 0;

constexpr char kExeSuffix[] = ".exe";

// The id of the main window while it is on screen; 0 otherwise.
quint64 MainWindowId()
{
    const CPalodinApp* pApp = GetPalodinApp();
    const auto* pFrame = pApp != nullptr ? dynamic_cast<const QWidget*>(pApp->GetMainFrame()) : nullptr;
    if (pFrame == nullptr || !pFrame->isVisible())
        return 0;
    // internalWinId() does not create a native window as winId() would; it gives 0 if there is
    // none, and Run then leaves the argument out.
    return static_cast<quint64>(pFrame->window()->internalWinId());
}

}  // namespace

CRegistrationStarter::CRegistrationStarter() = default;
CRegistrationStarter::~CRegistrationStarter() = default;

// An unknown type gives an empty name, for which Run starts nothing, shows its message and returns
// false.
std::string CRegistrationStarter::ProgramOfType(int nType)
{
    switch (nType) {
    case 0: return CODEFILE_PROJECT;
    case 1: return CODEFILE_SIDEMOOR;
    default: return std::string();
    }
}

std::string CRegistrationStarter::ProgramPath(const std::string& strCodeFileName)
{
    // The code-file table names the Windows program files; here they have no
    // extension.
    std::string name = strCodeFileName;
    // The array's size includes its terminator, so 5 - 1 = 4 characters go: "Tool.EXE" becomes
    // "Tool". The folder is looked up with the unshortened name.
    if (EndsWithNoCase(name, kExeSuffix))
        name.resize(name.size() - (sizeof(kExeSuffix) - 1));
    const std::string folder = GetCodeFileFolder(strCodeFileName);
    const std::string& app = GetWorkConfig().m_strAppPath;
    return folder.empty() ? app + "/" + name : app + "/" + folder + "/" + name;
}

void CRegistrationStarter::SetPollInterval(int nMs)
{
    g_nPollMs = nMs < 0 ? 0 : nMs;
}

int CRegistrationStarter::PollInterval()
{
    return g_nPollMs;
}

int CRegistrationStarter::LastPollCount()
{
    return g_nLastPolls;
}

bool CRegistrationStarter::Run(const std::string& strCodeFileName, const std::vector<std::string>& args)
{
    bool bStarted = false;
    if (!strCodeFileName.empty()) {
        QProcess process;
        process.setProgram(QString::fromStdString(ProgramPath(strCodeFileName)));
        QStringList list;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        if (const quint64 nOwner = MainWindowId(); nOwner != 0)
            list << QLatin1String(REGISTRATION_TRANSIENT_FOR) + QString::number(nOwner);
        process.setArguments(list);
        // Its output is of no interest; nothing may block on a full pipe.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Only a failed start ends the wait here; a program that crashes also emits finished.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        // A failed start can be reported inside start() itself. A quit() before exec() has no
        // effect, so state and error are tested first; otherwise the loop would never end.
        process.start();
        // Without a time limit: the program ends when the user closes it.
        if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
            loop.exec();
        // Tells only that the program started; its exit code is not looked at.
        bStarted = process.error() != QProcess::FailedToStart;
    }
    if (!bStarted)
        ShowMessage(StrFormat(REGISTRATION_E8801_TEXT, strCodeFileName.c_str()), MB_OK);
    return bStarted;
}

// Events are handled during the pause, so other code of the application can run before this
// returns.
void CRegistrationStarter::Wait(int nMs)
{
    QEventLoop loop;
    QTimer::singleShot(nMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests first and waits after each miss, the last one included: 3 times at 200 ms tests at about
// 0, 200 and 400 and returns false at 600. A hit on the second test leaves a count of 2; with
// nTimes 0 the test is not called.
bool CRegistrationStarter::Poll(int nTimes, const std::function<bool()>& found)
{
    g_nLastPolls = 0;
    for (int i = 0; i < nTimes; ++i) {
        ++g_nLastPolls;
        if (found())
            return true;
        Wait(g_nPollMs);
    }
    return false;
}
