// A second process for the library's tests: loads libXLVSdk.so by path and
// frees it again, as the form component does around each use, and prints what
// it sees, one line per step.
//
//   xlvsdk_probe [--no-app] [--choose FILE] [--lvsdk LVSDK_PATH] LIBRARY STEP...
//
// Steps: load, unload, get, flag, connect, close, code:TYPE:CODE, lvsdk, string.
// Messages and dialogs are printed ("message: ...", "dialog: ..."); a dialog
// picks FILE when --choose is given and is cancelled otherwise. Without a Qt
// application (--no-app) no dialog can be shown.

#include "AppDB.h"
#include "XLVSdk.h"
#include "DialogRunner.h"
#include "Prompter.h"
#include "../../../login/LVSDK.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Replaces message boxes by a printed line and returns the default answer for the type, so a step
// never waits for a user.
class CPrintingPrompter final : public CPrompter {
public:
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        std::printf("message: %s\n", text.c_str());
        return DefaultAnswer(type);
    }
};

class CChoosingRunner final : public CDialogRunner {
public:
    explicit CChoosingRunner(std::string file) : m_file(std::move(file)) {}
    // The dialog is never executed, so no event loop runs and nothing blocks; the return value
    // alone tells the caller how it ended.
    int Run(QDialog& dialog) override
    {
        std::printf("dialog: %s\n", dialog.objectName().toStdString().c_str());
        auto* fileDialog = qobject_cast<QFileDialog*>(&dialog);
        // A dialog that is not a file dialog is cancelled even when a file was given, since there
        // is nothing to select in it.
        if (m_file.empty() || fileDialog == nullptr)
            return QDialog::Rejected;
        // The selection has to be made before returning, because the caller reads the chosen file
        // from the dialog after Accepted.
        fileDialog->selectFile(QString::fromStdString(m_file));
        return QDialog::Accepted;
    }

private:
    std::string m_file;
};

// The object's fields as a caller that does not link the library reads them:
// after the virtual table, the LVSDK handle, the connection and the flag.
struct CAppDBFields {
    // The order and types must match the start of the real object, as nothing checks them. With
    // pointers of 8 bytes the handle is read at offset 8, the connection at 16 and the flag at 24.
    void* vtable;
    void* hLibLVSdk;
    void* pConnection;
    int bInitializationOk;
};

CAppDBFields FieldsOf(const void* object)
{
    CAppDBFields fields{};
    // Copies raw bytes, so no member function of the object is called. The object must be at least
    // as large as the struct.
    std::memcpy(&fields, object, sizeof fields);
    return fields;
}

template <class F>
F Resolve(void* library, const char* name)
{
    // glibc takes a null handle as RTLD_DEFAULT and would search the whole process, so a step
    // before "load" could find a function elsewhere. Callers need to check only the result.
    return library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    bool withApp = true;
    std::string chosenFile;
    std::string lvsdkPath;
    int i = 1;
    // Options must stand before the library, as the first argument without "--" ends the loop. For
    // "--choose a.xml lib.so load", i goes from 1 to 2 for the value and then to 3, where the
    // library is read.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--no-app") == 0)
            withApp = false;
        else if (std::strcmp(argv[i], "--choose") == 0 && i + 1 < argc)
            chosenFile = argv[++i];
        else if (std::strcmp(argv[i], "--lvsdk") == 0 && i + 1 < argc)
            lvsdkPath = argv[++i];
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: xlvsdk_probe [options] LIBRARY STEP...\n");
        return 2;
    }
    const std::string library = argv[i++];

    std::unique_ptr<QApplication> app;
    if (withApp)
        app = std::make_unique<QApplication>(argc, argv);
    CPrintingPrompter prompter;
    SetPrompter(&prompter);
    CChoosingRunner runner(chosenFile);
    SetDialogRunner(&runner);

    void* handle = nullptr;
    void* pObject = nullptr;
    for (; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "load") {
            // RTLD_NOW resolves the library's functions at once, so a missing one makes this step
            // fail and not a later call. RTLD_LOCAL keeps its symbols from serving libraries
            // loaded afterwards.
            handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            std::printf("load %s\n", handle != nullptr ? "ok" : dlerror());
        } else if (step == "unload") {
            const int rc = handle != nullptr ? dlclose(handle) : -1;
            handle = nullptr;
            // The object came from the library, so its address must not be used once the library
            // may be gone.
            pObject = nullptr;
            // dlclose returns 0 even when other references keep the library in memory. RTLD_NOLOAD
            // loads nothing and gives a handle only if it is still there; that handle counts as a
            // reference and is closed again below.
            void* still = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
            std::printf("unload %d %s\n", rc, still != nullptr ? "still-loaded" : "unloaded");
            if (still != nullptr)
                dlclose(still);
        } else if (step == "get") {
            // decltype borrows only the signature from the header, so the call goes to the
            // function found in the library loaded by path.
            auto get = Resolve<decltype(&XZU_GetAppDB)>(handle, "XZU_GetAppDB");
            pObject = get != nullptr ? static_cast<void*>(get()) : nullptr;
            if (pObject == nullptr) {
                std::printf("get none\n");
            } else {
                const CAppDBFields fields = FieldsOf(pObject);
                std::printf("get ok=%d lvsdk=%d\n", fields.bInitializationOk, fields.hLibLVSdk != nullptr ? 1 : 0);
            }
        } else if (step == "flag") {
            // The object as it stands, without initialising it again.
            if (pObject == nullptr) {
                std::printf("flag none\n");
            } else {
                const CAppDBFields fields = FieldsOf(pObject);
                std::printf("flag ok=%d lvsdk=%d connection=%d\n", fields.bInitializationOk,
                            fields.hLibLVSdk != nullptr ? 1 : 0, fields.pConnection != nullptr ? 1 : 0);
            }
        } else if (step == "connect") {
            auto connect = Resolve<decltype(&ZU_ConnectDB)>(handle, "ZU_ConnectDB");
            // -99 is printed when the function could not be found, here and in the "close" and
            // "code" steps.
            std::printf("connect %d\n", connect != nullptr ? connect("ANY NAME") : -99);
        } else if (step == "close") {
            auto close = Resolve<decltype(&ZU_CloseDB)>(handle, "ZU_CloseDB");
            std::printf("close %d\n", close != nullptr ? close() : -99);
        } else if (step.rfind("code:", 0) == 0) {
            // "code:MEMBER_ROLE_CODE:QP" leaves "MEMBER_ROLE_CODE:QP" with the colon at 16, so the
            // type is the part before it and the code "QP". Without a second colon all of it is
            // the type and the code is empty.
            const std::string rest = step.substr(5);
            const size_t colon = rest.find(':');
            const std::string type = rest.substr(0, colon);
            const std::string code = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
            auto getCode = Resolve<decltype(&ZU_UDGetCode)>(handle, "ZU_UDGetCode");
            // Filled beforehand so that the printed line shows whether the call wrote to the
            // buffer.
            char description[XLVSDK_CODE_DESCRIPTION_SIZE] = "unchanged";
            const int rc = getCode != nullptr ? getCode(type.c_str(), code.c_str(), description) : -99;
            std::printf("code %d [%s]\n", rc, description);
        } else if (step == "string") {
            // A string of a module's table, made current on this thread.
            using PFN_Register = void (*)(const char*, const XLVStringEntry*, int);
            using PFN_SetModule = std::string (*)(const std::string&);
            using PFN_Get = std::string (*)(unsigned);
            auto registerTable = Resolve<PFN_Register>(handle, "RegisterStringTable");
            auto setModule = Resolve<PFN_SetModule>(handle, "SetCurrentStringModule");
            auto get = Resolve<PFN_Get>(handle, "GetRCString");
            if (registerTable == nullptr || setModule == nullptr || get == nullptr) {
                std::printf("string missing\n");
                continue;
            }
            const XLVStringEntry entries[] = {{1, "Probe one"}};
            registerTable("Probe", entries, 1);
            // The module that was current is kept and put back after the lookup, so later steps on
            // this thread do not see "Probe".
            const std::string previous = setModule("Probe");
            std::printf("string [%s]\n", get(1).c_str());
            setModule(previous);
        } else if (step == "lvsdk") {
            // LVSDK's own connection, when LVSDK is loaded at all.
            void* lvsdk = lvsdkPath.empty() ? nullptr : dlopen(lvsdkPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
            if (lvsdk == nullptr) {
                std::printf("lvsdk not-loaded\n");
                continue;
            }
            auto getConnection = Resolve<LVDBConnection** (*)(LVDBConnection**)>(lvsdk, "ZU_GetDBConnection");
            LVDBConnection* pConnection = nullptr;
            if (getConnection != nullptr)
                getConnection(&pConnection);
            // "no-connection" covers both a missing function and one that gave no connection.
            std::printf("lvsdk %s\n", pConnection == nullptr                      ? "no-connection"
                                      : pConnection->lpVtbl->IsOpen(pConnection) ? "open"
                                                                                 : "closed");
            // Released while LVSDK is still held, and only then is the handle closed. Keeping
            // either would leave a reference behind and could change what a later "unload" step
            // reports.
            if (pConnection != nullptr)
                pConnection->lpVtbl->Release(pConnection);
            dlclose(lvsdk);
        } else {
            std::printf("unknown step %s\n", step.c_str());
        }
        // Output to a pipe is buffered in blocks; flushing here gets the lines out even if a later
        // step crashes.
        std::fflush(stdout);
    }
    if (handle != nullptr)
        dlclose(handle);
    // The runner and the prompter are local to main, so they are unregistered before they are
    // destroyed.
    SetDialogRunner(nullptr);
    SetPrompter(nullptr);
    return 0;
}
