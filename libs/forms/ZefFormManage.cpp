// The form wrapper: one module-wide form reached by reference through the
// forms engine, and the small exported types that go with it.

#include "Formaris.h"
#include "FormarisInternal.h"

#include "StringUtil.h"

#include <QDataStream>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace formaris {

// The state is built on the first call and shared by every CZefFormManage object; the reference
// lets LoadForm, the constructors and the destructor change it for all of them.
CModuleState& Module()
{
    static CModuleState state;
    return state;
}

// All three conditions are needed: after LoadForm refuses a path, the earlier form is still held
// but loaded is false, and after the destructor the form is null while loaded may still be true.
bool NoForm()
{
    const CModuleState& m = Module();
    return m.form == nullptr || !m.initialised || !m.loaded;
}

// Returns 0, or 1 without a usable form, 2 for an empty reference, 3 when the option is not found
// and 4 when the engine refuses. The text is cleared first, so it is empty after any failure.
int ReadOptionLiteral(const char* reference, std::string& text)
{
    text.clear();
    if (NoForm())
        return 1;
    if (reference == nullptr || *reference == '\0')
        return 2;
    const IFSXfdlInterface* api = formsapi::Xfdl();
    ifsNode* root = Module().form;
    // Looking the option up first separates a missing option, which is an ordinary answer, from an
    // engine failure, which is registered.
    if (api->Dereference(root, reference, nullptr, UFL_OPTION_REFERENCE) == nullptr)
        return 3;
    const char* literal = nullptr;
    const int rc = api->GetLiteralByRef(root, reference, nullptr, &literal);
    // Only the low 16 bits decide about failure: 0x10000 counts as success, 0x10001 does not.
    if ((rc & 0xFFFF) != 0) {
        formsapi::RegisterFailure("UFLGetLiteralByRef", rc);
        return 4;
    }
    text = literal != nullptr ? literal : "";
    return 0;
}

// Drops the result code, so a missing option, an empty one and no loaded form all give the same
// empty text.
std::string LiteralOrEmpty(const std::string& reference)
{
    std::string text;
    ReadOptionLiteral(reference.c_str(), text);
    return text;
}

// True when the form's text is a beginning of the keyword, ignoring case: "FI" passes for "field",
// "fields" does not. An empty text passes for every keyword.
bool Passes(std::string_view formText, std::string_view keyword)
{
    return formText.size() <= keyword.size() && EqualsNoCase(keyword.substr(0, formText.size()), formText);
}

CXlvsdk::~CXlvsdk()
{
    Free();
}

// Can be called repeatedly: an open library is kept and not opened a second time, so one Free is
// enough.
bool CXlvsdk::Load()
{
    if (m_handle != nullptr)
        return true;
    const std::string bin = formsapi::ApplicationBin();
    if (bin.empty())
        return false;
    // RTLD_NOW makes a library with unresolved functions fail here and not at a later call.
    // RTLD_LOCAL keeps its symbols out of the global lookup, so they are reached through the
    // handle.
    m_handle = ::dlopen((bin + "/libXLVSdk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return m_handle != nullptr;
}

// Pointers obtained from Symbol must not be used after this. The handle is reset so that the
// destructor does not close it again and Load can open the library anew.
void CXlvsdk::Free()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

void* CXlvsdk::Symbol(const char* name) const
{
    return m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr;
}

// The same lookup for a bare handle; it neither opens nor closes the library, and null gives null.
void* LvsdkSymbol(void* lvsdk, const char* name)
{
    return lvsdk != nullptr ? ::dlsym(lvsdk, name) : nullptr;
}

} // namespace formaris

using namespace formaris;

namespace {

constexpr char kApplicationName[] = "Zefa Form Management Class";

const IFSXfdlInterface* Api()
{
    return formsapi::Xfdl();
}

// Own copies of what the engine reports about a node. The optional members let a caller choose
// between skipping a node without an identifier, as UpdateFieldValue does, and treating it as
// empty.
struct CInfo {
    std::string type;
    std::optional<std::string> literal;
    std::optional<std::string> formula;
    std::optional<std::string> identifier;
};

bool GetInfo(ifsNode* node, CInfo& info)
{
    const char* type = nullptr;
    const char* literal = nullptr;
    const char* formula = nullptr;
    const char* identifier = nullptr;
    const int rc = Api()->GetInfo(node, &type, &literal, &formula, &identifier);
    if ((rc & 0xFFFF) != 0) {
        formsapi::RegisterFailure("UFLGetInfo", rc);
        return false;
    }
    info.type = type != nullptr ? type : "";
    info.literal = formsapi::Text(literal);
    info.formula = formsapi::Text(formula);
    info.identifier = formsapi::Text(identifier);
    return true;
}

// Depth first: a node, then each child's subtree in order.
void Walk(ifsNode* node, const std::function<bool(ifsNode*, const CInfo&)>& visit)
{
    // A node that cannot be read, or for which the visitor returns false, ends the walk for its
    // own subtree only; its siblings are still visited.
    CInfo info;
    if (!GetInfo(node, info) || !visit(node, info))
        return;
    // The next sibling is fetched after the child's subtree is done, so a visitor must not remove
    // the node it is given.
    for (ifsNode* child = Api()->GetChildren(node); child != nullptr; child = Api()->GetNext(child))
        Walk(child, visit);
}

// Really opens the file, so that missing files and missing permissions are both noticed before the
// engine is asked to read.
bool CanOpenForReading(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// classNameAndDesc, classNameAndDescArray, CNodeInfo

classNameAndDesc::classNameAndDesc() = default;

classNameAndDescArray::classNameAndDescArray() = default;
classNameAndDescArray::~classNameAndDescArray() = default;

int classNameAndDescArray::GetSize() const
{
    return static_cast<int>(m_elements.size());
}

const classNameAndDesc& classNameAndDescArray::GetAt(int index) const
{
    // at() throws std::out_of_range for a bad index. A negative one becomes a huge unsigned number
    // in the cast and throws as well.
    return m_elements.at(static_cast<std::size_t>(index));
}

classNameAndDesc& classNameAndDescArray::operator[](int index)
{
    return m_elements.at(static_cast<std::size_t>(index));
}

const classNameAndDesc& classNameAndDescArray::operator[](int index) const
{
    return m_elements.at(static_cast<std::size_t>(index));
}

int classNameAndDescArray::Add(const classNameAndDesc& element)
{
    m_elements.push_back(element);
    return static_cast<int>(m_elements.size()) - 1;
}

void classNameAndDescArray::RemoveAll()
{
    m_elements.clear();
}

// The format is a 32-bit count followed by a reference and type string for each element. Both
// branches must keep the same order and widths, or stored lists can no longer be read.
void classNameAndDescArray::Serialize(QDataStream& archive, bool storing)
{
    if (storing) {
        archive << static_cast<quint32>(m_elements.size());
        for (const classNameAndDesc& e : m_elements)
            archive << QString::fromStdString(e.itemRef) << QString::fromStdString(e.itemType);
        return;
    }
    quint32 count = 0;
    archive >> count;
    m_elements.clear();
    // The status test ends the loop at the end of the data even if the count is far too large.
    // Elements read until then stay in the list, so the caller has to look at the archive's
    // status.
    for (quint32 i = 0; i < count && archive.status() == QDataStream::Ok; ++i) {
        QString ref, type;
        archive >> ref >> type;
        // A pair of which only the first half could be read is dropped.
        if (archive.status() != QDataStream::Ok)
            break;
        classNameAndDesc e;
        e.itemRef = ref.toStdString();
        e.itemType = type.toStdString();
        m_elements.push_back(std::move(e));
    }
}

namespace {
// Uses malloc because CNodeInfo releases its buffers with free. The length includes the
// terminator, so "AB" takes 3 bytes; null stays null.
char* CopyBuffer(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}
} // namespace

CNodeInfo::CNodeInfo() : m_nIndex(0), m_pszFirst(nullptr), m_pszSecond(nullptr), m_nFirst(0), m_nSecond(0) {}

// Each object owns its two buffers, so they are duplicated; sharing the pointers would free them
// twice.
CNodeInfo::CNodeInfo(const CNodeInfo& other)
    : m_nIndex(other.m_nIndex)
    , m_pszFirst(CopyBuffer(other.m_pszFirst))
    , m_pszSecond(CopyBuffer(other.m_pszSecond))
    , m_nFirst(other.m_nFirst)
    , m_nSecond(other.m_nSecond)
{
}

CNodeInfo& CNodeInfo::operator=(const CNodeInfo& other)
{
    if (this == &other)
        return *this;
    // Both copies are made before the old buffers are released.
    char* first = CopyBuffer(other.m_pszFirst);
    char* second = CopyBuffer(other.m_pszSecond);
    std::free(m_pszFirst);
    std::free(m_pszSecond);
    m_nIndex = other.m_nIndex;
    m_pszFirst = first;
    m_pszSecond = second;
    m_nFirst = other.m_nFirst;
    m_nSecond = other.m_nSecond;
    return *this;
}

CNodeInfo::~CNodeInfo()
{
    std::free(m_pszFirst);
    std::free(m_pszSecond);
}

// ---------------------------------------------------------------------------
// CZefFormManage

CZefFormManage::CZefFormManage() : m_nFindingCount(0), m_szFormPath{}
{
    // Changes the shared state: after any object is constructed this way, NoForm holds until a
    // LoadForm succeeds.
    Module().initialised = Initialize() == 0;
    Module().loaded = false;
}

CZefFormManage::CZefFormManage(const char* formPath) : CZefFormManage()
{
    // The result is not passed on; a caller notices a failed load when later calls such as
    // SaveForm return 1.
    LoadForm(formPath, 0);
}

// Copies only the object's own fields. The form is not duplicated: original and copy work on the
// one in the module.
CZefFormManage::CZefFormManage(const CZefFormManage& other) : m_nFindingCount(other.m_nFindingCount)
{
    std::memcpy(m_szFormPath, other.m_szFormPath, sizeof m_szFormPath);
}

CZefFormManage& CZefFormManage::operator=(const CZefFormManage& other)
{
    m_nFindingCount = other.m_nFindingCount;
    // memmove allows the source and target to be the same object.
    std::memmove(m_szFormPath, other.m_szFormPath, sizeof m_szFormPath);
    return *this;
}

CZefFormManage::~CZefFormManage()
{
    // The form belongs to the module, so the first object destroyed, even a copy, frees it for
    // all. Setting the pointer to null keeps the next destructor from freeing it again and makes
    // NoForm true.
    CModuleState& m = Module();
    if (m.form != nullptr) {
        if (const IFSXfdlInterface* api = Api())
            api->Destroy(m.form);
        m.form = nullptr;
    }
}

int CZefFormManage::Initialize()
{
    return formsapi::InitIfs(kApplicationName) ? 0 : 1;
}

// Returns 0, or 1 when the engine cannot be initialised, 2 for an unusable path and 3 when reading
// fails.
int CZefFormManage::LoadForm(const char* formPath, int flag)
{
    CModuleState& m = Module();
    if (!m.initialised && Initialize() != 0) {
        m.loaded = false;
        return 1;
    }
    // The path is kept in a fixed field: a longer one could not be saved back
    // to the file it came from.
    if (formPath == nullptr || *formPath == '\0' || std::strlen(formPath) >= sizeof m_szFormPath ||
        !CanOpenForReading(formPath)) {
        // The form held before is not freed here, but clearing loaded makes the methods that ask
        // NoForm refuse it.
        m.loaded = false;
        return 2;
    }
    const IFSXfdlInterface* api = Api();
    ifsNode* root = api != nullptr ? api->ReadForm(formPath, flag != 0 ? UFL_READ_QUIET : UFL_READ_DEFAULT) : nullptr;
    // The form held before is freed; a failed read leaves none.
    if (m.form != nullptr && api != nullptr)
        api->Destroy(m.form);
    m.form = root;
    if (root == nullptr) {
        m.loaded = false;
        formsapi::RegisterFailure("UFLReadForm", IFS_ERR_READ);
        return 3;
    }
    // The path is recorded only after a successful read, so SaveForm without a path goes to the
    // file last loaded through this object. The copy leaves out the terminator, which the zeroed
    // field supplies.
    std::memset(m_szFormPath, 0, sizeof m_szFormPath);
    std::memcpy(m_szFormPath, formPath, std::strlen(formPath));
    m.loaded = true;
    return 0;
}

int CZefFormManage::SaveForm()
{
    return SaveForm(m_szFormPath);
}

// Saving under another path does not change m_szFormPath; a later SaveForm without a path still
// writes to the loaded file.
int CZefFormManage::SaveForm(const char* formPath)
{
    if (NoForm())
        return 1;
    if (formPath == nullptr || *formPath == '\0')
        return 2;
    const int rc = Api()->WriteForm(Module().form, formPath, nullptr, 0);
    if ((rc & 0xFFFF) != 0) {
        formsapi::RegisterFailure("UFLWriteForm", rc);
        return 3;
    }
    return 0;
}

int CZefFormManage::GetOptionNodeLiteral(const char* reference, char* text)
{
    // The caller's buffer must really hold FORMARIS_TEXT_SIZE bytes, as its size cannot be checked
    // here.
    return GetOptionNodeLiteral(reference, text, FORMARIS_TEXT_SIZE);
}

int CZefFormManage::GetOptionNodeLiteral(const char* reference, char* text, std::size_t size)
{
    if (text != nullptr && size > 0)
        text[0] = '\0';
    std::string value;
    const int rc = ReadOptionLiteral(reference, value);
    if (rc != 0)
        return rc;
    // A text that does not fit is refused, never cut: size counts the terminator, so 10 bytes take
    // 9 characters and 10 characters give 4. The same code also stands for an engine failure in
    // ReadOptionLiteral.
    if (text == nullptr || value.size() >= size)
        return 4;
    std::memcpy(text, value.c_str(), value.size() + 1);
    return 0;
}

// Changes an existing option only and returns 3 when it is not found; InsertNode is the way to
// create one. Null is written as an empty text.
int CZefFormManage::SetOptionNodeLiteral(const char* reference, const char* text)
{
    if (NoForm())
        return 1;
    if (reference == nullptr || *reference == '\0')
        return 2;
    ifsNode* root = Module().form;
    if (Api()->Dereference(root, reference, nullptr, UFL_OPTION_REFERENCE) == nullptr)
        return 3;
    const int rc = Api()->SetLiteralByRef(root, reference, nullptr, text != nullptr ? text : "");
    if ((rc & 0xFFFF) != 0) {
        formsapi::RegisterFailure("UFLSetLiteralByRef", rc);
        return 4;
    }
    return 0;
}

int CZefFormManage::GetOptionNodeFomula(const char* reference, char* formula)
{
    return GetOptionNodeFomula(reference, formula, FORMARIS_TEXT_SIZE);
}

// An option without a formula gives an empty text and 0. Code 2 covers an empty reference and a
// node not found, 3 an engine failure and a buffer that is too small.
int CZefFormManage::GetOptionNodeFomula(const char* reference, char* formula, std::size_t size)
{
    if (formula != nullptr && size > 0)
        formula[0] = '\0';
    if (NoForm())
        return 1;
    if (reference == nullptr || *reference == '\0')
        return 2;
    ifsNode* node = Api()->Dereference(Module().form, reference, nullptr, UFL_OPTION_REFERENCE | UFL_FOR_FORMULA);
    if (node == nullptr)
        return 2;
    CInfo info;
    if (!GetInfo(node, info))
        return 3;
    const std::string value = info.formula.value_or("");
    if (formula == nullptr || value.size() >= size)
        return 3;
    std::memcpy(formula, value.c_str(), value.size() + 1);
    return 0;
}

namespace {
// Shared by the two setters below, which differ only in whether the reference names an option or
// an item. A null formula is passed to the engine as an empty one.
int SetFormulaOf(const char* reference, const char* formula, unsigned long flags)
{
    if (NoForm())
        return 1;
    if (reference == nullptr || *reference == '\0')
        return 2;
    ifsNode* node = Api()->Dereference(Module().form, reference, nullptr, flags | UFL_FOR_FORMULA);
    if (node == nullptr)
        return 2;
    const int rc = Api()->SetFormula(node, formula != nullptr ? formula : "");
    if ((rc & 0xFFFF) != 0) {
        formsapi::RegisterFailure("UFLSetFormula", rc);
        return 3;
    }
    return 0;
}
} // namespace

int CZefFormManage::SetOptionNodeFomula(const char* reference, const char* formula)
{
    return SetFormulaOf(reference, formula, UFL_OPTION_REFERENCE);
}

int CZefFormManage::SetItemNodeFomula(const char* reference, const char* formula)
{
    return SetFormulaOf(reference, formula, UFL_ITEM_REFERENCE);
}

int CZefFormManage::InsertNode(char* reference, int position, char* type, char* literal, char* formula,
                               char* identifier)
{
    // Any position other than 1 and 2 appends a child, but only an exact 0 gets the blank text
    // further down.
    const int code = position == 1 ? UFL_AFTER_SIBLING : position == 2 ? UFL_AFTER : UFL_APPEND_CHILD;
    if (NoForm())
        return 1;
    if (reference == nullptr || *reference == '\0')
        return 2;
    ifsNode* root = Module().form;
    // The reference is tried as an item first and as an option only if that fails, so an item wins
    // when both would match.
    ifsNode* node = Api()->Dereference(root, reference, nullptr, UFL_ITEM_REFERENCE);
    if (node == nullptr)
        node = Api()->Dereference(root, reference, nullptr, UFL_OPTION_REFERENCE);
    if (node == nullptr)
        return 3;
    // With position 0, literal "" and no formula, the node is created with " ". With a formula, or
    // at position 1, the literal is passed on unchanged.
    const bool emptyLiteral = literal == nullptr || *literal == '\0';
    const bool emptyFormula = formula == nullptr || *formula == '\0';
    // A new option without text gets a blank. The caller's buffer is left as it
    // is: its size is unknown, and an empty text may be a one-byte buffer.
    const char* text = position == 0 && emptyLiteral && emptyFormula ? " " : literal;
    if (Api()->Create(node, code, type, text, formula, identifier) == nullptr) {
        formsapi::RegisterFailure("UFLCreate", IFS_ERR_REFUSED);
        return 4;
    }
    return 0;
}

// An item that is not there counts as removed, so removing twice gives 0 both times; 1 means that
// the engine refused.
int CZefFormManage::RemoveNode(char* reference)
{
    ifsNode* root = Module().form;
    if (root == nullptr || reference == nullptr || *reference == '\0')
        return 0;
    ifsNode* node = Api()->Dereference(root, reference, nullptr, UFL_ITEM_REFERENCE);
    if (node == nullptr)
        return 0;
    const int rc = Api()->RemoveEnclosure(node, nullptr);
    if ((rc & 0xFFFF) != 0) {
        formsapi::RegisterFailure("UFLRemoveEnclosure", rc);
        return 1;
    }
    return 0;
}

// Sets every field whose identifier starts with the prefix, on all pages. Pages are the root's
// children and items the children of a page, so two loops are enough.
int CZefFormManage::UpdateFieldValue(char* prefix, char* value)
{
    ifsNode* root = Module().form;
    if (root == nullptr)
        return 1;
    ifsNode* page = Api()->GetChildren(root);
    if (page == nullptr)
        return 1;
    const std::string_view start = prefix != nullptr ? prefix : "";
    for (; page != nullptr; page = Api()->GetNext(page)) {
        CInfo pageInfo;
        if (!GetInfo(page, pageInfo))
            continue;
        const std::string pageId = pageInfo.identifier.value_or("");
        for (ifsNode* item = Api()->GetChildren(page); item != nullptr; item = Api()->GetNext(item)) {
            CInfo info;
            if (!GetInfo(item, info) || !info.identifier)
                continue;
            // The prefix is compared with case, the type without. An empty or null prefix matches
            // every identifier, and an identifier shorter than the prefix does not match.
            if (info.identifier->compare(0, start.size(), start) != 0 || !EqualsNoCase(info.type, "field"))
                continue;
            const std::string reference = pageId + "." + *info.identifier + ".value";
            // The result is not looked at: a field whose value option cannot be found is passed
            // over and the rest are still set.
            SetOptionNodeLiteral(reference.c_str(), value);
        }
    }
    return 0;
}

int CZefFormManage::GetItemNodeFromSidPrefix(char* prefix, classNameAndDescArray& nodes)
{
    nodes.RemoveAll();
    ifsNode* root = Module().form;
    if (root == nullptr)
        return 0;
    const std::string start = prefix != nullptr ? prefix : "";
    // The walk reaches a page before its contents, so this holds the page of the node being
    // visited. On page "P1" with prefix "Tel", an item "Tel_1" is listed as "P1.Tel_1".
    std::string page;
    Walk(root, [&](ifsNode*, const CInfo& info) {
        const std::string identifier = info.identifier.value_or("");
        if (EqualsNoCase(info.type, "page"))
            page = identifier;
        if (identifier.compare(0, start.size(), start) == 0 && !info.type.empty()) {
            classNameAndDesc element;
            element.itemRef = page + "." + identifier;
            element.itemType = info.type;
            nodes.Add(element);
        }
        // Going on after a match lets the nodes below it be tested too.
        return true;
    });
    return 0;
}

// The form's values stay in the form: a dump of them would be a file that
// nothing reads. The outcome is that of a walk that succeeded.
int CZefFormManage::Iterate()
{
    return NoForm() ? 1 : 0;
}
