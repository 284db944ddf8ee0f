// String tables of the modules that use the library, and GetRCString.
#include "XLVSdk.h"

#include "FixedBuffer.h"

#include <map>
#include <mutex>
#include <set>

namespace {

// The longest string GetRCString gives (its buffer held 2048 with the NUL).
constexpr size_t MaxRCString = 2047;

struct CStringTables {
    std::mutex mutex;
    std::map<std::string, std::map<unsigned, std::string>> modules;
    // Every module name made current so far; kept while the library is loaded,
    // so that a thread can point at one.
    std::set<std::string> names;
};

CStringTables& Tables()
{
    static CStringTables tables;
    return tables;
}

// The module current on the thread (null: the program's). A plain pointer: a
// thread-local object with a destructor would keep the library loaded after
// it is freed, for as long as the thread lives.
thread_local const std::string* t_pCurrentModule = nullptr;

const std::string& CurrentModule()
{
    static const std::string program;
    return t_pCurrentModule != nullptr ? *t_pCurrentModule : program;
}

}  // namespace

void RegisterStringTable(const char* moduleName, const XLVStringEntry* entries, int count)
{
    std::map<unsigned, std::string> table;
    for (int i = 0; entries != nullptr && i < count; ++i) {
        if (entries[i].text != nullptr)
            table[entries[i].id] = entries[i].text;
    }
    CStringTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    tables.modules[moduleName ? moduleName : ""] = std::move(table);
}

std::string SetCurrentStringModule(const std::string& moduleName)
{
    std::string previous = CurrentModule();
    CStringTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    t_pCurrentModule = moduleName.empty() ? nullptr : &*tables.names.insert(moduleName).first;
    return previous;
}

std::string GetRCString(unsigned id)
{
    CStringTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    const auto module = tables.modules.find(CurrentModule());
    if (module == tables.modules.end())
        return std::string();
    const auto entry = module->second.find(id);
    if (entry == module->second.end())
        return std::string();
    const std::string& text = entry->second;
    return text.substr(0, Utf8PrefixLength(text, MaxRCString));
}
