// The toolkit's login: a PKCS#12 profile and its password, or a token's key
// through libp11 and its PIN.

#include "Entrust.h"

#include "EntrustInternal.h"

#include <libp11.h>
#include <openssl/crypto.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace {

// The ini file's module: an absolute path to a regular file, never one looked
// up on the search path or relative to the current folder.
bool ModulePath(const std::string& iniFile, std::string& module)
{
    module = EntIniValue(iniFile, kEntIniPkcs11Module);
    struct stat st {};
    // The order matters: front() may not be called on an empty text. stat follows symbolic links,
    // so a link to a regular file is accepted, while a folder or a dangling link is refused.
    return !module.empty() && module.front() == '/' && ::stat(module.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string PercentEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and the shift below must give an
    // index from 0 to 15. A space (0x20) becomes "%20", so "My Card" turns into "My%20Card".
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Reverses PercentEncode. On a malformed escape it returns false and `out` keeps what was decoded
// so far, so the text counts only when the result is true.
bool PercentDecode(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must be there: "%41" passes with i = 0 and size 3, while "%4" is
        // refused. Checking them first also keeps std::stoi from throwing.
        if (i + 2 >= text.size() || std::isxdigit(static_cast<unsigned char>(text[i + 1])) == 0 ||
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) == 0)
            return false;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return true;
}

// The label of the token a profile name stands for.
bool TokenLabel(const std::string& profile, std::string& label)
{
    // A profile without the prefix and one with a broken escape both give false, and the EntFile
    // constructor then treats the name as a file path. "pkcs11:token=My%20Card" gives the label
    // "My Card".
    return profile.compare(0, kEntTokenProfilePrefix.size(), kEntTokenProfilePrefix) == 0 &&
           PercentDecode(std::string_view(profile).substr(kEntTokenProfilePrefix.size()), label);
}

// A loaded module and its slots, released in the right order.
struct CModule {
    PKCS11_CTX* ctx = nullptr;
    PKCS11_SLOT* slots = nullptr;
    unsigned int count = 0;
    bool loaded = false;

    // Slots are released while the module is still loaded, and the context is freed last. `loaded`
    // keeps a context whose load failed from being unloaded.
    ~CModule()
    {
        if (slots != nullptr)
            PKCS11_release_all_slots(ctx, slots, count);
        if (ctx != nullptr) {
            if (loaded)
                PKCS11_CTX_unload(ctx);
            PKCS11_CTX_free(ctx);
        }
    }

    // Meant for one call per object, since a second would overwrite the pointers. After a failure
    // the destructor releases whatever had been reached.
    int Open(const std::string& iniFile)
    {
        std::string module;
        if (!ModulePath(iniFile, module))
            return ENT_TOKEN_MODULE;
        ctx = PKCS11_CTX_new();
        if (ctx == nullptr || PKCS11_CTX_load(ctx, module.c_str()) != 0)
            return ENT_TOKEN_MODULE;
        loaded = true;
        if (PKCS11_enumerate_slots(ctx, &slots, &count) != 0)
            return ENT_TOKEN_ABSENT;
        return ENT_OK;
    }

    // Slots with an initialised token, in slot order.
    std::vector<PKCS11_SLOT*> Tokens() const
    {
        // The pointers lead into the `slots` array, so they must not outlive this object.
        std::vector<PKCS11_SLOT*> out;
        for (unsigned int i = 0; i < count; ++i)
            if (slots[i].token != nullptr && slots[i].token->initialized != 0)
                out.push_back(&slots[i]);
        return out;
    }
};

} // namespace

struct EntFile::CToken : CModule {
    PKCS11_SLOT* slot = nullptr;
};

// A failed login does not throw: the code is kept in m_nError, so callers check
// GetConstructorError before using the key. Whatever a failed attempt had opened stays with the
// object until its destructor.
EntFile::EntFile(const std::string& profile, const char* password, const std::string& iniFile, int)
    : m_strProfile(profile), m_strIniFile(iniFile)
{
    std::string label;
    m_nError = TokenLabel(profile, label) ? OpenToken(password) : OpenProfile(password);
}

EntFile::~EntFile()
{
    EVP_PKEY_free(m_pKey);
    X509_free(m_pCert);
    sk_X509_pop_free(m_pChain, X509_free);
    // The token's key lives in its session: the slots go last.
    m_pToken.reset();
}

int EntFile::OpenProfile(const char* password)
{
    BIO* in = BIO_new_file(m_strProfile.c_str(), "rb");
    if (in == nullptr)
        return ENT_PROFILE_UNREADABLE;
    PKCS12* p12 = d2i_PKCS12_bio(in, nullptr);
    BIO_free(in);
    if (p12 == nullptr)
        return ENT_PROFILE_UNREADABLE;
    int rc = ENT_OK;
    // The MAC is checked before the contents are parsed, so that a wrong password is told apart
    // from a profile that cannot be unpacked. A null password counts as a wrong one; -1 lets
    // OpenSSL measure the text.
    if (password == nullptr || PKCS12_verify_mac(p12, password, -1) != 1) {
        rc = ENT_BAD_PASSWORD;
    } else if (PKCS12_parse(p12, password, &m_pKey, &m_pCert, &m_pChain) != 1) {
        rc = ENT_PROFILE_UNREADABLE;
    } else if (m_pKey == nullptr || m_pCert == nullptr || X509_check_private_key(m_pCert, m_pKey) != 1) {
        rc = ENT_PROFILE_NO_KEY;
    }
    // Reached on every outcome once the container is decoded. The key, certificate and chain are
    // objects of their own and stay valid after it is freed.
    PKCS12_free(p12);
    return rc;
}

int EntFile::OpenToken(const char* pin)
{
    std::string label;
    // The result can be ignored: the constructor calls this method only after the same name was
    // decoded successfully.
    TokenLabel(m_strProfile, label);
    m_pToken = std::make_unique<CToken>();
    const int rc = m_pToken->Open(m_strIniFile);
    if (rc != ENT_OK)
        return rc;
    // The first slot whose label matches wins, so a second token with the same label is not
    // reached.
    for (PKCS11_SLOT* slot : m_pToken->Tokens())
        if (slot->token->label != nullptr && label == slot->token->label) {
            m_pToken->slot = slot;
            break;
        }
    if (m_pToken->slot == nullptr)
        return ENT_TOKEN_ABSENT;
    // The login comes before the keys are listed, because a token shows its private objects only
    // to a logged-in user. The 0 selects the normal user, not the security officer.
    if (pin == nullptr || PKCS11_login(m_pToken->slot, 0, pin) != 0)
        return ENT_BAD_PASSWORD;

    PKCS11_TOKEN* token = m_pToken->slot->token;
    PKCS11_KEY* keys = nullptr;
    unsigned int keyCount = 0;
    if (PKCS11_enumerate_keys(token, &keys, &keyCount) != 0)
        return ENT_TOKEN_NO_KEY;
    // The first private key whose certificate is on the token.
    for (unsigned int i = 0; i < keyCount && m_pCert == nullptr; ++i) {
        if (keys[i].isPrivate == 0)
            continue;
        PKCS11_CERT* cert = PKCS11_find_certificate(&keys[i]);
        if (cert == nullptr || cert->x509 == nullptr)
            continue;
        EVP_PKEY* key = PKCS11_get_private_key(&keys[i]);
        if (key == nullptr)
            continue;
        m_pKey = key;
        // The original belongs to libp11's own list, while the destructor frees m_pCert, so the
        // login needs its own copy. Setting it also ends the loop.
        m_pCert = X509_dup(cert->x509);
    }
    if (m_pKey == nullptr || m_pCert == nullptr)
        return ENT_TOKEN_NO_KEY;

    // The token's other certificates travel with the signature as its chain.
    PKCS11_CERT* certs = nullptr;
    unsigned int certCount = 0;
    // The chain is optional: when the certificates cannot be listed, m_pChain stays null and the
    // login still succeeds. The signer's own certificate is left out by comparison.
    if (PKCS11_enumerate_certs(token, &certs, &certCount) == 0) {
        m_pChain = sk_X509_new_null();
        for (unsigned int i = 0; i < certCount && m_pChain != nullptr; ++i)
            if (certs[i].x509 != nullptr && X509_cmp(certs[i].x509, m_pCert) != 0) {
                X509* copy = X509_dup(certs[i].x509);
                // A successful push hands the copy to the stack, which the destructor frees with
                // its elements. After a failed push it still belongs to this code.
                if (copy != nullptr && sk_X509_push(m_pChain, copy) == 0)
                    X509_free(copy);
            }
    }
    return ENT_OK;
}

int EntFile::GetLoginInformation(int kind, unsigned char*) const
{
    if (kind != 0 || m_nError != ENT_OK || m_pKey == nullptr)
        return ENT_LOGIN_UNUSABLE;
    // A profile's key is held in memory, so once opened it needs no further check. A token's login
    // depends on its session, which is asked below.
    if (!m_pToken)
        return ENT_OK;
    int loggedIn = 0;
    if (m_pToken->slot == nullptr || PKCS11_is_logged_in(m_pToken->slot, 0, &loggedIn) != 0 || loggedIn == 0)
        return ENT_LOGIN_UNUSABLE;
    return ENT_OK;
}

// ---- tokens ----------------------------------------------------------------------

int GetNumberOfTokenProfiles(const std::string& iniFile)
{
    // The module is loaded for this call and unloaded when it returns. Indexes for
    // GetTokenProfileName run from 0 to this number less one, as long as the slots stay the same
    // between the calls.
    CModule module;
    if (module.Open(iniFile) != ENT_OK)
        return 0;
    return static_cast<int>(module.Tokens().size());
}

int SetTokenProfilePath(const std::string&, int, const std::string&)
{
    return ENT_OK;
}

int GetTokenProfileName(const std::string& iniFile, int index, std::string& name)
{
    CModule module;
    const int rc = module.Open(iniFile);
    if (rc != ENT_OK)
        return rc;
    const std::vector<PKCS11_SLOT*> tokens = module.Tokens();
    // The index is checked before it is used: with two tokens, 0 and 1 are valid, while -1 and 2
    // give ENT_TOKEN_ABSENT.
    if (index < 0 || static_cast<std::size_t>(index) >= tokens.size() || tokens[index]->token->label == nullptr)
        return ENT_TOKEN_ABSENT;
    // The name is built as a string of its own before `module` releases the slots that own the
    // label. Encoding lets TokenLabel recover the same label later.
    name = std::string(kEntTokenProfilePrefix) + PercentEncode(tokens[index]->token->label);
    return ENT_OK;
}

// Needs no PIN, as it only compares labels. The name is decoded first, so one that is not a
// token's never loads the module.
int GetTokenProfileInfo(const std::string& iniFile, const std::string& profile)
{
    std::string label;
    if (!TokenLabel(profile, label))
        return ENT_TOKEN_ABSENT;
    CModule module;
    const int rc = module.Open(iniFile);
    if (rc != ENT_OK)
        return rc;
    for (PKCS11_SLOT* slot : module.Tokens())
        if (slot->token->label != nullptr && label == slot->token->label)
            return ENT_OK;
    return ENT_TOKEN_ABSENT;
}
