/*
 * Finds the forms engine among the shared libraries of the application's BIN folder and hands out
 * its form interface and core procedures. Whatever needs the engine goes through Found, which runs
 * the search at the first call and afterwards answers from one process-wide state object. Xfdl and
 * Procedure fill that state further as they are asked: the interface once, the core object at the
 * first procedure, the procedures one by one by number. InitIfs and RegisterFailure are built on
 * Procedure. Engine results are judged by their low 16 bits, where zero means success.
 */
#include "FormsApi.h"

#include "EngineTrust.h"
#include "Prompter.h"
#include "Registry.h"
#include "StringUtil.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <cstdarg>
#include <filesystem>
#include <map>

namespace formsapi {

namespace {

constexpr unsigned long kRequiredVersion = 0x04031300UL;

using PFN_IFSCheckVersion = int (*)(unsigned long, char*, unsigned long);
using PFN_IFSQuickInit = int (*)();
using PFN_IFSGetGlobalIFX = void* (*)();
using PFN_IFXLookupInterface = int (*)(void*, const char*, unsigned long, void**);
using PFN_IFSCoreGetProcedure = int (*)(void*, int, void**);

// A non-null global marks a usable engine; the other pointers may be null even then. xfdlLooked
// and seedRead tell "not asked yet" from an answer of null or 0.
struct CEngine {
    bool searched = false;
    void* library = nullptr;
    void* global = nullptr;
    PFN_IFXLookupInterface lookup = nullptr;
    PFN_IFSCoreGetProcedure getProcedure = nullptr;
    bool xfdlLooked = false;
    const IFSXfdlInterface* xfdl = nullptr;
    void* core = nullptr;
    std::map<int, void*> procedures;
    bool seedRead = false;
    unsigned long seed = 0;
};

CEngine& Engine()
{
    static CEngine engine;
    return engine;
}

// The search: the first library that passes the version check and starts
// stays loaded; after a failed search every operation fails. A library of an
// engine's name that neither the suite installed nor a verified code file
// placed is passed over unloaded, with a line in the log; a verified one is
// loaded through the descriptor that was hashed.
void Search(CEngine& engine)
{
    // Set before the first attempt, so a search that has ended in any way is not run again.
    engine.searched = true;
    const std::string bin = ApplicationBin();
    CEngineTrust trust(std::filesystem::path(bin).parent_path());
    std::string lastAnswer;
    // Higher numbers are tried first: 99, 98 and so on down to 40. An empty folder name skips the
    // loop and leads straight to the message below.
    for (int first = 9; first >= 4 && !bin.empty(); --first) {
        for (int second = 9; second >= 0; --second) {
            const std::string name = StrFormat("libifs%d%d.so", first, second);
            const std::string path = bin + "/" + name;
            // With an error code the check does not throw; a path that cannot be examined counts
            // as absent.
            std::error_code ec;
            if (!std::filesystem::exists(path, ec))
                continue;
            CEngineLibrary loadable = trust.Loadable(name);
            if (loadable.IsEmpty()) {
                qWarning("Forms engine not loaded: %s (neither the one the suite installs nor placed by a verified "
                         "code file)",
                         path.c_str());
                continue;
            }
            void* library = loadable.Load();
            if (library == nullptr)
                continue;
            auto check = reinterpret_cast<PFN_IFSCheckVersion>(::dlsym(library, "IFSCheckVersion"));
            char answer[512] = "";
            const bool compatible = check != nullptr && (check(kRequiredVersion, answer, sizeof answer) & 0xFFFF) == 0;
            if (check != nullptr)
                lastAnswer = answer;
            auto quickInit = reinterpret_cast<PFN_IFSQuickInit>(::dlsym(library, "IFSQuickInit"));
            // The start is tried only after the version check has passed. A library turned down
            // here is unloaded before the next one is tried.
            if (!compatible || quickInit == nullptr || (quickInit() & 0xFFFF) != 0) {
                loadable.Unload(library);
                continue;
            }
            // Started: the search ends here, with or without a global object.
            auto getGlobal = reinterpret_cast<PFN_IFSGetGlobalIFX>(::dlsym(library, "IFSGetGlobalIFX"));
            void* global = getGlobal != nullptr ? getGlobal() : nullptr;
            if (global == nullptr)
                return;
            engine.library = library;
            engine.global = global;
            engine.lookup = reinterpret_cast<PFN_IFXLookupInterface>(::dlsym(library, "IFXLookupInterface"));
            engine.getProcedure = reinterpret_cast<PFN_IFSCoreGetProcedure>(::dlsym(library, "IFSCoreGetProcedure"));
            return;
        }
    }
    std::string text = "Unable to locate a compatible ifsXX.dll. This file must be installed before this program can run.";
    if (!lastAnswer.empty())
        text += "\n\nThe last ifsXX.dll queried responded with: " + lastAnswer;
    ShowMessage(text, MB_OK | MB_ICONERROR, "InternetForms Error");
}

CEngine* Found()
{
    CEngine& engine = Engine();
    if (!engine.searched)
        Search(engine);
    return engine.global != nullptr ? &engine : nullptr;
}

} // namespace

// Joins the registered folder with BIN: /opt/app gives /opt/app/BIN. On an empty answer Search
// tries no library.
std::string ApplicationBin()
{
    CRegKey key;
    std::string app;
    if (!key.Open(VARNEL_REG_KEY) || !key.QueryString(VARNEL_REG_PATH, app) || app.empty())
        return {};
    const std::filesystem::path path(app);
    // Only a full path: a relative one would depend on the current folder.
    if (!path.is_absolute())
        return {};
    return (path / "BIN").string();
}

const IFSXfdlInterface* Xfdl()
{
    CEngine* engine = Found();
    if (engine == nullptr)
        return nullptr;
    if (!engine->xfdlLooked) {
        // Marked before the lookup, so a refused interface stays null and is not asked for again.
        engine->xfdlLooked = true;
        void* xfdl = nullptr;
        if (engine->lookup != nullptr &&
            (engine->lookup(engine->global, IFS_XFDL_INTERFACE, IFS_XFDL_VERSION, &xfdl) & 0xFFFF) == 0)
            engine->xfdl = static_cast<const IFSXfdlInterface*>(xfdl);
    }
    return engine->xfdl;
}

// Only found procedures enter the map; one that could not be had is looked up again, with its
// message, at the next call. The name serves just as the title of those messages.
void* Procedure(int number, const char* name)
{
    CEngine* engine = Found();
    if (engine == nullptr)
        return nullptr;
    const auto known = engine->procedures.find(number);
    if (known != engine->procedures.end())
        return known->second;

    void* procedure = nullptr;
    if (engine->core == nullptr) {
        if (engine->lookup == nullptr) {
            ShowMessage("Unable to query for the IFS_API interface.", MB_OK | MB_ICONERROR, name);
            return nullptr;
        }
        // The lookup writes straight into engine->core, so the failure branches set it back to
        // null; otherwise the next call would take a leftover pointer for a core object already
        // obtained.
        const int rc = engine->lookup(engine->global, IFS_CORE_INTERFACE, IFS_CORE_VERSION, &engine->core) & 0xFFFF;
        if (rc == IFS_ERR_NOT_FOUND || (rc == 0 && engine->core == nullptr)) {
            engine->core = nullptr;
            ShowMessage("Unable to find the IFS_API interface.", MB_OK | MB_ICONERROR, name);
            return nullptr;
        }
        if (rc != 0) {
            engine->core = nullptr;
            ShowMessage("Unable to query for the IFS_API interface.", MB_OK | MB_ICONERROR, name);
            return nullptr;
        }
    }
    if (engine->getProcedure == nullptr || (engine->getProcedure(engine->core, number, &procedure) & 0xFFFF) != 0 ||
        procedure == nullptr) {
        ShowMessage("Unable to load required function from the IFS_API object.", MB_OK | MB_ICONERROR, name);
        return nullptr;
    }
    engine->procedures[number] = procedure;
    return procedure;
}

bool InitIfs(const char* applicationName)
{
    auto init = reinterpret_cast<PFN_INITIFS>(Procedure(IFS_PROC_INITIFS, "INITIFS"));
    // This platform has no instance handle to give.
    return init != nullptr && (init(applicationName, nullptr) & 0xFFFF) == 0;
}

namespace {

// Turns its variable arguments into the va_list the engine procedure takes. The arguments must
// match the format in number and type.
void RegisterFormatted(unsigned long seed, int code, const char* format, ...)
{
    auto reg = reinterpret_cast<PFN_MEVREGISTERERROREX>(Procedure(IFS_PROC_MEVREGISTERERROREX, "MEVREGISTERERROREX"));
    if (reg == nullptr)
        return;
    va_list args;
    va_start(args, format);
    reg(seed, code, format, args);
    va_end(args);
}

} // namespace

// Makes two entries for one failure: operation "X" with code 5 gives "X" and then "X failed with
// code 5". A code that MEISERROR answers with 0 is not entered; without that procedure the code is
// taken as an error.
void RegisterFailure(const char* operation, int code)
{
    CEngine* engine = Found();
    if (engine == nullptr)
        return;
    auto isError = reinterpret_cast<PFN_MEISERROR>(Procedure(IFS_PROC_MEISERROR, "MEISERROR"));
    if (isError != nullptr && isError(code) == 0)
        return;
    // A separate flag rather than a test of the seed, so that a seed of 0 is also read just once.
    if (!engine->seedRead) {
        auto getSeed = reinterpret_cast<PFN_MEGETERRORSEED>(Procedure(IFS_PROC_MEGETERRORSEED, "MEGETERRORSEED"));
        if (getSeed == nullptr)
            return;
        engine->seed = getSeed();
        engine->seedRead = true;
    }
    auto registerText =
        reinterpret_cast<PFN_MEREGISTERSTRERROREX>(Procedure(IFS_PROC_MEREGISTERSTRERROREX, "MEREGISTERSTRERROREX"));
    if (registerText != nullptr)
        registerText(engine->seed, code, operation);
    RegisterFormatted(engine->seed, code, "%s failed with code %d", operation, code);
}

// A null from the engine becomes an empty optional, which callers can tell from an empty text.
std::optional<std::string> Text(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

} // namespace formsapi
