#pragma once
// Export markers of libXLVSdk.so. The library is built with hidden visibility;
// only what carries one of these markers is seen by its callers.

#ifdef __cplusplus
#define XLVSDK_EXTERN extern "C"
#else
#define XLVSDK_EXTERN extern
#endif

// A plain C export, found by name (dlsym) or linked.
#define XLVSDK_API XLVSDK_EXTERN __attribute__((visibility("default")))
// An exported class (its members and its virtual table).
#define XLVSDK_CLASS __attribute__((visibility("default")))
