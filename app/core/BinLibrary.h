#pragma once
// The suite's libraries that only some commands need (login, forms, signing
// and packaging, the server connection) are not linked into the program: each
// is opened when a command first calls it, by its absolute path in the
// application's BIN folder (the registry's "Path", then "BIN"), with
// RTLD_LOCAL, and stays loaded for the process. The program thus starts
// without mapping them and everything they need. A copy the process already
// holds under the library's name (one that another library of BIN loaded, or
// that a test program links) is the one used.
//
// Call an export through VARNEL_BIN_EXPORT(file, name): the function's type
// is taken from its declaration in the library's header, so the two cannot
// part. nullptr when the library or the export is missing.

#include <string>

inline constexpr char LVSDK_LIBRARY_FILE[] = "libLVSDK.so";
inline constexpr char FORMARIS_LIBRARY_FILE[] = "libFormaris.so";
inline constexpr char ZEFSIG32_LIBRARY_FILE[] = "libZefsig32.so";
inline constexpr char LINKARA_LIBRARY_FILE[] = "libLinkara.so";

// The address of an export of a BIN library, opening the library at its first
// use; nullptr when either is missing. Safe from any thread.
void* FindBinLibrarySymbol(const std::string& strFile, const char* pszSymbol);

// For a library or export that is missing: the installation is broken
// ("E8070 - Application has not been installed successfully.").
void ReportMissingBinLibrary();

template <class Fn>
Fn FindBinExport(const std::string& strFile, const char* pszSymbol)
{
    return reinterpret_cast<Fn>(FindBinLibrarySymbol(strFile, pszSymbol));
}

#define VARNEL_BIN_EXPORT(file, name) FindBinExport<decltype(&::name)>(file, #name)
