#pragma once
// The certificate toolkit the library signs and verifies with, on OpenSSL 3.
//
// A login is a PKCS#12 profile opened with its password, or the key of a
// PKCS#11 token opened with its PIN. A signed archive (".ent") is a DER CMS
// SignedData with the content attached: a zip of the signed files under their
// plain names, signed with CMS_BINARY, carrying the signer's chain and the
// signing time as a signed attribute.
//
// The toolkit reads two keys of section [Netrust] of its ini file:
//   TrustAnchors  the PEM file of the authorities a signer's chain must reach
//                 (relative: to the ini file's folder); without it nothing
//                 verifies;
//   Pkcs11Module  the absolute path of the token's PKCS#11 module; without it
//                 there is no token.
//
// Its codes (EntCodes.h) are negative (16-bit); the toolkit never answers with
// a warning or with "call again".

#include "EntCodes.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
struct stack_st_X509;

inline constexpr const char* kEntIniSection = "Netrust";
inline constexpr const char* kEntIniTrustAnchors = "TrustAnchors";
inline constexpr const char* kEntIniPkcs11Module = "Pkcs11Module";
// A token's profile name: this prefix and the token's label (percent-encoded).
inline constexpr std::string_view kEntTokenProfilePrefix = "pkcs11:token=";

// Non-zero when the file begins like a CMS structure of the kinds the toolkit
// writes or refuses (signed, enveloped, ...); 0 for anything else.
int IsEntrustFile(const char* path);

// The open login (the toolkit's EntFile). Made from a profile (a PKCS#12 file,
// or a token's profile name), the password or PIN, and the ini file.
class EntFile {
public:
    EntFile(const std::string& profile, const char* password, const std::string& iniFile, int flags);
    ~EntFile();
    EntFile(const EntFile&) = delete;
    EntFile& operator=(const EntFile&) = delete;

    // 0, or the code of the failed login.
    int GetConstructorError() const { return m_nError; }
    // Kind 0: 0 while the login can still sign (a token still present and
    // logged in), else ENT_LOGIN_UNUSABLE. The buffer is left as it is.
    int GetLoginInformation(int kind, unsigned char info[4]) const;

    const std::string& Profile() const { return m_strProfile; }
    const std::string& IniFile() const { return m_strIniFile; }
    EVP_PKEY* Key() const { return m_pKey; }
    X509* Certificate() const { return m_pCert; }
    // The other certificates of the profile or token (the chain); may be null.
    stack_st_X509* Chain() const { return m_pChain; }

private:
    int OpenProfile(const char* password);
    int OpenToken(const char* pin);

    std::string m_strProfile;
    std::string m_strIniFile;
    int m_nError = 0;
    EVP_PKEY* m_pKey = nullptr;
    X509* m_pCert = nullptr;
    stack_st_X509* m_pChain = nullptr;
    struct CToken;
    std::unique_ptr<CToken> m_pToken;
};

// ---- tokens ----------------------------------------------------------------------
// The number of tokens present under the ini file's module (0 without one).
int GetNumberOfTokenProfiles(const std::string& iniFile);
// Kept for the toolkit's call order; the folder is not used.
int SetTokenProfilePath(const std::string& iniFile, int index, const std::string& folder);
// The profile name of token `index`; ENT_TOKEN_ABSENT when there is none.
int GetTokenProfileName(const std::string& iniFile, int index, std::string& name);
// 0 when the profile names a token that is present.
int GetTokenProfileInfo(const std::string& iniFile, const std::string& profile);

// ---- archives --------------------------------------------------------------------
// One signer of an archive: the three texts of the certificate data (the
// subject's common name, the subject, the issuer), the signing time of the
// signed attribute, and the certificate's validity.
struct EntArchiveSigner {
    std::string name;
    std::string subject;
    std::string issuer;
    bool bHasSigningTime = false;
    std::time_t signingTime = 0;
    std::time_t notBefore = 0;
    std::time_t notAfter = 0;
};

// Header types of an archive: 3 is sign-only.
enum : int { ENT_HT_UNKNOWN = 0, ENT_HT_ENCRYPT = 1, ENT_HT_SIGN_ENCRYPT = 2, ENT_HT_SIGN_ONLY = 3 };

// Zips the files (plain names, unique without regard to case: the caller
// checks) into `contentZip`, signs that zip with the login and writes the
// archive to `out` (an open file), streaming the content. 0 or a code.
int EntWriteArchive(const EntFile& login, const std::vector<std::string>& files, const std::string& contentZip, int out);

// Reads the archive: its header type; for a signed archive every signature and
// the signer's chain to the ini file's trust anchors (at the present time) are
// verified and the content is written to `contentZip`. 0 only when all of that
// holds; the signer is that of the first SignerInfo.
int EntReadArchive(const std::string& iniFile, const std::string& archive, const std::string& contentZip,
                   int& headerType, EntArchiveSigner& signer);

// The clock of the signing time (seconds since 1970); tests fix it. An empty
// function restores the system clock.
void SetEntSigningClock(std::function<std::time_t()> clock);

// Places where tests make the library fail on purpose ("archive-write",
// "archive-rename", ...): the hook answers true to fail there. Empty: none.
void SetZefFaultHook(std::function<bool(std::string_view)> hook);
bool ZefFault(std::string_view place);
