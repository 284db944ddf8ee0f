/*
 * Turns a numeric result code into the line of text shown to the user. GetErrorMessage walks
 * ErrorMessageTable from the top until it meets the code or the closing row, then builds the row's
 * letter, the code plus 9000, " - " and the row's text, and puts the argument in place of "%s".
 * Code 522 with the argument "a.txt" gives "E9522 - Errors detected when splitting files: Unable
 * to locate the source file a.txt." The table is constant and nothing is remembered between calls.
 */
#include "MessageTable.h"

#include "FixedBuffer.h"

#include <string>
#include <string_view>

namespace {
// The general text shared by the zip and unzip rows that have no more precise message, so these
// rows differ on screen only in their number: code 3 shows as E9003 and code 103 as E9103. The
// line break inside it makes the finished message span two lines. The braces around these defines
// do not limit them, since the preprocessor knows no namespaces.
#define ZIPERR "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."
// Meant to follow another string literal directly: the compiler joins adjacent literals into one,
// as in the row of code 504. It has to stay a macro that expands to a literal, because a constant
// of pointer type could not be joined this way. It begins with its own line break, so the text
// before it needs none.
#define HELPDESK "\nPlease contact Morvik Dastrel helpdesk."
} // namespace

// One row for each code: the letter that opens the message, a symbolic name, the code and the
// text. The search takes the first row that matches, so a second row with the same code would
// never be shown. Order is otherwise free, and 533 stands before 532. A new row must go above the
// 90999 row, because the search does not look past it. Unzip results are stored 100 higher to keep
// them apart from the zip results: 9 is a zip failure and 109 an unzip failure. A text may hold
// one "%s"; a second would stay in the message as it is.
const ErrorMessageEntry ErrorMessageTable[] = {
    // Zip results.
    {'I', "ZE_OK", 0, "Zip files successfully."},
    {'E', "ZE_BUSY", 1, ZIPERR},
    {'E', "ZE_EOF", 2, ZIPERR},
    {'E', "ZE_FORM", 3, ZIPERR},
    {'E', "ZE_MEM", 4, ZIPERR},
    {'E', "ZE_LOGIC", 5, ZIPERR},
    {'E', "ZE_BIG", 6, ZIPERR},
    {'E', "ZE_NOTE", 7, ZIPERR},
    {'E', "ZE_TEST", 8, ZIPERR},
    {'E', "ZE_ABORT", 9, ZIPERR},
    {'E', "ZE_TEMP", 10, ZIPERR},
    {'E', "ZE_READ", 11, ZIPERR},
    {'E', "ZE_NONE", 12, ZIPERR},
    {'E', "ZE_NAME", 13, ZIPERR},
    {'E', "ZE_WRITE", 14, ZIPERR},
    {'E', "ZE_CREAT", 15, ZIPERR},
    {'E', "ZE_PARMS", 16, ZIPERR},
    {'E', "ZE_INCOMPLETE", 17, ZIPERR},
    {'E', "ZE_OPEN", 18, ZIPERR},
    {'E', "ZE_MEDIA", 19,
     "Errors detected when zipping files : This could be due to your disk is not ready or hard ware read-write error."},
    {'E', "ZE_MVPARMS", 20, ZIPERR},
    {'E', "ZE_MVUSAGE", 21, ZIPERR},
    // Unzip results plus 100.
    {'I', "UE_OK", 100, "Unzip files sucessfully."},
    {'E', "UE_EOF", 102, ZIPERR},
    {'E', "UE_STRUCT", 103, ZIPERR},
    {'E', "UE_MEM1", 104, "Errors detected when zipping files : Your system has run out of memory."},
    {'E', "UE_MEM2", 105, "Errors detected when zipping files : Your system has run out of memory."},
    {'E', "UE_NOFILE", 109, ZIPERR},
    {'E', "UE_BORED", 111, ZIPERR},
    {'E', "UE_SAMEVOL", 112, ZIPERR},
    {'E', "UE_INDEX", 125, ZIPERR},
    {'E', "UE_OUTPUT", 128, ZIPERR},
    {'E', "UE_OPEN", 129, ZIPERR},
    {'E', "UE_BADCRC", 139, ZIPERR},
    {'E', "UE_ABORT", 140,
     "Errors detected when zipping files : Your current application has cancelled the unzip operation."},
    {'E', "UE_ENCRYPT", 141, ZIPERR},
    {'E', "UE_UNKNOWN", 142, ZIPERR},
    {'E', "UE_BADKEY", 144, ZIPERR},
    {'E', "UE_BUSY", 145, ZIPERR},
    {'E', "UE_NOVOL", 146, ZIPERR},
    {'E', "UE_CMDERR", 147, ZIPERR},
    {'E', "UE_CANCEL", 148, ZIPERR},
    {'E', "UE_SKIP", 149, "Errors detected when zipping files : You have cancelled the operation."},
    {'E', "UE_DISKFULL", 150, "Errors detected when zipping files : Your hard disk is full."},
    // The library's own failures.
    {'E', "ZEFSIG32_Login_zefAfxCheckFile_INI_FILE_NOT_EXIST", 501,
     "Unable to login to the Netrust server : The initialization file Netrust.ini file cannot be located."},
    {'E', "ZEFSIG32_Login_zefAfxCheckFile_PROFILE_FILE_NOT_FOUND", 502,
     "Unable to login to the Netrust server : The Netrust profile file cannot be located."},
    {'E', "ZEFSIG32_Login_PASSWORD_NOT_VALIDE", 503,
     "Unable to login to the Netrust server : You have entered an invalid user ID or password."},
    {'E', "ZEFSIG32_Login_CREATE_ENTFILE_OBJECT_ERROR", 504, "Unable to create entfile object." HELPDESK},
    {'E', "ZEFSIG32_Login_GetTokenLoginInfo_NUMBER_OF_TOKEN", 505,
     "Unable to login to the Netrust server : Netrust.ini file cannot be found or invalid. Please check your "
     "smart-card reader connection/smart-card driver/card insertion."},
    {'E', "ZEFSIG32_SignFiles_NOT_ALL_THE_SOURCE_FILE_EXIST", 506,
     "Errors detected when signing file: One of the selected files for digital signature cannot be located. "
     "\nPlease check whether you have moved or deleted the file accidentally."},
    {'E', "ZEFSIG32_Signfiles_NOT_VALID_OUTPUT_FILE_NAME", 507,
     "Errors detected when signing file: Invalid output signed file name."},
    {'E', "ZEFSIG32_Signfiles_OUTPUT_FILE_NAME_ALREADY_EXIST", 508,
     "Errors detected when signing file: The output signed file already exists."},
    {'E', "ZEFSIG32_DoZip_NOT_ALL_FILES_EXIST", 509,
     "Errors detected when zipping files: One or more selected files cannot be located."},
    {'E', "ZEFSIG32_DoZip_TAGET_ZIP_FILE_ALREADY_EXIST", 510,
     "Errors detected when zipping files: The specified target zip file already exists."},
    {'E', "ZEFSIG32_DoZip_CANNOT_OVERWIRTE_TAGET_ZIP_FILE", 511,
     "Errors detected when zipping files: Unable to overwrite target zip file."},
    {'E', "ZEFSIG32_UnsignVerifyFiles_FILE_NOT_EXIST", 512,
     "Errors detected when verifying signed files: One or more of the selected files cannot be located or read."},
    {'E', "ZEFSIG32_UnsignVerifyFiles_CREATE_DIR_ERROR", 513,
     "Errors detected when verifying signed files: Unable to create the output folder."},
    {'E', "Zefsig32_iterate_UnZipVerifySubFiles_NOT_ZIP_FILE_OR_ENT_FILE", 514,
     "Errors detected when verifying signed files: One of the selected file is neither a recognised type of  zipped "
     "file nor a digitally signed file (*.ent)"},
    {'E', "ZEFSIG32_DoVerifyEntFiles_HEADER_TYPE_NOT_VALIDE", 515,
     "Errors detected when verifying signed files: Invalid header type."},
    {'E', "ZEFSIG32_DoVerifyEntFiles_HEADER_TYPE_NOT_HT_SIGN_ONLY", 516,
     "Errors detected when verifying signed files: The header type is not SIGN-ONLY."},
    {'E', "ZEFSIG32_iterate_UnZipVerifySubFiles_GET_SUB_FILENAME", 517,
     "Errors detected when verifying signed files: Unable to get sub file name."},
    {'E', "ZEFSIG32_DoUnZip_SOURCE_FILE_DOES_NOT_EXIST", 518,
     "Errors detected when unzipping files: Unable to locate the source file %s."},
    {'E', "ZEFSIG32_DoUnZip_GET_CURRENT_WORK_DIRECTORY", 519,
     "Errors detected when unzipping files: Unable to get current work folder %s"},
    {'E', "ZEFSIG32_DoUnZip_MAKE_DIRECTORY", 520,
     "Errors detected when unzipping files: Unable to create the output folder %s"},
    {'E', "ZEFSIG32_DoUnZip_CAN_NOT_ACCESS_OUTPUT_DIRECTORY", 521,
     "Errors detected when unzipping files: Unable to access folder %s."},
    {'E', "ZEFSIG32_SplitFileKpz_SOURCE_FILE_DOES_NOT_EXIST", 522,
     "Errors detected when splitting files: Unable to locate the source file %s."},
    {'E', "ZEFSIG32_SplitFileKpz_MAKE_DIRECTORY", 523,
     "Errors detected when splitting files: Unable to create the output folder %s."},
    {'E', "ZEFSIG32_SplitFileKpz_SIZE_ZERO", 524, "Errors detected when splitting files: The split file size is invalid."},
    {'E', "ZEFSIG32_SplitFileKpz_CreateFile_FAIL", 525,
     "Errors detected when splitting files: Unable to create the file %s."},
    {'E', "ZEFSIG32_SplitFileKpz_TARGET_FILE_ALREADY_EXIST", 526,
     "Errors detected when splitting files: The sub file %s already exist"},
    {'E', "ZEFSIG32_SplitFileKpz_FILE_CAN_NOT_BE_OVERWRITE", 527,
     "Errors detected when splitting files: The existing file %s cannot be overwriten."},
    {'E', "ZEFSIG32_SplitFileKpz_CreateFile_FAIL_SUB", 528,
     "Errors detected when splitting files: Unable to create the sub file %s."},
    {'E', "ZEFSIG32_SplitFileKpz_MEMORY_ALLOCATION_ERROR", 529,
     "Errors detected when splitting files: Memory allocation error."},
    {'E', "ZEFSIG32_SplitFileKpz_KPZ_FILE_ALREADY_EXISTS", 530,
     "Errors detected when splitting files: The header file %s for the split files already exists."},
    {'E', "ZEFSIG32_SplitFileKpz_KPZ_FILE_CAN_NOT_BE_OVERWRITEN", 531,
     "Errors detected when splitting files: Unable to overwrite the existing header file %s of the split files."},
    {'E', "ZEFSIG32_SplitFileKpz_KPZ_CreateFile_FAIL", 533,
     "Errors detected when splitting files: Unable to create the header file %s for the split files."},
    {'E', "ZEFSIG32_SplitFileKpz_DELETE_TEMP_ZIP_FAIL", 532,
     "Errors detected when splitting files: Unable to  delete tempory file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_OPEN_KPZ_FILE_FAIL", 534,
     "Errors detected when assembling files: Unable to read the header file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_CREATE_OUTPUT_FILE_FAIL", 535,
     "Errors detected when assembling files: Unable to re-assemble file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_OPEN_FILE_FAIL", 536, "Errors detected when assembling files: Unable to open file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_GET_FILE_SIZE_FAIL", 537,
     "Errors detected when assembling files: Unable to get the size of the file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_ALLOCATION_MEMORY_FAIL", 538,
     "Errors detected when assembling files: Memory allocation error."},
    {'E', "ZEFSIG32_AssembleFileKpz_CRC_ERROR", 539,
     "Errors detected when assembling files: CRC checks failed at the file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_DELETE_ZIP_FILE", 540,
     "Errors detected when assembling files: Unable to delete file %s."},
    // Messages of a signing front end.
    {'E', "IDS_FILE_ALREADY_EXIST", 1000, "File %s already exists, \nDo you want to overwrite?"},
    {'E', "IDP_FAILED_TO_CREATE", 1002, "Unable to create the signing window."},
    {'E', "IDP_ZEFSIG32_INIT_FAILED", 1003,
     "Unable to locate the driver ZEFSIG32.dll. Make sure that this file  is located in the environment path."},
    {'E', "IDS_STRING_FILEEXIST", 1004, "The file %s already exists in the WORK AREA."},
    {'E', "IDS_STRING_DRAG_FILE_ONLY", 1005, "Only files can be dragged into the WORK AREA."},
    {'E', "IDS_STRING_WORKPAD_NOT_FOUND", 1006, "Unable to locate the WORK AREA."},
    {'E', "IDS_STRING_CONFIGURE_FILE_INIFILE_ERROR", 1007, "The initialization file Netrust.ini cannot be read."},
    {'E', "IDS_STRING_CONFIGURE_FILE_PROFILE_ERROR", 1008, "The Netrust profile file cannot be read."},
    {'E', "IDS_STRING_PROFILE_EMPTY", 1009, "No Netrust profile has been chosen."},
    {'E', "IDS_STRING_LONIN_FAILED", 1010, "Unable to login to the Netrust server."},
    {'E', "IDS_STRING_INFOVIEW_NOT_FOUND", 1011, "Unable to locate the information view."},
    {'E', "IDS_STRING_RESULTVIEW_NOT_FOUND", 1012, "Unable to locate the result view."},
    {'E', "IDS_STRING_VIEW_DOC_ERROR", 1013, "Unable to view the selected file."},
    {'E', "IDS_STRING_VIEW_DOC_DELETE_ERROR", 1014, "Unable to delete the selected file."},
    {'E', "IDS_STRING_VIEW_SIG_NOTENTFILE", 1015, "The selected file is not a digitally signed file (*.ent)."},
    {'E', "IDS_STRING_DROP_FILE_ONLY", 1021, "Only files can be dropped into the WORK AREA."},
    {'E', "IDS_STRING_NEWLOGIN_POINTER", 1016, "Unable to start the Netrust login."},
    {'E', "IDS_INVOKE_COMMAND_FAILED", 1017, "Unable to carry out the command."},
    {'E', "IDS_GET_UI_OBJECT_FAILED", 1018, "Unable to get the user-interface object."},
    {'I', "IDS_STRING_SIGNING", 1022, "Signing files..."},
    {'I', "IDS_STRING_SIGNING_DONE", 1023, "The files have been signed."},
    {'I', "IDS_STRING_LOGINGIN", 1024, "Logging in to the Netrust server..."},
    {'I', "IDS_STRING_LONIN_SUCCEED", 1025, "Login to the Netrust server succeeded."},
    {'I', "IDS_STRING_FILEDROPPED", 1026, "File %s dropped into the WORK AREA."},
    // Form-merge results.
    {'I', "FM_ASK_UPDATE_PROJECT_INFO", 1654, "Do you want to update project information?"},
    {'E', "FM_NO_MEMBER_ROLE_DATA", 1655, "There is no member role data in the selected form."},
    {'E', "FM_CONNECT_DB", 1600, "Unable to connect to the application database. " HELPDESK},
    {'E', "FM_GET_PROJECT_REF", 1601,
     "Unable to get the project reference number from the application database. " HELPDESK},
    {'E', "FM_GET_PROJECT_DATA", 1602, "Unable to get the project data from the application database. " HELPDESK},
    {'E', "FM_GET_PROJECT_ADDRESS", 1603,
     "Unable to get the project address data from the application database. " HELPDESK},
    {'E', "FM_GET_PROJECT_LOTMKTS", 1604,
     "Unable to get the project Mukim/TS and land parcel data from the application database. " HELPDESK},
    {'E', "FM_GET_FORM_ROLE_GROUP", 1605,
     "Unable to get the project form role group from the application database. " HELPDESK},
    {'E', "FM_GET_PROJECT_COORDINATOR", 1606,
     "Unable to get the project coordinator data from the application database. " HELPDESK},
    {'E', "FM_GET_PROJECT_MEMBER", 1607, "Unable to get the project member data from the application database. " HELPDESK},
    {'E', "FM_FORM_NOT_FOUND", 1650,
     "Unable to locate the selected form. Please check whether you have moved or deleted the form accidentally."},
    {'E', "FM_LAUNCH_NO_MEMORY", 1651, "Unable to launch the form: There is not enough memory space."},
    {'E', "FM_INSERT_POPUP_CELL", 1652,
     "Form errors detected: Unable to insert cell to the form popup node. \nPlease contact the Morvik Dastrel helpdesk."},
    {'E', "FM_MERGE_PROJECT_DATA", 1653,
     "Form errors detected: Unable to merge common project data to form. \nPlease contact the Morvik Dastrel helpdesk."},
    {'E', "FM_LOAD_LVSDK", 1656, "Unable to load library LVSDK.dll."},
    {'E', "FM_NO_CONNECT_DB_FUNCTION", 1657, "Cannot find connect database function."},
    {'E', "FM_NO_CLOSE_DB_FUNCTION", 1658, "Cannot find close database function."},
    {'E', "FM_NO_GET_FILE_AREA_FUNCTION", 1659, "Cannot find get file area function."},
    {'E', "FM_FORM_READ_ONLY", 1660, "The form is read only, cannot be populated."},
    {'E', "FM_NO_GET_PROJECT_REF_FUNCTION", 1661, "Cannot find get project reference number function."},
    {'E', "FM_NO_GET_PROJECT_ADDRESS_FUNCTION", 1662, "Cannot find get project address function."},
    {'E', "FM_NO_GET_PROJECT_LOTMKTS_FUNCTION", 1663, "Cannot find get project LotMkTs function."},
    {'E', "FM_NO_GET_FORM_ROLE_GROUP_FUNCTION", 1664, "Cannot find get form role group function."},
    {'E', "FM_NO_GET_CODE_FUNCTION", 1665, "Cannot find get code function."},
    {'E', "FM_NO_GET_PROJECT_COORDINATOR_FUNCTION", 1666, "Cannot find get project coordinator function."},
    {'E', "FM_NO_GET_MEMBER_WITH_ROLE_FUNCTION", 1667, "Cannot find get member with role  function."},
    // Every search stops here.
    {'E', "NONEMSG", 90999, "No error message defined"},
};

// Counts every row, the closing 90999 row included, and follows the table by itself when rows are
// added or removed. The search below does not depend on it, as it ends at the closing row.
const std::size_t ErrorMessageTableSize = sizeof(ErrorMessageTable) / sizeof(ErrorMessageTable[0]);

// Writes the message for `code` into `text`, which must have room for kErrorTextSize bytes, as no
// size is passed in. Success codes have messages too: 0 gives "I9000 - Zip files successfully." A
// code without a row still gives a message, with its own number and the closing row's text: 101
// becomes "E9101 - No error message defined". The argument may be null, and it has no effect on a
// row without "%s".
void GetErrorMessage(int code, char* text, const char* argument)
{
    // A caller that wants only the code can pass null for the text, and the lookup is then
    // skipped.
    if (text == nullptr)
        return;
    // Emptied before anything else, so that a negative code leaves an empty string and not the
    // message of an earlier call. For the same reason `argument` must not point into this buffer:
    // it is read further down, after its first byte would have been cleared.
    text[0] = '\0';
    // Negative codes get an empty text, unlike unknown positive ones, which get the closing row's
    // message.
    if (code < 0)
        return;
    // The search starts at the first row, so a code's place in the table affects only how many
    // rows are passed before it is found.
    const ErrorMessageEntry* row = &ErrorMessageTable[0];
    // There is no check against the table's size: the closing row is what keeps the pointer inside
    // the array, so it must not be removed or given another code. After the loop `row` always
    // points at a real row, and the lines below can use it without a test. Asking for 90999 itself
    // also ends there.
    while (row->code != code && row->code != 90999)
        ++row;
    // The number shown is the asked code, also for the terminator; 64-bit so that
    // no code can overflow it.
    std::string message = std::to_string(static_cast<long long>(code) + 9000);
    // Put in front of the digits already made, turning "9522" into "E9522". The mask keeps the low
    // eight bits of the type, so exactly one character is added.
    message.insert(message.begin(), static_cast<char>(row->type & 0xFF));
    // Separates the number from the text. Neither the prefix nor this separator contains a percent
    // sign, so the search for "%s" below can only hit the row's own text.
    message += " - ";
    // The text goes in with its "%s" still in place. With a null argument the marker stays
    // visible: code 1000 then reads "File %s already exists" and so on.
    message += row->text;
    // The row's one "%s" takes the argument as plain text: nothing in the
    // argument is read as a format.
    if (argument != nullptr) {
        // Only the first marker is looked for, and the search is not repeated after the
        // replacement, so a file name that itself contains "%s" is shown unchanged.
        const std::size_t at = message.find("%s");
        // Rows such as 524 have no marker, and the argument is then dropped. An empty argument
        // still replaces the marker, so the two characters vanish from the message and the text
        // around them closes up.
        if (at != std::string::npos)
            message.replace(at, 2, argument);
    }
    // The message is built in a string that grows as needed, because a long path in the argument
    // can make it longer than the caller's buffer. The copy into that buffer comes last and is
    // given the fixed size kErrorTextSize, whatever the caller really allocated.
    CopyToFixed(text, kErrorTextSize, message);
}
