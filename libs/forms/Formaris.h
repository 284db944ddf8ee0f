#pragma once
// libFormaris.so: one electronic form (XFDL) through the forms engine, the
// validation of a set of forms before they are signed, and the merge of a
// project's data into a form.
//
// The engine (libifs%d%d.so) and the code-table library (libXLVSdk.so) are
// loaded at run time from the application's BIN folder; the login library's
// record functions are reached through the handle that XLVSdk hands out.
//
// The loaded form is held per process, not per object: every CZefFormManage
// shares it, and destroying any of them frees it. Use one object at a time.

#include <cstddef>
#include <string>
#include <vector>

class QDataStream;

#ifdef __cplusplus
#define FORMARIS_EXTERN extern "C"
#else
#define FORMARIS_EXTERN extern
#endif
#define FORMARIS_API FORMARIS_EXTERN __attribute__((visibility("default")))
#define FORMARIS_CLASS __attribute__((visibility("default")))

// Sizes of the caller buffers.
#define FORMARIS_FORM_PATH_SIZE 256     // CZefFormManage's form path (a longer path is not loaded)
#define FORMARIS_TEXT_SIZE 4096         // GetOptionNodeLiteral / GetOptionNodeFomula without a size
#define FORMARIS_REPORT_SIZE 50000      // the report buffers of PEMandFields / PEAddressee
#define FORMARIS_MERGE_PATH_SIZE 260    // DezaRezaWrapper's form path
#define FORMARIS_MERGE_ERROR_SIZE 44    // DezaRezaWrapper's error text

// A node and its type: "PAGE.ITEM" (the enclosing page's identifier, a point,
// the node's identifier) and "field", "popup", ...
class FORMARIS_CLASS classNameAndDesc {
public:
    classNameAndDesc();
    std::string itemRef;
    std::string itemType;
};

class FORMARIS_CLASS classNameAndDescArray {
public:
    classNameAndDescArray();
    ~classNameAndDescArray();
    int GetSize() const;
    const classNameAndDesc& GetAt(int index) const;
    classNameAndDesc& operator[](int index);
    const classNameAndDesc& operator[](int index) const;
    int Add(const classNameAndDesc& element);
    void RemoveAll();
    // Writes or reads the count and each element's two texts.
    void Serialize(QDataStream& archive, bool storing);

private:
    std::vector<classNameAndDesc> m_elements;
};

// Part of the library's interface; nothing in the suite creates one. Copies
// own copies of both buffers.
class FORMARIS_CLASS CNodeInfo {
public:
    CNodeInfo();
    CNodeInfo(const CNodeInfo& other);
    CNodeInfo& operator=(const CNodeInfo& other);
    virtual ~CNodeInfo();

    int m_nIndex;
    char* m_pszFirst;
    char* m_pszSecond;
    int m_nFirst;
    int m_nSecond;
};

// Results: 0 success, 1 no form (none loaded, not initialised, or the last
// load failed), 2 to 4 the step that failed.
class FORMARIS_CLASS CZefFormManage {
public:
    CZefFormManage();
    explicit CZefFormManage(const char* formPath);
    CZefFormManage(const CZefFormManage& other);
    CZefFormManage& operator=(const CZefFormManage& other);
    // Frees the module's form, whichever object loaded it.
    virtual ~CZefFormManage();

    int Initialize();
    // 0 loaded; 1 not initialised; 2 no readable file (or a path too long for
    // the form path); 3 the engine did not read it. The form held before is freed.
    int LoadForm(const char* formPath, int flag);
    int SaveForm();
    int SaveForm(const char* formPath);

    // The out text is emptied first; a value that does not fit the buffer is a
    // read failure (4 for a literal, 3 for a formula).
    int GetOptionNodeLiteral(const char* reference, char* text);
    int GetOptionNodeLiteral(const char* reference, char* text, std::size_t size);
    int SetOptionNodeLiteral(const char* reference, const char* text);
    int GetOptionNodeFomula(const char* reference, char* formula);
    int GetOptionNodeFomula(const char* reference, char* formula, std::size_t size);
    int SetOptionNodeFomula(const char* reference, const char* formula);
    int SetItemNodeFomula(const char* reference, const char* formula);
    // Position 0 adds an option under an item (an empty literal and formula
    // give the literal " "), 2 an item beside an item, 1 a node beside another.
    int InsertNode(char* reference, int position, char* type, char* literal, char* formula, char* identifier);
    int RemoveNode(char* reference);
    // Sets the value of every "field" item whose identifier begins with the
    // prefix, on every page; 1 when the form has no page.
    int UpdateFieldValue(char* prefix, char* value);
    int GetItemNodeFromSidPrefix(char* prefix, classNameAndDescArray& nodes);
    // Kept for callers of the library: writes nothing (a dump of every value
    // would be a file nothing reads); 1 when there is no form, else 0.
    int Iterate();

    // The checks of the validation before signing. The report buffers hold
    // FORMARIS_REPORT_SIZE bytes; a report that cannot hold the entries keeps
    // what fits and the check fails (PEMandFields 1, PEAddressee 2, the
    // system error). The std::string forms grow as needed.
    int PEMandFields(char* formPath, char* report);
    int PEMandFields(const char* formPath, std::string& report);
    int PEAddressee(char* formPath, char* report);
    int PEAddressee(const char* formPath, std::string& report);
    int PEUpdFees(char* formPath);

    int m_nFindingCount;
    char m_szFormPath[FORMARIS_FORM_PATH_SIZE];
};

// Validates the forms (paths ending in ".xfd", any case) before they are
// signed: 0 when nothing was found or the user chose Continue, -1 otherwise.
// The array is emptied, except when it was empty or the engine is missing.
FORMARIS_API int PEFormValidate(std::vector<std::string>* paths);

// Fills the form with the project's data from the profile, saves it and opens
// it. formPath: a buffer of FORMARIS_MERGE_PATH_SIZE bytes; errorText: of
// FORMARIS_MERGE_ERROR_SIZE. 0 or a code from 1600 to 1667.
FORMARIS_API int DezaRezaWrapper(char* formPath, const char* profilePath, char* errorText);

// Opens a file with the program the desktop associates with it; wait asks to
// return only when that program has ended. Non-zero when it was opened.
typedef int (*FormOpenerProc)(const char* path, int wait);
// Replaces the opener of the forms (null: the desktop's), so that a test
// records instead of starting programs.
FORMARIS_API void SetFormOpener(FormOpenerProc opener);
