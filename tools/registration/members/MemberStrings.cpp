/*
 * Holds the fixed table that pairs numeric ids with the texts of the member pages and hands it out
 * as one read-only view. Message texts are asked for by number, as when ResetDetails takes 128 for
 * its question and 129 for the title, while a tooltip goes by its control's id, so 1011 is both
 * the Delete button and its text. The ids have gaps (163 is followed by 177), so an entry must be
 * found by its id and not by its position.
 */
#include "BrevantStrings.h"

namespace {
// The members page's texts, those the member pages and their checks ask of the
// program, and the tooltips of their controls (the string of a control's id).
const XLVStringEntry kMemberStrings[] = {
    {113, "Confirm delete selected record?"},
    {122, "Input Error"},
    {125, "Invalid email address"},
    {126, "Member's project role is required"},
    {127, "Professional number is mandatory for this role"},
    {128, "Data has been edited.\nDo you want to discard changes?"},
    {129, "Alert"},
    {130, "Member name is mandatory"},
    {131, "Member's ID info is required"},
    {132, "Invalid NRIC number"},
    {133, "Road name is mandatory for formatted address"},
    {134, "Postal code is mandatory for formatted address"},
    {135, "Invalid postal code"},
    {136, "Line 1 is mandatory for unformatted address"},
    {137, "Invalid alternate email address"},
    {138, "Telephone or mobile number is required for project coordinator"},
    {147, "Member record has been modified and not saved"},
    {154, "Duplicate record detected. Please verify data"},
    {155, "NRIC No./ Passport No. and Country must be unique to each member"},
    {156, "Country is mandatory"},
    {158, "Member project role is mandatory"},
    {159, "Invalid telephone number"},
    {160, "Invalid telephone extension number"},
    {161, "Invalid fax number"},
    {162, "Invalid mobile phone number"},
    {163, "Invalid page number"},
    {177, "The member cannot be the Project Co-ordinator. Check the member roles."},
    {1010, "Clear the current data in the fields"},
    {1011, "Delete the selected record from record list"},
    {1012, "Update changes to record list"},
    {1033, "Click to enter NRIC number"},
    {1042, "Tick if member is project coordinator. Must be a PE/Arch/RS"},
    {1047, "Mandatory for Project Coordinator. Max. 12 digits"},
    {1048, "Mandatory for Project Coordinator if tel. no. is not available. Max. 12 digits"},
    {1049, "OPTIONAL Max. 12 digits"},
    {1050, "OPTIONAL Max. 12 digits"},
    {1051, "OPTIONAL Max. 4 digits"},
    {1060, "List of project roles added [MANDATORY]. Click on record to edit"},
    {1061, "List of members added (Name with asterisk * indicate Project Coordinator). Click on record to edit/copy"},
    {1066, "Click to copy contact's data to member details."},
    {1067, "Save the data as new record to record list"},
};
}  // namespace

std::span<const XLVStringEntry> BrevantMemberStrings()
{
    // The span points into a constant array of static storage, so it stays valid for the whole
    // run. A new text goes into the array alone, since the span takes its length from it.
    return kMemberStrings;
}
