#include "BrevantStrings.h"

#include <vector>

namespace {
const XLVStringEntry kAppStrings[] = {
    {101, "&About Brevant..."},
    {115, "Project title is mandatory"},
    {116, "Project completion date must be later than the commencement date"},
    {117, "Project category is mandatory"},
    {118, "Project classification is mandatory"},
    {119, "Project land ownership is mandatory"},
    {120, "One of the Project MK/TS or Address or Site info is required"},
    {121, "At least one project member info is required"},
    {122, "Input Error"},
    {123, "Are you sure you want to abort changes?"},
    {129, "Alert"},
    {143, "\nYou have not appointed a Project Coordinator.\nPlease appoint one before you can save the project "
          "information.\n"},
    {145, "Project Mukim/TS record has been modified and not saved"},
    {146, "Project address record has been modified and not saved"},
    {148, "Do you want to discard changes made, save the project and quit?"},
    {150, "Do you want to save current changes?"},
    {151, "Error encountered while creating project"},
    {153, "Error: Duplicate project reference number.\nChange the project reference serial number and retry saving"},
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
