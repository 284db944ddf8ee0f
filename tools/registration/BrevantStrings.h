#pragma once
// The registration program's string table: the texts it shows, its tooltips
// (the string of a control's id) and the member pages' texts. Each part of the
// program keeps its own entries beside its code; all are registered together
// as the program's table.

#include "XLVSdk.h"

#include <span>

std::span<const XLVStringEntry> BrevantAppStrings();      // start-up, log, main dialog
std::span<const XLVStringEntry> BrevantProjectStrings();  // project information and land pages
std::span<const XLVStringEntry> BrevantMemberStrings();   // members page and member pages

// Registers the three parts as the program's table ("").
void RegisterBrevantStrings();
