// String tables of the modules that use the library, and GetRCString.
#include "XLVSdk.h"

#include "FixedBuffer.h"

#include <map>
#include <mutex>

namespace {

// The longest string GetRCString gives (its buffer held 2048 with the NUL).
constexpr size_t MaxRCString = 2047;

struct CStringTables {
    std::mutex mutex;
    std::map<std::string, std::map<unsigned, std::string>> modules;
};

CStringTables& Tables()
{
    static CStringTables tables;
    return tables;
}

thread_local std::string t_currentModule;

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
    std::string previous = std::move(t_currentModule);
    t_currentModule = moduleName;
    return previous;
}

std::string GetRCString(unsigned id)
{
    CStringTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    const auto module = tables.modules.find(t_currentModule);
    if (module == tables.modules.end())
        return std::string();
    const auto entry = module->second.find(id);
    if (entry == module->second.end())
        return std::string();
    const std::string& text = entry->second;
    return text.substr(0, Utf8PrefixLength(text, MaxRCString));
}
