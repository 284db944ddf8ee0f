#pragma once
// Readers of the two date-time texts the program meets: its own
// "%d-%b-%Y %H:%M:%S" (the ini file's next reminder, export files) and the
// service's "%d/%m/%Y %H:%M:%S" (also written with '-').

#include "DateTime.h"

#include <string_view>

// Day, three-letter English month name, year, hour, minute, second, split at
// blanks, '-' and ':'. Missing parts count 0; an empty text, a month name that
// is not exactly three letters, or a value out of range gives the invalid status.
CDateTime ParseMonthNameDateTime(std::string_view text);

// Day, month, year, hour, minute, second as numbers, split at blanks, '/',
// '-' and ':'; the same rules otherwise.
CDateTime ParseNumericDateTime(std::string_view text);
