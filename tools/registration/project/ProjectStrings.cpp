#include "BrevantStrings.h"

namespace {
// The messages of the project pages and of the main dialog's checks on them,
// and the tooltips of their controls. The record pages share some ids (the
// buttons, the address fields, the road combo) with the member pages, with
// the same texts.
const XLVStringEntry kProjectStrings[] = {
    {113, "Confirm delete selected record?"},
    {114, "Invalid project reference number"},
    {115, "Project title is mandatory"},
    {116, "Project completion date must be later than the commencement date"},
    {117, "Project category is mandatory"},
    {118, "Project classification is mandatory"},
    {119, "Project land ownership is mandatory"},
    {120, "One of the Project MK/TS or Address or Site info is required"},
    {122, "Input Error"},
    {128, "Data has been edited.\nDo you want to discard changes?"},
    {129, "Alert"},
    {135, "Invalid postal code"},
    {139, "Mukim/ TS is mandatory"},
    {140, "Lot number is mandatory"},
    {141, "Road name is mandatory"},
    {142, "Postal code is mandatory"},
    {145, "Project Mukim/TS record has been modified and not saved"},
    {146, "Project address record has been modified and not saved"},
    {154, "Duplicate record detected. Please verify data"},
    // Project information page.
    {1000, "Professional/ License Number E.g. 111 (Omit profession prefix) [MANDATORY Max. 35 chars]"},
    {1001, "Serial Number (assign by you) E.g. 00001 [MANDATORY Max. 5 digits]"},
    {1002, "Year of Project E.g. 2002 [MANDATORY. Must be 4 digit year]"},
    {1004, "Summary of project (do not include location details) [MANDATORY Max. 1000 chars]"},
    {1005, "Must be LATER THAN current date [MANDATORY]"},
    {1006, "Must be LATER THAN commencement date [MANDATORY]"},
    {1007, "Select project classification[MANDATORY]"},
    {1008, "Select land ownership [MANDATORY]"},
    {1054, "Select project category [MANDATORY]"},
    // Land lots page.
    {1013, "OPTIONAL Max. 10 alpha-numeric chars"},
    {1015, "MANDATORY Max. 10 alpha-numeric chars."},
    {1016, "Tick for partial lot (Default is whole lot)"},
    {1018, "Select Mukim/TS [MANDATORY]"},
    {1020, "List of Mukim/TS added. Click on record to edit/copy"},
    {1010, "Clear the current data in the fields"},
    {1011, "Delete the selected record from record list"},
    {1012, "Update changes to record list"},
    {1067, "Save the data as new record to record list"},
    // Address page.
    {1014, "OPTIONAL Max. 100 chars"},
    {1052, "OPTIONAL Max. 10 alpha-numeric chars"},
    {1017, "OPTIONAL Max. 3 alpha-numeric chars"},
    {1022, "OPTIONAL Max. 10 apha-numeric chars"},
    {1024, "Select road name [MANDATORY]"},
    {1023, "MANDATORY Max. 6 digits"},
    {1058, "List of addresses added. Click on record to edit/copy"},
    // Site description page.
    {1026, "ADD Road Name"},
    {1059, "List of road names added [Max. 4]"},
    {1030, "OPTIONAL Max. 225 chars"},
};
}  // namespace

std::span<const XLVStringEntry> BrevantProjectStrings()
{
    return kProjectStrings;
}
