// varnel-mkappfolder [--server URL] [--registry FILE] [--] <folder> [<staged BIN folder>]
#include "AppFolder.h"

#include <cstdio>
#include <string>
#include <vector>

// Exits with 2 for a refused command line, 1 when the folder cannot be made and 0 on success.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path app;
    CAppFolderOptions options;
    std::string error;
    if (!ParseMakeAppFolderArgs(args, app, options, &error)) {
        std::fprintf(stderr, "%s\n%s\n", error.c_str(), MakeAppFolderUsage());
        return 2;
    }
    // The path goes into the registry as given, so it is made absolute to hold from any current
    // folder.
    if (!CreateAppFolder(std::filesystem::absolute(app), options, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
