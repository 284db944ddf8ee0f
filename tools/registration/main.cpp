// brevant: the project registration program, also started as Project and
// Sidemoor. Its whole run is CBrevantApp::Run.
#include "BrevantApp.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const QString startedAs = arguments.isEmpty() ? QStringLiteral("brevant") : QFileInfo(arguments.takeFirst()).fileName();
    CBrevantApp brevant(startedAs.toStdString());
    return brevant.Run(arguments);
}
