// The calls of the outside submission checks. The library is opened from the
// application's BIN folder by its absolute path (never by a search), called
// once with the manifest's path and closed again, so that a library replaced
// between two submissions is the one that checks the next.
#include "VetoraCheck.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

constexpr char kE8301[] = "E8301 - Unable to load Vetora.dll!";
constexpr char kE8302[] = "E8302 - Unable to get function %s() address!";

using VetoraFunction = int (*)(const char*);

}  // namespace

int RunVetoraCheck(const std::string& strAppPath, const std::string& strFunction, const std::string& strManifest,
                   int nFailure)
{
    const std::string strLibrary = strAppPath + "/" + APP_BIN_FOLDER + "/" + VETORA_LIBRARY_FILE;
    // Opened by the file's own path: the loader knows a library by the name it
    // was opened with, and one that stays loaded must not answer for a file
    // that is no longer there or has been replaced by another.
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(strLibrary, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        ShowMessage(kE8301);
        return nFailure;
    }
    void* hLibrary = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hLibrary == nullptr) {
        ShowMessage(kE8301);
        return nFailure;
    }
    auto pfn = reinterpret_cast<VetoraFunction>(::dlsym(hLibrary, strFunction.c_str()));
    if (pfn == nullptr) {
        ShowMessage(StrFormat(kE8302, strFunction.c_str()));
        ::dlclose(hLibrary);
        return nFailure;
    }
    const int nResult = pfn(strManifest.c_str());
    ::dlclose(hLibrary);
    return nResult;
}

int CPalodinDoc::RunPreSubmitCheck(const std::string& strFunction, const std::string& strManifest)
{
    return RunVetoraCheck(m_config.m_strAppPath, strFunction, strManifest, VETORA_PRE_FAILURE);
}

int CPalodinDoc::RunPostSubmitCheck(const std::string& strFunction, const std::string& strManifest)
{
    return RunVetoraCheck(m_config.m_strAppPath, strFunction, strManifest, VETORA_POST_FAILURE);
}
