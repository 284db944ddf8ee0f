#pragma once
// The library's message table and the one routine that turns a failure code
// into the coded text its callers show ("%c%d - %s", the code plus 9000).

#include <cstddef>

struct ErrorMessageEntry {
    int type;          // 'I' or 'E'; only the low byte is used
    const char* key;   // symbolic name
    int code;          // looked up by this
    const char* text;  // may hold one "%s"
};

extern const ErrorMessageEntry ErrorMessageTable[];
extern const std::size_t ErrorMessageTableSize;

// The size of the finished text with its NUL; callers' buffers hold at least this.
constexpr std::size_t kErrorTextSize = 520;

// Writes the coded text of `code` into `text` (at most kErrorTextSize bytes with
// the NUL; a longer text is cut on a character boundary). A negative code gives
// an empty text; an unknown one the terminator's text under the asked number.
// `argument`, when given, fills the row's "%s". Does nothing when `text` is null.
void GetErrorMessage(int code, char* text, const char* argument = nullptr);

// Library codes.
enum ZefCode : int {
    ZEF_OK = 0,
    // zip results
    ZE_MEM = 4, ZE_LOGIC = 5, ZE_TEMP = 10, ZE_READ = 11, ZE_NONE = 12, ZE_WRITE = 14, ZE_CREAT = 15,
    ZE_PARMS = 16, ZE_OPEN = 18,
    // unzip results plus 100
    UE_EOF = 102, UE_STRUCT = 103, UE_MEM1 = 104, UE_INDEX = 125, UE_OUTPUT = 128, UE_OPEN = 129,
    UE_BADCRC = 139, UE_ABORT = 140, UE_ENCRYPT = 141, UE_UNKNOWN = 142, UE_DISKFULL = 150,
    // a file to extract already exists (verification)
    ZEF_VERIFY_CONFLICT = 12,
    // the library's own
    ZEF_LOGIN_INI_MISSING = 501,
    ZEF_LOGIN_PROFILE_MISSING = 502,
    ZEF_LOGIN_PASSWORD = 503,
    ZEF_LOGIN_CREATE_OBJECT = 504,
    ZEF_LOGIN_NO_TOKEN = 505,
    ZEF_SIGN_SOURCE_MISSING = 506,
    ZEF_SIGN_OUTPUT_NAME = 507,
    ZEF_SIGN_OUTPUT_EXISTS = 508,
    ZEF_DOZIP_NOT_ALL_FILES_EXIST = 509,
    ZEF_DOZIP_TARGET_EXISTS = 510,
    ZEF_DOZIP_CANNOT_OVERWRITE = 511,
    ZEF_VERIFY_FILE_MISSING = 512,
    ZEF_VERIFY_CREATE_DIR = 513,
    ZEF_VERIFY_NOT_ZIP_OR_ENT = 514,
    ZEF_VERIFY_HEADER_TYPE = 515,
    ZEF_VERIFY_NOT_SIGN_ONLY = 516,
    ZEF_DOUNZIP_SOURCE_MISSING = 518,
    ZEF_DOUNZIP_GET_CWD = 519,
    ZEF_DOUNZIP_MAKE_DIRECTORY = 520,
    ZEF_DOUNZIP_CANNOT_ACCESS_OUTPUT = 521,
    ZEF_SPLIT_SOURCE_MISSING = 522,
    ZEF_SPLIT_MAKE_DIRECTORY = 523,
    ZEF_SPLIT_SIZE_ZERO = 524,
    ZEF_SPLIT_CREATEFILE_FAIL = 525,
    ZEF_SPLIT_TARGET_EXISTS = 526,
    ZEF_SPLIT_CANNOT_OVERWRITE = 527,
    ZEF_SPLIT_CREATE_SUB_FAIL = 528,
    ZEF_SPLIT_MEMORY = 529,
    ZEF_SPLIT_KPZ_EXISTS = 530,
    ZEF_SPLIT_KPZ_CANNOT_OVERWRITE = 531,
    ZEF_SPLIT_DELETE_TEMP_ZIP_FAIL = 532,
    ZEF_ASSEMBLE_OPEN_KPZ_FAIL = 534,
    ZEF_ASSEMBLE_CREATE_OUTPUT_FAIL = 535,
    ZEF_ASSEMBLE_OPEN_FILE_FAIL = 536,
    ZEF_ASSEMBLE_GET_FILE_SIZE_FAIL = 537,
    ZEF_ASSEMBLE_MEMORY = 538,
    ZEF_ASSEMBLE_CRC_ERROR = 539,
    ZEF_ASSEMBLE_DELETE_ZIP = 540,
};
