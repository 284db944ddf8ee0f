// The exports of the forms engine: start-up, interfaces, core procedures, and
// the form operations over xfdl::CForm.

#include "IfsApi.h"

#include "XfdlForm.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace {

using xfdl::CForm;

// Text that IFSCheckVersion copies into the caller's buffer.
constexpr char kAnswer[] = "Varnel XFDL engine 4.4 (libifs44)";

// The objects handed out as the global object and the core interface; only
// their addresses matter.
struct CGlobal {
    int tag;
};
struct CCoreInterface {
    unsigned long version;
};
CGlobal g_global{1};
CCoreInterface g_core{IFS_CORE_VERSION};

// Guards the start-up flag, the application name, the live roots, the error list and the seed
// counter. It is not recursive, so a function that holds it must not call Register, IsLiveRoot or
// anything else that locks it.
std::mutex g_mutex;
bool g_initialised = false;
std::string g_applicationName;
// Roots of the forms that are loaded, so that a root handed back twice (a
// second UFLDestroy) or a handle that is no root is refused.
std::set<const void*> g_roots;
// The error registry: what callers registered, the latest few kept.
struct CRegisteredError {
    // Failures of the engine itself are stored with seed 0; the seeds handed out to callers start
    // at 1.
    unsigned long seed;
    int code;
    std::string text;
};
std::deque<CRegisteredError> g_errors;
unsigned long g_nextSeed = 1;
constexpr std::size_t kKeptErrors = 32;

// The texts handed out by UFLGetInfo and UFLGetLiteralByRef.
thread_local std::string t_type, t_literal, t_formula, t_identifier;

xmlNodePtr N(ifsNode* node) { return reinterpret_cast<xmlNodePtr>(node); }
ifsNode* H(xmlNodePtr node) { return reinterpret_cast<ifsNode*>(node); }

// Looks the address up without reading through the handle, so a root whose form is already
// destroyed can be tested without touching freed memory.
bool IsLiveRoot(ifsNode* root)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return root != nullptr && g_roots.count(root) != 0;
}

// Gives null for a null handle, an inner node or a destroyed root. The exports that need a root
// turn this null into an argument error or a null result.
CForm* FormOfRoot(ifsNode* root) { return IsLiveRoot(root) ? CForm::Of(N(root)) : nullptr; }

// Records a failure of the engine. It takes the mutex itself, so the caller must not hold it.
void Register(int code, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_errors.push_back({0, code, text});
    // With 32 entries kept, the 33rd pushes out the oldest.
    while (g_errors.size() > kKeptErrors)
        g_errors.pop_front();
}

// Copies the value into a thread-local holder, because the optional is a temporary of the calling
// statement and a pointer into it would dangle right after. An absent value gives NULL and leaves
// the holder as it was.
const char* Out(std::string& holder, const std::optional<std::string>& value)
{
    if (!value)
        return nullptr;
    holder = *value;
    return holder.c_str();
}

// Procedures of the core interface.
int ProcInitIfs(const char* applicationName, void* /*instance*/)
{
    if (applicationName == nullptr || *applicationName == '\0')
        return IFS_ERR_ARGUMENT;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_applicationName = applicationName;
    return IFS_OK;
}

// A null text counts as length 0, since strlen is undefined for a null pointer.
size_t ProcStrLen(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

char* ProcStrCat(char* target, const char* text)
{
    if (target != nullptr && text != nullptr)
        std::strcat(target, text);
    return target;
}

// Looks at the low 16 bits only: 0x00010000 counts as success, 0x00010002 as an error.
int ProcIsError(int code) { return (code & 0xFFFF) != 0 ? 1 : 0; }

unsigned long ProcGetErrorSeed()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_nextSeed++;
}

int ProcRegisterStrError(unsigned long seed, int code, const char* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null text is stored as an empty one, because a std::string may not be built from a null
    // pointer.
    g_errors.push_back({seed, code, text != nullptr ? text : ""});
    while (g_errors.size() > kKeptErrors)
        g_errors.pop_front();
    return IFS_OK;
}

int ProcVRegisterError(unsigned long seed, int code, const char* format, va_list args)
{
    // A longer text is cut to 511 characters and the terminator. Locking is left to
    // ProcRegisterStrError; taking the mutex here as well would deadlock.
    char text[512] = "";
    if (format != nullptr)
        std::vsnprintf(text, sizeof text, format, args);
    return ProcRegisterStrError(seed, code, text);
}

// The initialisers are positional and must follow the field order of IFSXfdlInterface. Two entries
// with the same signature, such as GetChildren and GetNext, could be swapped without the compiler
// noticing.
const IFSXfdlInterface g_xfdl = {
    IFS_XFDL_VERSION, UFLReadForm,       UFLWriteForm, UFLDestroy,     UFLCreate,
    UFLGetLiteralByRef, UFLSetLiteralByRef, UFLGetInfo, UFLSetFormula, UFLDereference,
    UFLRemoveEnclosure, UFLGetChildren,  UFLGetNext,
};

// Same major number, and not newer than what is offered.
bool Serves(unsigned long offered, unsigned long asked)
{
    // The top byte is the major number. Against an offered 0x04040000, asking for 0x04010000
    // succeeds, 0x04050000 fails as newer, and 0x03000000 fails on the major number although it is
    // smaller.
    return (offered >> 24) == (asked >> 24) && asked <= offered;
}

} // namespace

IFS_API int IFSCheckVersion(unsigned long requiredVersion, char* answer, unsigned long answerSize)
{
    // The answer is written whether or not the version is served; snprintf cuts it to the buffer
    // and terminates it.
    if (answer != nullptr && answerSize > 0)
        std::snprintf(answer, answerSize, "%s", kAnswer);
    return Serves(IFS_ENGINE_VERSION, requiredVersion) ? IFS_OK : IFS_ERR_VERSION;
}

// Repeating the call changes nothing. IFSGetGlobalIFX answers null until it has been made once.
IFS_API int IFSQuickInit(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_initialised = true;
    return IFS_OK;
}

IFS_API void* IFSGetGlobalIFX(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_initialised ? &g_global : nullptr;
}

IFS_API int IFXLookupInterface(void* global, const char* name, unsigned long version, void** interfaceOut)
{
    // The address of g_global is handed out only after IFSQuickInit, so demanding it here also
    // enforces that order of start-up.
    if (global != &g_global || name == nullptr || interfaceOut == nullptr)
        return IFS_ERR_ARGUMENT;
    *interfaceOut = nullptr;
    if (std::strcmp(name, IFS_CORE_INTERFACE) == 0) {
        if (!Serves(IFS_CORE_VERSION, version))
            return IFS_ERR_VERSION;
        *interfaceOut = &g_core;
        return IFS_OK;
    }
    if (std::strcmp(name, IFS_XFDL_INTERFACE) == 0) {
        if (!Serves(IFS_XFDL_VERSION, version))
            return IFS_ERR_VERSION;
        *interfaceOut = const_cast<IFSXfdlInterface*>(&g_xfdl);
        return IFS_OK;
    }
    return IFS_ERR_NOT_FOUND;
}

// A procedure leaves as a void pointer without its signature, so the caller must cast it back to
// the PFN_ type that belongs to its number. An unknown number sets the output to null.
IFS_API int IFSCoreGetProcedure(void* coreInterface, int number, void** procedure)
{
    if (coreInterface != &g_core || procedure == nullptr)
        return IFS_ERR_ARGUMENT;
    switch (number) {
    case IFS_PROC_INITIFS:
        *procedure = reinterpret_cast<void*>(&ProcInitIfs);
        return IFS_OK;
    case IFS_PROC_CP_STRLEN:
        *procedure = reinterpret_cast<void*>(&ProcStrLen);
        return IFS_OK;
    case IFS_PROC_CP_STRCAT:
        *procedure = reinterpret_cast<void*>(&ProcStrCat);
        return IFS_OK;
    case IFS_PROC_MEISERROR:
        *procedure = reinterpret_cast<void*>(&ProcIsError);
        return IFS_OK;
    case IFS_PROC_MEGETERRORSEED:
        *procedure = reinterpret_cast<void*>(&ProcGetErrorSeed);
        return IFS_OK;
    case IFS_PROC_MEREGISTERSTRERROREX:
        *procedure = reinterpret_cast<void*>(&ProcRegisterStrError);
        return IFS_OK;
    case IFS_PROC_MEVREGISTERERROREX:
        *procedure = reinterpret_cast<void*>(&ProcVRegisterError);
        return IFS_OK;
    default:
        *procedure = nullptr;
        return IFS_ERR_NOT_FOUND;
    }
}

IFS_API ifsNode* UFLReadForm(const char* path, unsigned long /*flags*/)
{
    if (path == nullptr)
        return nullptr;
    std::string error;
    CForm* form = CForm::Read(path, error);
    if (form == nullptr) {
        // Register locks g_mutex, hence this call stands before the lock below is taken.
        Register(IFS_ERR_READ, std::string(path) + ": " + error);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // From here on the exports that need a root accept this one, until UFLDestroy takes it out
    // again.
    g_roots.insert(form->Root());
    return H(form->Root());
}

IFS_API int UFLWriteForm(ifsNode* root, const char* path, void* /*reserved*/, unsigned long /*flags*/)
{
    CForm* form = FormOfRoot(root);
    if (form == nullptr || path == nullptr)
        return IFS_ERR_ARGUMENT;
    std::string error;
    if (!form->Write(path, error)) {
        Register(IFS_ERR_WRITE, error);
        return IFS_ERR_WRITE;
    }
    return IFS_OK;
}

IFS_API int UFLDestroy(ifsNode* root)
{
    CForm* form = FormOfRoot(root);
    if (form == nullptr)
        return IFS_ERR_ARGUMENT;
    {
        // The root leaves the set before the form is freed. In the other order, a form read on
        // another thread could get the freed address and then lose its entry here.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_roots.erase(root);
    }
    // Every node handle of the form dies with it, not just the root.
    delete form;
    return IFS_OK;
}

IFS_API ifsNode* UFLCreate(ifsNode* node, int position, const char* type, const char* literal, const char* formula,
                           const char* identifier)
{
    // Any node may be given here, so the form is found through the node's document and not through
    // the set of roots. The handle must belong to a form that is still loaded.
    CForm* form = CForm::Of(N(node));
    if (form == nullptr)
        return nullptr;
    return H(form->Create(N(node), position, type, literal, formula, identifier));
}

IFS_API int UFLGetLiteralByRef(ifsNode* root, const char* reference, void* /*reserved*/, const char** literal)
{
    CForm* form = FormOfRoot(root);
    if (form == nullptr || reference == nullptr || literal == nullptr)
        return IFS_ERR_ARGUMENT;
    *literal = nullptr;
    // The flag rejects a reference that stops at an item, which has no literal.
    xmlNodePtr node = form->Dereference(reference, UFL_OPTION_REFERENCE);
    if (node == nullptr)
        return IFS_ERR_NOT_FOUND;
    *literal = Out(t_literal, form->Literal(node));
    // IFS_OK with a NULL literal means that the node exists but has no text of its own, such as an
    // option holding only array elements.
    return IFS_OK;
}

IFS_API int UFLSetLiteralByRef(ifsNode* root, const char* reference, void* /*reserved*/, const char* literal)
{
    CForm* form = FormOfRoot(root);
    if (form == nullptr || reference == nullptr)
        return IFS_ERR_ARGUMENT;
    xmlNodePtr node = form->Dereference(reference, UFL_OPTION_REFERENCE);
    if (node == nullptr)
        return IFS_ERR_NOT_FOUND;
    // A null literal clears the text.
    return form->SetLiteral(node, literal != nullptr ? literal : "") ? IFS_OK : IFS_ERR_REFUSED;
}

IFS_API int UFLGetInfo(ifsNode* node, const char** type, const char** literal, const char** formula,
                       const char** identifier)
{
    CForm* form = CForm::Of(N(node));
    // Kind None covers elements outside the node model, for instance those of another namespace.
    // The outputs are left untouched then.
    if (form == nullptr || form->KindOf(N(node)) == xfdl::Kind::None)
        return IFS_ERR_ARGUMENT;
    // Each output may be null when it is not wanted. The four holders are separate, so the texts
    // of one call are valid side by side.
    if (type != nullptr)
        *type = Out(t_type, form->Type(N(node)));
    if (literal != nullptr)
        *literal = Out(t_literal, form->Literal(N(node)));
    if (formula != nullptr)
        *formula = Out(t_formula, form->Formula(N(node)));
    if (identifier != nullptr)
        *identifier = Out(t_identifier, form->Identifier(N(node)));
    return IFS_OK;
}

IFS_API int UFLSetFormula(ifsNode* node, const char* formula)
{
    CForm* form = CForm::Of(N(node));
    if (form == nullptr)
        return IFS_ERR_ARGUMENT;
    // A null formula counts as an empty one, which removes the attribute.
    return form->SetFormula(N(node), formula != nullptr ? formula : "") ? IFS_OK : IFS_ERR_REFUSED;
}

IFS_API ifsNode* UFLDereference(ifsNode* root, const char* reference, void* /*reserved*/, unsigned long flags)
{
    CForm* form = FormOfRoot(root);
    if (form == nullptr || reference == nullptr)
        return nullptr;
    return H(form->Dereference(reference, flags));
}

IFS_API int UFLRemoveEnclosure(ifsNode* node, void* /*reserved*/)
{
    CForm* form = CForm::Of(N(node));
    if (form == nullptr)
        return IFS_ERR_ARGUMENT;
    // On success this handle and those of all nodes below it are dead. The root is refused here;
    // it goes through UFLDestroy.
    return form->Remove(N(node)) ? IFS_OK : IFS_ERR_REFUSED;
}

IFS_API ifsNode* UFLGetChildren(ifsNode* node)
{
    CForm* form = CForm::Of(N(node));
    // Gives only the first child; the others follow through UFLGetNext until that returns null.
    return form != nullptr ? H(form->FirstChild(N(node))) : nullptr;
}

IFS_API ifsNode* UFLGetNext(ifsNode* node)
{
    CForm* form = CForm::Of(N(node));
    return form != nullptr ? H(form->Next(N(node))) : nullptr;
}
