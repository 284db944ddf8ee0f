#include "BinLibrary.h"

#include "CodeFile.h"
#include "Prompter.h"
#include "Registry.h"
#include "SafePath.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
// Handles by file name; a library that could not be opened is tried again at
// its next use (it may have been put in place meanwhile).
std::map<std::string, void*> g_handles;

void* OpenBinLibrary(const std::string& strFile)
{
    // A file of BIN itself, never a name that reaches elsewhere.
    if (!IsSafePathComponent(strFile))
        return nullptr;
    // Already in the process under its name: never a second copy, whose status
    // members and module state would be its own.
    if (void* handle = ::dlopen(strFile.c_str(), RTLD_NOW | RTLD_NOLOAD))
        return handle;
    CRegKey key;
    std::string path;
    if (!key.Open(VARNEL_REG_KEY) || !key.QueryString(VARNEL_REG_PATH, path) || path.empty() ||
        path.size() > VARNEL_REG_PATH_MAX || path.front() != '/')
        return nullptr;
    const std::string file = path + "/" + APP_BIN_FOLDER + "/" + strFile;
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* FindBinLibrarySymbol(const std::string& strFile, const char* pszSymbol)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    void*& handle = g_handles[strFile];
    if (handle == nullptr)
        handle = OpenBinLibrary(strFile);
    return handle != nullptr ? ::dlsym(handle, pszSymbol) : nullptr;
}

void ReportMissingBinLibrary()
{
    ShowMessage("E8070 - Application has not been installed successfully.");
}
