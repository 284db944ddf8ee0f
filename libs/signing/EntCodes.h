#pragma once
// The certificate toolkit's codes and their texts. The library passes the codes
// on with an empty error text; the signer shows these texts.

enum EntCode : int {
    ENT_OK = 0,
    ENT_BAD_PASSWORD = -2001,
    ENT_PROFILE_UNREADABLE = -2002,
    ENT_PROFILE_NO_KEY = -2003,
    ENT_TOKEN_MODULE = -2004,
    ENT_TOKEN_ABSENT = -2005,
    ENT_TOKEN_NO_KEY = -2006,
    ENT_LOGIN_UNUSABLE = -2007,
    ENT_ARCHIVE_WRITE = -3001,
    ENT_SIGN_FAILED = -3002,
    ENT_ARCHIVE_FORMAT = -3003,
    ENT_SIGNATURE_BAD = -3004,
    ENT_SIGNER_UNTRUSTED = -3005,
    ENT_NO_TRUST_ANCHORS = -3006,
    ENT_CONTENT_BAD = -3007,
};

// The toolkit's text of one of its codes; "" for any other code.
const char* EntCodeText(int code);
