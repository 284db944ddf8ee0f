#pragma once
// The two exports of libVetora.so. Each takes the full path of a submission
// manifest (UTF-8) and checks it. PreLVSubmChk gives 0 when it passes and -1
// when it fails; PostLVSubmChk gives 1 when it passes and 0 when it fails.

#define VETORA_EXPORT __attribute__((visibility("default")))

extern "C" {
VETORA_EXPORT int PreLVSubmChk(const char* pszManifest);
VETORA_EXPORT int PostLVSubmChk(const char* pszManifest);
}
