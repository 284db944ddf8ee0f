#include "BrevantStrings.h"

namespace {
const XLVStringEntry kProjectStrings[] = {
    {114, "Invalid project reference number"},
};
}  // namespace

std::span<const XLVStringEntry> BrevantProjectStrings()
{
    return kProjectStrings;
}
