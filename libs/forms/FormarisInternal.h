#pragma once
// What the parts of the component share: the module's form state, the engine's
// form interface, literal reads without a buffer limit, the comparison rule of
// the form conventions, and the code-table library loaded for one use.

#include "Formaris.h"
#include "FormsApi.h"

#include <string>
#include <string_view>

namespace formaris {

// One per process: the loaded form and the flags of the form wrapper, and the
// numbering of the validation's entries.
struct CModuleState {
    ifsNode* form = nullptr;
    bool initialised = false;
    bool loaded = false;
    int counter = 1;
};
CModuleState& Module();

// True when no form can be worked on: none held, not initialised, or the last
// load failed.
bool NoForm();

// The literal of an option reference, as GetOptionNodeLiteral reads it but of
// any length: 0 (missing literals as ""), 1 no form, 2 empty reference, 3 no
// such option, 4 the engine failed.
int ReadOptionLiteral(const char* reference, std::string& text);
// The literal, or "" when it cannot be read.
std::string LiteralOrEmpty(const std::string& reference);

// The comparison rule of the form conventions: the form's text is a leading
// part of the keyword, case ignored (an empty text passes).
bool Passes(std::string_view formText, std::string_view keyword);

// The code-table library, loaded from the application's BIN folder for one use
// and freed when the object goes.
class CXlvsdk {
public:
    CXlvsdk() = default;
    ~CXlvsdk();
    CXlvsdk(const CXlvsdk&) = delete;
    CXlvsdk& operator=(const CXlvsdk&) = delete;

    bool Load();
    void Free();
    bool IsLoaded() const { return m_handle != nullptr; }
    template <class F>
    F Get(const char* name) const
    {
        return reinterpret_cast<F>(Symbol(name));
    }
    void* Symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};

// A function of the login library, on the handle XLVSdk gave.
void* LvsdkSymbol(void* lvsdk, const char* name);

// The database name every call into the libraries gives.
inline constexpr char kDatabaseName[] = "DASTREL";

} // namespace formaris
