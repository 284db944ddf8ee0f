// A second process for the login library's tests: loads the library by path,
// as the suite's modules do, and prints what it finds.
//   lvsdk_probe <libLVSDK.so> userid     the shared login user id
//   lvsdk_probe <libLVSDK.so> dbinfo     the database file of the shared database name

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    int rc = 4;
    if (std::strcmp(argv[2], "userid") == 0) {
        if (auto get = reinterpret_cast<void (*)(char*)>(dlsym(lib, "GetLoginUserID"))) {
            char user[52] = {};
            get(user);
            std::printf("%s\n", user);
            rc = 0;
        }
    } else if (std::strcmp(argv[2], "dbinfo") == 0) {
        if (auto info = reinterpret_cast<int (*)(char*, char*)>(dlsym(lib, "ZU_GetDBInfo"))) {
            char path[1024] = {};
            char password[100] = {};
            if (info(path, password) == 0) {
                std::printf("%s\n", path);
                rc = 0;
            }
        }
    }
    // Left loaded: the process ends here, and unloading Qt leaks in its own way.
    return rc;
}
