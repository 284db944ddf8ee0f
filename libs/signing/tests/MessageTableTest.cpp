/*
 * Checks a table of coded messages row by row against a copy written out here, then checks the
 * text that GetErrorMessage builds from the table. One loop compares the copy, ErrorMessageTable
 * and the formatted result, so a row has to agree in position, code, type letter and, where they
 * are fixed, key and text. The later tests cover what the copy leaves open or cannot express:
 * freely worded texts, codes outside the table, arguments put into a text and texts too long for
 * their buffer. Formatting goes through the Message helper except in the buffer test, which needs
 * to see the bytes behind the text.
 */
#include "MessageTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace {

// The place of a row in the array is part of what is expected, since rows are compared by index. A
// null key or text means "not compared", not "must be null": the loop skips the key and asks only
// for a text of reasonable length. Row 1604 leaves both open, so only its place, code, letter,
// text length and formatted form are held here.
struct ExpectedRow {
    // Becomes the first character of the formatted text: 'I' with code 0 gives "I9000 - ...", 'E'
    // with code 1 gives "E9001 - ...".
    char type;
    const char* key;  // nullptr: the key is ours to choose
    // This is the number callers pass, not the one a user reads, which is 9000 higher: 518 shows
    // as 9518. It has to be unique, because a lookup by code can reach only one of two equal rows.
    int code;
    const char* text; // nullptr: the text is ours to choose
};

// The rows in table order, as the message table's definition gives them.
const ExpectedRow kExpectedRows[] = {
    {'I', "ZE_OK", 0, "Zip files successfully."},
    {'E', "ZE_BUSY", 1, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_EOF", 2, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_FORM", 3, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_MEM", 4, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_LOGIC", 5, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_BIG", 6, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_NOTE", 7, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_TEST", 8, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_ABORT", 9, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_TEMP", 10, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_READ", 11, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_NONE", 12, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_NAME", 13, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_WRITE", 14, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_CREAT", 15, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_PARMS", 16, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_INCOMPLETE", 17, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_OPEN", 18, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_MEDIA", 19, "Errors detected when zipping files : This could be due to your disk is not ready or hard ware read-write error."},
    {'E', "ZE_MVPARMS", 20, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZE_MVUSAGE", 21, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'I', "UE_OK", 100, "Unzip files sucessfully."},
    {'E', "UE_EOF", 102, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_STRUCT", 103, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_MEM1", 104, "Errors detected when zipping files : Your system has run out of memory."},
    {'E', "UE_MEM2", 105, "Errors detected when zipping files : Your system has run out of memory."},
    {'E', "UE_NOFILE", 109, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_BORED", 111, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_SAMEVOL", 112, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_INDEX", 125, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_OUTPUT", 128, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_OPEN", 129, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_BADCRC", 139, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_ABORT", 140, "Errors detected when zipping files : Your current application has cancelled the unzip operation."},
    {'E', "UE_ENCRYPT", 141, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_UNKNOWN", 142, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_BADKEY", 144, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_BUSY", 145, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_NOVOL", 146, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_CMDERR", 147, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_CANCEL", 148, "Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "UE_SKIP", 149, "Errors detected when zipping files : You have cancelled the operation."},
    {'E', "UE_DISKFULL", 150, "Errors detected when zipping files : Your hard disk is full."},
    {'E', "ZEFSIG32_Login_zefAfxCheckFile_INI_FILE_NOT_EXIST", 501, "Unable to login to the Netrust server : The initialization file Netrust.ini file cannot be located."},
    {'E', "ZEFSIG32_Login_zefAfxCheckFile_PROFILE_FILE_NOT_FOUND", 502, "Unable to login to the Netrust server : The Netrust profile file cannot be located."},
    {'E', "ZEFSIG32_Login_PASSWORD_NOT_VALIDE", 503, "Unable to login to the Netrust server : You have entered an invalid user ID or password."},
    {'E', "ZEFSIG32_Login_CREATE_ENTFILE_OBJECT_ERROR", 504, "Unable to create entfile object.\nPlease contact Morvik Dastrel helpdesk."},
    {'E', "ZEFSIG32_Login_GetTokenLoginInfo_NUMBER_OF_TOKEN", 505, "Unable to login to the Netrust server : Netrust.ini file cannot be found or invalid. Please check your smart-card reader connection/smart-card driver/card insertion."},
    {'E', "ZEFSIG32_SignFiles_NOT_ALL_THE_SOURCE_FILE_EXIST", 506, "Errors detected when signing file: One of the selected files for digital signature cannot be located. \nPlease check whether you have moved or deleted the file accidentally."},
    {'E', "ZEFSIG32_Signfiles_NOT_VALID_OUTPUT_FILE_NAME", 507, "Errors detected when signing file: Invalid output signed file name."},
    {'E', "ZEFSIG32_Signfiles_OUTPUT_FILE_NAME_ALREADY_EXIST", 508, "Errors detected when signing file: The output signed file already exists."},
    {'E', "ZEFSIG32_DoZip_NOT_ALL_FILES_EXIST", 509, "Errors detected when zipping files: One or more selected files cannot be located."},
    {'E', "ZEFSIG32_DoZip_TAGET_ZIP_FILE_ALREADY_EXIST", 510, "Errors detected when zipping files: The specified target zip file already exists."},
    {'E', "ZEFSIG32_DoZip_CANNOT_OVERWIRTE_TAGET_ZIP_FILE", 511, "Errors detected when zipping files: Unable to overwrite target zip file."},
    {'E', "ZEFSIG32_UnsignVerifyFiles_FILE_NOT_EXIST", 512, nullptr},
    {'E', "ZEFSIG32_UnsignVerifyFiles_CREATE_DIR_ERROR", 513, "Errors detected when verifying signed files: Unable to create the output folder."},
    {'E', "Zefsig32_iterate_UnZipVerifySubFiles_NOT_ZIP_FILE_OR_ENT_FILE", 514, "Errors detected when verifying signed files: One of the selected file is neither a recognised type of  zipped file nor a digitally signed file (*.ent)"},
    {'E', "ZEFSIG32_DoVerifyEntFiles_HEADER_TYPE_NOT_VALIDE", 515, "Errors detected when verifying signed files: Invalid header type."},
    {'E', "ZEFSIG32_DoVerifyEntFiles_HEADER_TYPE_NOT_HT_SIGN_ONLY", 516, "Errors detected when verifying signed files: The header type is not SIGN-ONLY."},
    {'E', "ZEFSIG32_iterate_UnZipVerifySubFiles_GET_SUB_FILENAME", 517, "Errors detected when verifying signed files: Unable to get sub file name."},
    {'E', "ZEFSIG32_DoUnZip_SOURCE_FILE_DOES_NOT_EXIST", 518, "Errors detected when unzipping files: Unable to locate the source file %s."},
    {'E', "ZEFSIG32_DoUnZip_GET_CURRENT_WORK_DIRECTORY", 519, "Errors detected when unzipping files: Unable to get current work folder %s"},
    {'E', "ZEFSIG32_DoUnZip_MAKE_DIRECTORY", 520, "Errors detected when unzipping files: Unable to create the output folder %s"},
    {'E', "ZEFSIG32_DoUnZip_CAN_NOT_ACCESS_OUTPUT_DIRECTORY", 521, "Errors detected when unzipping files: Unable to access folder %s."},
    {'E', "ZEFSIG32_SplitFileKpz_SOURCE_FILE_DOES_NOT_EXIST", 522, "Errors detected when splitting files: Unable to locate the source file %s."},
    {'E', "ZEFSIG32_SplitFileKpz_MAKE_DIRECTORY", 523, "Errors detected when splitting files: Unable to create the output folder %s."},
    {'E', "ZEFSIG32_SplitFileKpz_SIZE_ZERO", 524, "Errors detected when splitting files: The split file size is invalid."},
    {'E', "ZEFSIG32_SplitFileKpz_CreateFile_FAIL", 525, "Errors detected when splitting files: Unable to create the file %s."},
    {'E', "ZEFSIG32_SplitFileKpz_TARGET_FILE_ALREADY_EXIST", 526, "Errors detected when splitting files: The sub file %s already exist"},
    {'E', "ZEFSIG32_SplitFileKpz_FILE_CAN_NOT_BE_OVERWRITE", 527, "Errors detected when splitting files: The existing file %s cannot be overwriten."},
    {'E', "ZEFSIG32_SplitFileKpz_CreateFile_FAIL_SUB", 528, "Errors detected when splitting files: Unable to create the sub file %s."},
    {'E', "ZEFSIG32_SplitFileKpz_MEMORY_ALLOCATION_ERROR", 529, "Errors detected when splitting files: Memory allocation error."},
    {'E', "ZEFSIG32_SplitFileKpz_KPZ_FILE_ALREADY_EXISTS", 530, "Errors detected when splitting files: The header file %s for the split files already exists."},
    {'E', "ZEFSIG32_SplitFileKpz_KPZ_FILE_CAN_NOT_BE_OVERWRITEN", 531, "Errors detected when splitting files: Unable to overwrite the existing header file %s of the split files."},
    {'E', "ZEFSIG32_SplitFileKpz_KPZ_CreateFile_FAIL", 533, "Errors detected when splitting files: Unable to create the header file %s for the split files."},
    {'E', "ZEFSIG32_SplitFileKpz_DELETE_TEMP_ZIP_FAIL", 532, "Errors detected when splitting files: Unable to  delete tempory file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_OPEN_KPZ_FILE_FAIL", 534, "Errors detected when assembling files: Unable to read the header file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_CREATE_OUTPUT_FILE_FAIL", 535, "Errors detected when assembling files: Unable to re-assemble file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_OPEN_FILE_FAIL", 536, "Errors detected when assembling files: Unable to open file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_GET_FILE_SIZE_FAIL", 537, "Errors detected when assembling files: Unable to get the size of the file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_ALLOCATION_MEMORY_FAIL", 538, "Errors detected when assembling files: Memory allocation error."},
    {'E', "ZEFSIG32_AssembleFileKpz_CRC_ERROR", 539, "Errors detected when assembling files: CRC checks failed at the file %s."},
    {'E', "ZEFSIG32_AssembleFileKpz_DELETE_ZIP_FILE", 540, "Errors detected when assembling files: Unable to delete file %s."},
    {'E', "IDS_FILE_ALREADY_EXIST", 1000, "File %s already exists, \nDo you want to overwrite?"},
    {'E', "IDP_FAILED_TO_CREATE", 1002, nullptr},
    {'E', "IDP_ZEFSIG32_INIT_FAILED", 1003, "Unable to locate the driver ZEFSIG32.dll. Make sure that this file  is located in the environment path."},
    {'E', "IDS_STRING_FILEEXIST", 1004, nullptr},
    {'E', "IDS_STRING_DRAG_FILE_ONLY", 1005, nullptr},
    {'E', "IDS_STRING_WORKPAD_NOT_FOUND", 1006, nullptr},
    {'E', "IDS_STRING_CONFIGURE_FILE_INIFILE_ERROR", 1007, nullptr},
    {'E', "IDS_STRING_CONFIGURE_FILE_PROFILE_ERROR", 1008, nullptr},
    {'E', "IDS_STRING_PROFILE_EMPTY", 1009, nullptr},
    {'E', "IDS_STRING_LONIN_FAILED", 1010, nullptr},
    {'E', "IDS_STRING_INFOVIEW_NOT_FOUND", 1011, nullptr},
    {'E', "IDS_STRING_RESULTVIEW_NOT_FOUND", 1012, nullptr},
    {'E', "IDS_STRING_VIEW_DOC_ERROR", 1013, nullptr},
    {'E', "IDS_STRING_VIEW_DOC_DELETE_ERROR", 1014, nullptr},
    {'E', "IDS_STRING_VIEW_SIG_NOTENTFILE", 1015, nullptr},
    {'E', "IDS_STRING_DROP_FILE_ONLY", 1021, nullptr},
    {'E', "IDS_STRING_NEWLOGIN_POINTER", 1016, nullptr},
    {'E', "IDS_INVOKE_COMMAND_FAILED", 1017, nullptr},
    {'E', "IDS_GET_UI_OBJECT_FAILED", 1018, nullptr},
    {'I', "IDS_STRING_SIGNING", 1022, nullptr},
    {'I', "IDS_STRING_SIGNING_DONE", 1023, nullptr},
    {'I', "IDS_STRING_LOGINGIN", 1024, nullptr},
    {'I', "IDS_STRING_LONIN_SUCCEED", 1025, nullptr},
    {'I', "IDS_STRING_FILEDROPPED", 1026, nullptr},
    {'I', nullptr, 1654, "Do you want to update project information?"},
    {'E', nullptr, 1655, "There is no member role data in the selected form."},
    {'E', nullptr, 1600, "Unable to connect to the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1601, "Unable to get the project reference number from the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1602, "Unable to get the project data from the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1603, "Unable to get the project address data from the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1604, nullptr},
    {'E', nullptr, 1605, "Unable to get the project form role group from the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1606, "Unable to get the project coordinator data from the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1607, "Unable to get the project member data from the application database. \nPlease contact Morvik Dastrel helpdesk."},
    {'E', nullptr, 1650, "Unable to locate the selected form. Please check whether you have moved or deleted the form accidentally."},
    {'E', nullptr, 1651, "Unable to launch the form: There is not enough memory space."},
    {'E', nullptr, 1652, "Form errors detected: Unable to insert cell to the form popup node. \nPlease contact the Morvik Dastrel helpdesk."},
    {'E', nullptr, 1653, "Form errors detected: Unable to merge common project data to form. \nPlease contact the Morvik Dastrel helpdesk."},
    {'E', nullptr, 1656, "Unable to load library LVSDK.dll."},
    {'E', nullptr, 1657, "Cannot find connect database function."},
    {'E', nullptr, 1658, "Cannot find close database function."},
    {'E', nullptr, 1659, "Cannot find get file area function."},
    {'E', nullptr, 1660, "The form is read only, cannot be populated."},
    {'E', nullptr, 1661, "Cannot find get project reference number function."},
    {'E', nullptr, 1662, "Cannot find get project address function."},
    {'E', nullptr, 1663, "Cannot find get project LotMkTs function."},
    {'E', nullptr, 1664, "Cannot find get form role group function."},
    {'E', nullptr, 1665, "Cannot find get code function."},
    {'E', nullptr, 1666, "Cannot find get project coordinator function."},
    {'E', nullptr, 1667, "Cannot find get member with role  function."},
    {'E', "NONEMSG", 90999, "No error message defined"},
};

// Formats one code and returns the result as a string, so that tests can compare whole texts. The
// null default for the argument means "nothing to insert", and a text with a %s then keeps it.
std::string Message(int code, const char* argument = nullptr)
{
    // The 16 bytes beyond kErrorTextSize give a small overrun somewhere to land inside this array,
    // so it would show in the returned text instead of damaging the stack.
    char text[kErrorTextSize + 16];
    // The fill leaves no zero byte anywhere in the array, so the terminator has to come from
    // GetErrorMessage. This matters most for negative codes: their expected text is empty, and on
    // an unfilled array a call that wrote nothing could pass by luck.
    std::memset(text, 'x', sizeof text);
    GetErrorMessage(code, text, argument);
    return text;
}

} // namespace

// Walks both tables in step. Besides the stored fields, the loop formats the row's own code
// without an argument, so texts holding %s must come back with the %s still in them. When a row is
// added, it has to go into the expected rows at the same place and the row count below has to
// change with it.
TEST(MessageTable, RowsInOrderWithTheirTexts)
{
    constexpr std::size_t kRows = sizeof(kExpectedRows) / sizeof(kExpectedRows[0]);
    // A row lost or doubled while editing the expected rows stops the build here, before it can be
    // mistaken for a difference in the real table.
    static_assert(kRows == 135);
    // Has to be an ASSERT: the loop indexes ErrorMessageTable up to kRows, and with a shorter
    // table it would read past the end.
    ASSERT_EQ(ErrorMessageTableSize, kRows);
    // Collects the codes met so far; insert reports false in its second member when a code comes
    // again, which catches duplicates however far apart they stand.
    std::set<int> codes;
    for (std::size_t i = 0; i < kRows; ++i) {
        const ExpectedRow& want = kExpectedRows[i];
        // Equal index, not equal code, pairs the rows. The codes do not simply rise: 533 stands
        // before 532, 1021 stands between 1015 and 1016, and 1654 and 1655 come before 1600.
        // Sorting the table would therefore fail this test, and a binary search by code would not
        // work on it.
        const ErrorMessageEntry& row = ErrorMessageTable[i];
        // Adds the row number, counted from 1, and the code to failures in this pass, since the
        // comparisons below do not say which row they belong to.
        SCOPED_TRACE("row " + std::to_string(i + 1) + ", code " + std::to_string(want.code));
        EXPECT_EQ(row.code, want.code);
        EXPECT_EQ(row.type, want.type);
        if (want.key != nullptr) {
            EXPECT_STREQ(row.key, want.key);
        }
        EXPECT_TRUE(codes.insert(row.code).second) << "duplicate code";
        if (want.text != nullptr) {
            EXPECT_STREQ(row.text, want.text);
        } else {
            // strlen needs a real pointer, so a null text ends the test here instead of crashing
            // it.
            ASSERT_NE(row.text, nullptr);
            EXPECT_GT(std::strlen(row.text), 10u);
        }
        // Every row formats as letter, code + 9000, " - ", text.
        EXPECT_EQ(Message(row.code), std::string(1, want.type) + std::to_string(want.code + 9000) + " - " + row.text);
    }
    // The unknown-code cases further down depend on this row, as its text is the one they expect
    // for numbers the table does not hold.
    EXPECT_STREQ(ErrorMessageTable[kRows - 1].key, "NONEMSG");
}

// Texts the expected rows leave open are free in wording but not in form. 512 must begin like 513
// to 517, which also concern verifying, and 1604 must end with the same request for help as 1600
// to 1607 around it.
TEST(MessageTable, TextsLeftOpenFollowTheirNeighbours)
{
    // Reads the stored text itself, without the letter and number that GetErrorMessage puts in
    // front, so that "begins with" can be tested from index 0.
    auto textOf = [](int code) -> std::string {
        for (std::size_t i = 0; i < ErrorMessageTableSize; ++i)
            if (ErrorMessageTable[i].code == code)
                return ErrorMessageTable[i].text;
        // A code that is not in the table gives an empty string, which then fails the checks below
        // in the ordinary way.
        return {};
    };
    // rfind with position 0 can match only at index 0, so this is a "starts with" test; a prefix
    // found further in gives npos, not 0.
    EXPECT_EQ(textOf(512).rfind("Errors detected when verifying signed files: ", 0), 0u);
    const std::string t1604 = textOf(1604);
    const std::string tail = "\nPlease contact Morvik Dastrel helpdesk.";
    // The subtraction below is unsigned. With a text shorter than the tail it would wrap to a huge
    // position and substr would throw, so the length is settled first.
    ASSERT_GE(t1604.size(), tail.size());
    // The tail starts with the line break, so the request has to stand on a line of its own;
    // whether a space comes before the break is left open.
    EXPECT_EQ(t1604.substr(t1604.size() - tail.size()), tail);
}

// Full expected strings for the cases where the number, the choice of row or the argument needs
// care. Each is compared as a whole, so a stray character at either end fails too.
TEST(MessageTable, ErrorTextRules)
{
    struct Case {
        int code;
        // Null stands for a call without an argument, which differs from passing a text that the
        // message has no place for.
        const char* argument;
        std::string expected;
    };
    // The shown number is the asked code plus 9000 even when the row comes from the terminator:
    // 4711 gives 13711 with the terminator's letter E and its text. INT_MAX gives 2147483647 +
    // 9000 = 2147492647, more than a 32-bit int holds, so the sum has to be made in a wider type.
    // The argument with %s%n%d must come out character for character; used as a printf format, its
    // %n would store through a pointer that nobody passed.
    const Case cases[] = {
        {524, nullptr, "E9524 - Errors detected when splitting files: The split file size is invalid."},
        {0, nullptr, "I9000 - Zip files successfully."},
        {100, nullptr, "I9100 - Unzip files sucessfully."},
        {522, "/work/plan.doc", "E9522 - Errors detected when splitting files: Unable to locate the source file /work/plan.doc."},
        // Unknown codes take the terminator's text under the asked number.
        {4711, nullptr, "E13711 - No error message defined"},
        {1200, nullptr, "E10200 - No error message defined"},
        {90999, nullptr, "E99999 - No error message defined"},
        {INT_MAX, nullptr, "E2147492647 - No error message defined"},
        // Rows no function raises format like the others.
        {517, nullptr, "E9517 - Errors detected when verifying signed files: Unable to get sub file name."},
        {533, "/o/a.zip.kpz", "E9533 - Errors detected when splitting files: Unable to create the header file /o/a.zip.kpz for the split files."},
        // A text without a place for it ignores the argument.
        {524, "/x", "E9524 - Errors detected when splitting files: The split file size is invalid."},
        // Without an argument the place stays as it is.
        {536, nullptr, "E9536 - Errors detected when assembling files: Unable to open file %s."},
        // The argument is text, never a format.
        {536, "/a/%s%n%d.001", "E9536 - Errors detected when assembling files: Unable to open file /a/%s%n%d.001."},
        // Negative codes leave the text empty.
        {-1, "/x", ""},
        {-32768, nullptr, ""},
    };
    // The cases are independent, and the code printed on failure tells which one it was, except
    // for 524 and 536, which appear twice and are told apart by their text.
    for (const Case& c : cases)
        EXPECT_EQ(Message(c.code, c.argument), c.expected) << c.code;
}

// Two properties of a cut text: it stays inside kErrorTextSize bytes with its terminator, and it
// ends on a whole UTF-8 character. GetErrorMessage is called directly because the Message helper
// returns only the text and would hide the bytes after it.
TEST(MessageTable, LongTextIsCutWithinTheBuffer)
{
    // 1 + 600 + 2 = 603 bytes, with a two-byte character at the very end.
    const std::string longPath = "/" + std::string(600, 'a') + "\xC3\xA9";
    char text[kErrorTextSize + 8];
    // Marks the array so that the first byte after the allowed size can be checked for a write
    // later.
    std::memset(text, 'z', sizeof text);
    GetErrorMessage(536, text, longPath.c_str());
    const std::size_t length = std::strlen(text);
    // One byte of kErrorTextSize belongs to the terminator, so the text itself may have at most
    // kErrorTextSize - 1.
    EXPECT_LE(length, kErrorTextSize - 1);
    // This is the first byte outside the allowed size. A terminator placed one too far, the usual
    // off-by-one, would turn it from 'z' to zero.
    EXPECT_EQ(text[kErrorTextSize], 'z') << "written past the buffer";
    // The cut has to take from the end: the letter, the number, the message and the start of the
    // path are still there.
    EXPECT_EQ(std::string(text).rfind("E9536 - Errors detected when assembling files: Unable to open file /aaa", 0), 0u);

    // A cut never splits a character.
    std::string tail = "/" + std::string(kErrorTextSize, 'b');
    // Must be exactly what the function puts before the argument, because its length, 67 bytes,
    // decides where the two-byte character below lands in the finished text. If the wording of 536
    // changes, this string has to change too.
    const std::string prefix = "E9536 - Errors detected when assembling files: Unable to open file ";
    // With N for kErrorTextSize, the character goes to index N - 69 of the argument. Behind the 67
    // bytes of prefix its first byte stands at N - 2, the last place a text byte can have, and its
    // second at N - 1, where the terminator belongs. A cut by bytes alone would keep 0xC3 and lose
    // 0xA9. Replacing two bytes by two keeps the length, so the text is still too long.
    tail.replace(kErrorTextSize - 1 - prefix.size() - 1, 2, "\xC3\xA9");
    GetErrorMessage(536, text, tail.c_str());
    const std::string cut(text);
    // 0xC3 as the last byte would be half a character. The cast is needed because char may be
    // signed: the byte would then be -61 and never equal 0xC3, which is 195, and the check would
    // pass for the wrong reason.
    EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3);
}
