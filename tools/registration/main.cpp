// brevant: the project registration program, also started as Project and
// Sidemoor. Its whole run is CBrevantApp::Run.
#include "BrevantApp.h"
#include "Prompter.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brevant"));
    // Unattended runs (VARNEL_MESSAGES=stderr, as for varnel, and the offscreen
    // platform, where nobody can press a button) answer on standard error.
    CStderrPrompter stderrPrompter;
    if (qEnvironmentVariable("VARNEL_MESSAGES") == QLatin1String("stderr") ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        SetPrompter(&stderrPrompter);
    QStringList arguments = QCoreApplication::arguments();
    const QString startedAs = arguments.isEmpty() ? QStringLiteral("brevant") : QFileInfo(arguments.takeFirst()).fileName();
    int status = 0;
    {
        CBrevantApp brevant(startedAs.toStdString());
        status = brevant.Run(arguments);
    }
    SetPrompter(nullptr);
    return status;
}
