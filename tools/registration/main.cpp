// brevant: the project registration program, also started as Project and
// Sidemoor. Its whole run is CBrevantApp::Run.
#include "BrevantApp.h"
#include "Prompter.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// For unattended runs (VARNEL_MESSAGES=stderr, as for varnel, and the offscreen
// platform, where nobody can press a button): every message goes to standard
// error and its default button answers.
class CStderrPrompter final : public CPrompter {
public:
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return DefaultAnswer(type);
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brevant"));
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
