#pragma once
// libifs44.so: the suite's XFDL forms engine over libxml2.
//
// The forms component finds the engine by file name in the application's BIN
// folder and reaches it through these plain C exports and the interfaces they
// hand out. Nodes are opaque handles into one loaded form; a handle stays valid
// while its node is in the form and the form is not destroyed.
//
// Node model of a form (see docs/ARCHITECTURE.md):
//   root       the document element                    type "form", no identifier
//   page       a "page" or "globalpage" child of the root, identified by its sid
//   item       an element with a sid under a page; type = its element name
//   option     a child element of an item; identifier = its name, literal =
//              its own text, formula = its "compute" attribute
//   array      a child element of an option or of another array element
// Only elements in the root's namespace are nodes; everything else of the file
// (other namespaces, comments, processing instructions, blanks, attributes) is
// kept as read and written back unchanged.
//
// References: "PAGE.ITEM", "PAGE.ITEM.option", "PAGE.ITEM.option[name][name]"
// for array elements, and "->option" after a node with a literal: the literal
// names an item of the same page, whose option is taken.
//
// Texts handed out (UFLGetInfo, UFLGetLiteralByRef) belong to the engine and
// stay valid until the next call of either function on the same thread. A
// text that a node does not have is handed out as NULL.

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
#define IFS_EXTERN extern "C"
#else
#define IFS_EXTERN extern
#endif
#define IFS_API IFS_EXTERN __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ifsNode ifsNode;

// Results: the low 16 bits say success (0) or failure.
#define IFS_OK 0
#define IFS_ERR_ARGUMENT 0x0001      // a missing or unusable argument
#define IFS_ERR_NOT_FOUND 0x0002     // no such node, interface or procedure
#define IFS_ERR_VERSION 0x0003       // the version asked for is not offered
#define IFS_ERR_READ 0x0004          // the form cannot be read
#define IFS_ERR_WRITE 0x0005         // the form cannot be written
#define IFS_ERR_REFUSED 0x0006       // the change would break the form

// The engine's version, and the versions of its interfaces.
#define IFS_ENGINE_VERSION 0x04040000UL
#define IFS_CORE_INTERFACE "IFS_API"
#define IFS_CORE_VERSION 0x01000300UL
#define IFS_XFDL_INTERFACE "XFDL"
#define IFS_XFDL_VERSION 0x01010300UL

// Numbers of the core procedures (IFSCoreGetProcedure).
#define IFS_PROC_MEISERROR 1025
#define IFS_PROC_MEGETERRORSEED 1074
#define IFS_PROC_MEREGISTERSTRERROREX 1078
#define IFS_PROC_MEVREGISTERERROREX 1079
#define IFS_PROC_INITIFS 1958
#define IFS_PROC_CP_STRLEN 2003
#define IFS_PROC_CP_STRCAT 2005

// Their types.
typedef int (*PFN_INITIFS)(const char* applicationName, void* instance);
typedef size_t (*PFN_CP_STRLEN)(const char* text);
typedef char* (*PFN_CP_STRCAT)(char* target, const char* text);
typedef int (*PFN_MEISERROR)(int code);
typedef unsigned long (*PFN_MEGETERRORSEED)(void);
typedef int (*PFN_MEREGISTERSTRERROREX)(unsigned long seed, int code, const char* text);
typedef int (*PFN_MEVREGISTERERROREX)(unsigned long seed, int code, const char* format, va_list args);

// Position codes of UFLCreate.
#define UFL_APPEND_CHILD 1   // a child: an item under a page, an option under an item,
                             // an array element under an option or array element
#define UFL_AFTER_SIBLING 2  // a node of the same kind right after the given one
#define UFL_AFTER 3          // the same as UFL_AFTER_SIBLING

// Flags of UFLDereference.
#define UFL_OPTION_REFERENCE 0x10000UL  // the reference must name an option (or below)
#define UFL_ITEM_REFERENCE 0x20000UL    // the reference may name an item or an option
#define UFL_FOR_FORMULA 0x1UL           // the caller will work on the formula

// Flags of UFLReadForm; none changes how a form is read.
#define UFL_READ_DEFAULT 0x0UL
#define UFL_READ_QUIET 0x2UL

// The form interface: the same operations as the UFL exports.
typedef struct IFSXfdlInterface {
    unsigned long version;
    ifsNode* (*ReadForm)(const char* path, unsigned long flags);
    int (*WriteForm)(ifsNode* root, const char* path, void* reserved, unsigned long flags);
    int (*Destroy)(ifsNode* root);
    ifsNode* (*Create)(ifsNode* node, int position, const char* type, const char* literal, const char* formula,
                       const char* identifier);
    int (*GetLiteralByRef)(ifsNode* root, const char* reference, void* reserved, const char** literal);
    int (*SetLiteralByRef)(ifsNode* root, const char* reference, void* reserved, const char* literal);
    int (*GetInfo)(ifsNode* node, const char** type, const char** literal, const char** formula,
                   const char** identifier);
    int (*SetFormula)(ifsNode* node, const char* formula);
    ifsNode* (*Dereference)(ifsNode* root, const char* reference, void* reserved, unsigned long flags);
    int (*RemoveEnclosure)(ifsNode* node, void* reserved);
    ifsNode* (*GetChildren)(ifsNode* node);
    ifsNode* (*GetNext)(ifsNode* node);
} IFSXfdlInterface;

// Start-up. IFSCheckVersion: 0 when the engine serves the version asked for
// (same major number, not newer); its answer text goes into the buffer.
IFS_API int IFSCheckVersion(unsigned long requiredVersion, char* answer, unsigned long answerSize);
IFS_API int IFSQuickInit(void);
IFS_API void* IFSGetGlobalIFX(void);
// 0 with *interfaceOut set; IFS_ERR_NOT_FOUND when the engine has no such
// interface; IFS_ERR_VERSION when it has an older one.
IFS_API int IFXLookupInterface(void* global, const char* name, unsigned long version, void** interfaceOut);
IFS_API int IFSCoreGetProcedure(void* coreInterface, int number, void** procedure);

// Forms.
IFS_API ifsNode* UFLReadForm(const char* path, unsigned long flags);
// Writes the form in UTF-8 (its declaration saying so) to a temporary file
// beside the target, reads that file back, and renames it over the target (the
// old file's mode kept) only when it loads again as the same document; a
// failed or refused write leaves the old file. IFS_ERR_WRITE otherwise.
IFS_API int UFLWriteForm(ifsNode* root, const char* path, void* reserved, unsigned long flags);
IFS_API int UFLDestroy(ifsNode* root);
IFS_API ifsNode* UFLCreate(ifsNode* node, int position, const char* type, const char* literal, const char* formula,
                           const char* identifier);
IFS_API int UFLGetLiteralByRef(ifsNode* root, const char* reference, void* reserved, const char** literal);
IFS_API int UFLSetLiteralByRef(ifsNode* root, const char* reference, void* reserved, const char* literal);
IFS_API int UFLGetInfo(ifsNode* node, const char** type, const char** literal, const char** formula,
                       const char** identifier);
IFS_API int UFLSetFormula(ifsNode* node, const char* formula);
IFS_API ifsNode* UFLDereference(ifsNode* root, const char* reference, void* reserved, unsigned long flags);
IFS_API int UFLRemoveEnclosure(ifsNode* node, void* reserved);
IFS_API ifsNode* UFLGetChildren(ifsNode* node);
IFS_API ifsNode* UFLGetNext(ifsNode* node);

#ifdef __cplusplus
}
#endif
