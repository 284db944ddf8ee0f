/*
 * Gathers the string entries that the program's parts keep in separate tables and registers them
 * as one. BrevantAppStrings hands out the table kept here, and RegisterBrevantStrings joins it
 * with the two spans that other code supplies.
 */
#include "BrevantStrings.h"

#include <vector>

namespace {
// The program's own texts; the project pages' texts (115 to 120, 122, 129,
// 145, 146) stand in their own table, registered with these.
const XLVStringEntry kAppStrings[] = {
    {101, "&About Brevant..."},
    {121, "At least one project member info is required"},
    {123, "Are you sure you want to abort changes?"},
    {143, "\nYou have not appointed a Project Coordinator.\nPlease appoint one before you can save the project "
          "information.\n"},
    {148, "Do you want to discard changes made, save the project and quit?"},
    {150, "Do you want to save current changes?"},
    {151, "Error encountered while creating project"},
    {153, "Error: Duplicate project reference number.\nChange the project reference serial number and retry saving"},
};
}  // namespace

std::span<const XLVStringEntry> BrevantAppStrings()
{
    // The span only points into the constant array, which lasts as long as the program.
    return kAppStrings;
}

void RegisterBrevantStrings()
{
    std::vector<XLVStringEntry> all;
    // The parts are joined first because the registration takes one pointer and one count.
    for (auto part : {BrevantAppStrings(), BrevantProjectStrings(), BrevantMemberStrings()})
        all.insert(all.end(), part.begin(), part.end());
    RegisterStringTable("", all.data(), static_cast<int>(all.size()));
}
