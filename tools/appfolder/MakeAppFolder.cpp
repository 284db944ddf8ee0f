// varnel-mkappfolder <folder> [<staged BIN folder>] [--server URL] [--registry FILE]
#include "AppFolder.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    CAppFolderOptions options;
    std::string app;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--server" && i + 1 < argc)
            options.serverAddress = argv[++i];
        else if (arg == "--registry" && i + 1 < argc)
            options.registryFile = argv[++i];
        else if (app.empty())
            app = arg;
        else if (options.binSource.empty())
            options.binSource = arg;
        else {
            std::fprintf(stderr, "unexpected argument: %s\n", arg.c_str());
            return 2;
        }
    }
    if (app.empty()) {
        std::fprintf(stderr, "usage: %s <folder> [<staged BIN folder>] [--server URL] [--registry FILE]\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!CreateAppFolder(std::filesystem::absolute(app), options, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
