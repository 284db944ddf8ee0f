#pragma once
// The registration program's string table: the texts it shows, its tooltips
// (the string of a control's id) and the member pages' texts. Each part of the
// program keeps its own entries beside its code; all are registered together
// as the program's table.

#include "XLVSdk.h"

#include <span>

// Strings the start-up and the main dialog show.
enum : unsigned {
    IDS_BREVANT_ABOUT_MENU = 101,
    IDS_BREVANT_INVALID_REFERENCE = 114,
    IDS_BREVANT_TITLE_MANDATORY = 115,
    IDS_BREVANT_COMPLETION_DATE = 116,
    IDS_BREVANT_CATEGORY_MANDATORY = 117,
    IDS_BREVANT_CLASSIFICATION_MANDATORY = 118,
    IDS_BREVANT_LAND_OWNERSHIP_MANDATORY = 119,
    IDS_BREVANT_LAND_REQUIRED = 120,
    IDS_BREVANT_MEMBER_REQUIRED = 121,
    IDS_BREVANT_INPUT_ERROR = 122,
    IDS_BREVANT_ABORT_CHANGES = 123,
    IDS_BREVANT_ALERT = 129,
    IDS_BREVANT_NO_COORDINATOR = 143,
    IDS_BREVANT_LAND_LOT_PENDING = 145,
    IDS_BREVANT_ADDRESS_PENDING = 146,
    IDS_BREVANT_MEMBER_PENDING = 147,
    IDS_BREVANT_DISCARD_AND_SAVE = 148,
    IDS_BREVANT_SAVE_CURRENT = 150,
    IDS_BREVANT_CREATE_FAILED = 151,
    IDS_BREVANT_DUPLICATE_REFERENCE = 153,
};

std::span<const XLVStringEntry> BrevantAppStrings();      // start-up, log, main dialog
std::span<const XLVStringEntry> BrevantProjectStrings();  // project information and land pages
std::span<const XLVStringEntry> BrevantMemberStrings();   // members page and member pages

// Registers the three parts as the program's table ("").
void RegisterBrevantStrings();
