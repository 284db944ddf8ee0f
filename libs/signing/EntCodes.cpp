/*
 * Turns the toolkit's numeric codes into the sentences shown to a user. One lookup walks a fixed
 * table from the top, so the order of the rows has no effect while each code appears once. A code
 * without a row gives an empty text, not a null pointer.
 */
#include "EntCodes.h"

namespace {

struct CodeText {
    int code;
    const char* text;
};

// The texts are string literals that live for the whole run, so callers never free them. ENT_OK
// has no row and therefore reads as empty.
const CodeText kCodeTexts[] = {
    {ENT_BAD_PASSWORD, "The password or PIN is not correct."},
    {ENT_PROFILE_UNREADABLE, "The profile cannot be read."},
    {ENT_PROFILE_NO_KEY, "The profile holds no signing key with its certificate."},
    {ENT_TOKEN_MODULE, "The smart-card module cannot be loaded."},
    {ENT_TOKEN_ABSENT, "The smart-card token cannot be found."},
    {ENT_TOKEN_NO_KEY, "The smart-card token holds no signing key with its certificate."},
    {ENT_LOGIN_UNUSABLE, "The login can no longer be used. Please log in again."},
    {ENT_ARCHIVE_WRITE, "The signed file cannot be written."},
    {ENT_SIGN_FAILED, "The files cannot be signed with this login."},
    {ENT_ARCHIVE_FORMAT, "The file is not a readable signed file."},
    {ENT_SIGNATURE_BAD, "A signature of the file does not match its content."},
    {ENT_SIGNER_UNTRUSTED,
     "The signer's certificate has expired, is not yet valid, or is not issued by a trusted authority."},
    {ENT_NO_TRUST_ANCHORS, "No trusted authorities are configured: signatures cannot be checked."},
    {ENT_CONTENT_BAD, "The content of the signed file is not a zip of plain file names."},
};

} // namespace

const char* EntCodeText(int code)
{
    for (const CodeText& row : kCodeTexts)
        if (row.code == code)
            return row.text;
    return "";
}
