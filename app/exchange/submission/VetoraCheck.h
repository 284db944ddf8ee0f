#pragma once
// The outside submission checks: the library's file in BIN, its two exports,
// and what a call gives when the library or the export cannot be had.

#include <string>

inline constexpr char VETORA_LIBRARY_FILE[] = "libVetora.so";
inline constexpr char VETORA_PRE_CHECK[] = "PreLVSubmChk";
inline constexpr char VETORA_POST_CHECK[] = "PostLVSubmChk";
inline constexpr int VETORA_PRE_FAILURE = -1;
inline constexpr int VETORA_POST_FAILURE = 0;

// Opens <app>/BIN/libVetora.so, calls the export with the manifest's path and
// closes the library; its result, or nFailure after E8301 (no library) or
// E8302 (no such export).
int RunVetoraCheck(const std::string& strAppPath, const std::string& strFunction, const std::string& strManifest,
                   int nFailure);
