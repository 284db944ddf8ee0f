// A second process for the component's tests: the search for the forms engine
// happens once per process, so what happens without one is seen here.
//
//   formaris_probe OUTPUT ROUNDS PATH...
//
// Runs the validation ROUNDS times on the paths and prints every message
// ("message: CAPTION | TEXT"), every dialog ("dialog: NAME", closed), each
// result and how many paths were left in the array, into OUTPUT (Qt's own
// warnings go to the standard error stream).

#include "Formaris.h"
#include "DialogRunner.h"
#include "Prompter.h"

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::FILE* g_out = stdout;

class CPrintingPrompter final : public CPrompter {
public:
    int Show(const std::string& text, unsigned type, const std::string& caption) override
    {
        std::fprintf(g_out, "message: %s | %s\n", caption.c_str(), text.c_str());
        return DefaultAnswer(type);
    }
};

class CClosingRunner final : public CDialogRunner {
public:
    int Run(QDialog& dialog) override
    {
        std::fprintf(g_out, "dialog: %s\n", dialog.objectName().toStdString().c_str());
        return QDialog::Rejected;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    g_out = std::fopen(argv[1], "w");
    if (g_out == nullptr)
        return 2;
    QApplication app(argc, argv);
    CPrintingPrompter prompter;
    CClosingRunner runner;
    SetPrompter(&prompter);
    SetDialogRunner(&runner);
    const int rounds = std::atoi(argv[2]);
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> paths(argv + 3, argv + argc);
        const int result = PEFormValidate(&paths);
        std::fprintf(g_out, "result: %d left: %zu\n", result, paths.size());
    }
    std::fclose(g_out);
    SetDialogRunner(nullptr);
    SetPrompter(nullptr);
    return 0;
}
