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
    const QStringList texts = QCoreApplication::arguments();
    const QString startedAs = texts.isEmpty() ? QStringLiteral("brevant") : QFileInfo(texts.first()).fileName();
    // The arguments as bytes (those Qt took for itself are gone from argv): a
    // path with a byte that is not UTF-8 must be refused, not read as another.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    int status = 0;
    {
        CBrevantApp brevant(startedAs.toStdString());
        status = brevant.RunBytes(arguments);
    }
    SetPrompter(nullptr);
    return status;
}
