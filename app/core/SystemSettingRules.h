#pragma once
// What the program accepts as values of the system-table items it uses as
// numbers, file names, a servlet path and the server's address. The code-table
// synchronisation keeps the old row when the service sends a value outside
// these rules; the bulk read of the settings takes the default instead of a
// stored value outside them.

#include <string>

// Settings read in bulk whose stored value was refused take these.
inline constexpr int DEFAULT_SPLIT_SIZE = 10;          // KB
inline constexpr int DEFAULT_SYNC_REMIND_DAYS = 14;

// A decimal integer (blanks at both ends allowed) within the bounds.
bool IsIntegerSetting(const std::string& strValue, int nMin, int nMax, int* pValue = nullptr);

// Letters, digits, "-", "_", ".", "/"; never "..". Empty is no prefix at all.
bool IsAcceptedServletInfo(const std::string& strValue);

// https to any host, or http to a loopback host; no user, query or fragment,
// nothing but the path characters after the host.
bool IsAcceptedServerAddress(const std::string& strValue);

// True when the item is not one the program checks, or its value passes its
// rule (the item's name compared without regard to case).
bool IsAcceptedSystemSetting(const std::string& strItem, const std::string& strValue);
