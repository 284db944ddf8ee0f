#include "BrevantStrings.h"

namespace {
const XLVStringEntry kMemberStrings[] = {
    {147, "Member record has been modified and not saved"},
};
}  // namespace

std::span<const XLVStringEntry> BrevantMemberStrings()
{
    return kMemberStrings;
}
