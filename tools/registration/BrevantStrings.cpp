#include "BrevantStrings.h"

#include <vector>

namespace {
const XLVStringEntry kAppStrings[] = {
    {101, "&About Brevant..."},
};
}  // namespace

std::span<const XLVStringEntry> BrevantAppStrings()
{
    return kAppStrings;
}

void RegisterBrevantStrings()
{
    std::vector<XLVStringEntry> all;
    for (auto part : {BrevantAppStrings(), BrevantProjectStrings(), BrevantMemberStrings()})
        all.insert(all.end(), part.begin(), part.end());
    RegisterStringTable("", all.data(), static_cast<int>(all.size()));
}
