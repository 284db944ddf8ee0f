/*
 * Builds throwaway signing identities with OpenSSL and stores them in the forms a signer can be
 * loaded from. CTestPki creates a root and writes its certificate as the trust anchor; MakeSigner
 * then issues identities under that root or self-signed ones. An identity can go into a PKCS#12 or
 * PEM file, or through CTestToken into a SoftHSM token. Steps passed to Check throw when they
 * fail, so a test stops at the broken setup step.
 */
#include "TestPki.h"

#include "TempDir.h"

#include <libp11.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what);
}

// The caller owns the returned key; the identities free it in their destructor.
EVP_PKEY* NewKey(bool rsa)
{
    EVP_PKEY* key = rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    Check(key != nullptr, "key generation");
    return key;
}

// `set` places the entry within the name: 0 starts a new part, -1 joins the entry to the part
// added just before.
void AddText(X509_NAME* name, const char* field, const std::string& value, int set)
{
    Check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                     -1, -1, set) == 1,
          field);
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL which certificates to take values from; "hash", for instance, is
    // worked out from the subject's public key.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    Check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "extension");
    X509_EXTENSION_free(ext);
}

std::string Pem(int (*write)(BIO*, void*), void* object)
{
    BIO* bio = BIO_new(BIO_s_mem());
    Check(write(bio, object) == 1, "PEM");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The data pointer refers to memory of the BIO, so the text is copied out before the BIO is
    // freed.
    std::string text(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return text;
}

// A null `issuerCert` makes the certificate name itself as issuer, and `issuerKey` must then be
// its own key. Days count from now: -2 becomes -172800 seconds, a start two days ago. The caller
// owns the result.
X509* MakeCertificate(EVP_PKEY* key, X509_NAME* subject, EVP_PKEY* issuerKey, X509* issuerCert, long fromDays,
                      long toDays, bool authority, const std::string& extendedKeyUsage = std::string())
{
    X509* cert = X509_new();
    Check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // With the top bit cleared (0xFF becomes 0x7F) the encoded integer needs no extra leading zero
    // byte to stay positive.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), fromDays * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert), toDays * 86400L);
    X509_set_subject_name(cert, subject);
    X509_set_issuer_name(cert, issuerCert != nullptr ? X509_get_subject_name(issuerCert) : subject);
    X509_set_pubkey(cert, key);
    X509* issuer = issuerCert != nullptr ? issuerCert : cert;
    if (authority) {
        AddExtension(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, issuer, NID_key_usage, "critical,digitalSignature,nonRepudiation");
        if (!extendedKeyUsage.empty())
            AddExtension(cert, issuer, NID_ext_key_usage, extendedKeyUsage.c_str());
    }
    // Needs the public key set above, because the identifier is its hash.
    AddExtension(cert, issuer, NID_subject_key_identifier, "hash");
    // Signing comes last since the signature covers all fields and extensions; X509_sign returns
    // the signature's length, hence the test for more than zero.
    Check(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

int WriteKeyPem(BIO* bio, void* key)
{
    // The null cipher leaves the key unencrypted in the PEM text.
    return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(key), nullptr, nullptr, 0, nullptr, nullptr);
}

int WriteCertPem(BIO* bio, void* cert)
{
    return PEM_write_bio_X509(bio, static_cast<X509*>(cert));
}

} // namespace

std::string RandomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    unsigned char bytes[16];
    Check(RAND_bytes(bytes, sizeof bytes) == 1, "random");
    std::string out;
    // sizeof counts the terminating zero, so one is taken off to leave 56 characters; a byte of 57
    // gives index 1, "B".
    for (unsigned char b : bytes)
        out += alphabet[b % (sizeof alphabet - 1)];
    return out;
}

CTestIdentity::CTestIdentity() = default;

CTestIdentity::~CTestIdentity()
{
    // Both free functions accept null, so an empty or moved-from identity can be destroyed too.
    EVP_PKEY_free(m_pKey);
    X509_free(m_pCert);
}

CTestIdentity::CTestIdentity(CTestIdentity&& other) noexcept : m_pKey(other.m_pKey), m_pCert(other.m_pCert)
{
    // Without clearing the source, both destructors would free the same key and certificate.
    other.m_pKey = nullptr;
    other.m_pCert = nullptr;
}

CTestIdentity& CTestIdentity::operator=(CTestIdentity&& other) noexcept
{
    // Swapping hands the old pair to `other`, which frees it in its own destructor, and leaves
    // self-assignment harmless.
    std::swap(m_pKey, other.m_pKey);
    std::swap(m_pCert, other.m_pCert);
    return *this;
}

std::string CTestIdentity::KeyPem() const
{
    return Pem(WriteKeyPem, m_pKey);
}

std::string CTestIdentity::CertificatePem() const
{
    return Pem(WriteCertPem, m_pCert);
}

CTestPki::CTestPki(fs::path folder) : m_folder(std::move(folder))
{
    fs::create_directories(m_folder);
    m_ca.m_pKey = NewKey(false);
    X509_NAME* name = X509_NAME_new();
    AddText(name, "C", "SG", 0);
    AddText(name, "O", "Morvik Test Authority", 0);
    AddText(name, "CN", "Test Root", 0);
    // No issuer certificate and the root's own key as issuer key make this one self-signed.
    m_ca.m_pCert = MakeCertificate(m_ca.m_pKey, name, m_ca.m_pKey, nullptr, -2, 3650, true);
    X509_NAME_free(name);
    m_anchors = m_folder / "anchors.pem";
    WriteFile(m_anchors, m_ca.CertificatePem());
}

CTestPki::~CTestPki() = default;

CTestIdentity CTestPki::MakeSigner(const CTestSignerOptions& options) const
{
    CTestIdentity id;
    id.m_pKey = NewKey(options.rsa);
    X509_NAME* name = X509_NAME_new();
    AddText(name, "C", "SG", 0);
    AddText(name, "O", "Morvik Test", 0);
    // With serialOwnPart the order is serial number, unit, common name, each a part of its own.
    // Otherwise the unit comes first and the serial number shares the last part with the common
    // name.
    if (options.serialOwnPart) {
        AddText(name, "serialNumber", options.serialNumber, 0);
        if (!options.organisationalUnit.empty())
            AddText(name, "OU", options.organisationalUnit, 0);
        AddText(name, "CN", options.commonName, 0);
    } else {
        if (!options.organisationalUnit.empty())
            AddText(name, "OU", options.organisationalUnit, 0);
        // Serial number "7" and common name "Ann" become one part holding both; with no serial
        // number, the common name stands here alone.
        AddText(name, options.serialNumber.empty() ? "CN" : "serialNumber",
                options.serialNumber.empty() ? options.commonName : options.serialNumber, 0);
        // Serial number and common name share one part of the name.
        if (!options.serialNumber.empty())
            AddText(name, "CN", options.commonName, -1);
    }
    // A self-signed identity does not chain to the root in the anchors file; the other kind is
    // signed with the root's key.
    id.m_pCert = options.selfSigned
                     ? MakeCertificate(id.m_pKey, name, id.m_pKey, nullptr, options.validFromDays, options.validToDays,
                                       false, options.extendedKeyUsage)
                     : MakeCertificate(id.m_pKey, name, m_ca.m_pKey, m_ca.m_pCert, options.validFromDays,
                                       options.validToDays, false, options.extendedKeyUsage);
    X509_NAME_free(name);
    return id;
}

fs::path CTestPki::WriteProfile(const CTestIdentity& identity, const std::string& name,
                                const std::string& password) const
{
    STACK_OF(X509)* chain = sk_X509_new_null();
    // The stack frees its elements below, so it gets a duplicate and m_ca keeps its own
    // certificate.
    sk_X509_push(chain, X509_dup(m_ca.m_pCert));
    // The zeros leave algorithms and iteration counts to OpenSSL's defaults.
    PKCS12* p12 = PKCS12_create(password.c_str(), "signer", identity.m_pKey, identity.m_pCert, chain, 0, 0, 0, 0, 0);
    sk_X509_pop_free(chain, X509_free);
    Check(p12 != nullptr, "PKCS#12");
    const fs::path path = m_folder / name;
    BIO* bio = BIO_new_file(path.c_str(), "wb");
    Check(bio != nullptr && i2d_PKCS12_bio(bio, p12) == 1, "PKCS#12 file");
    BIO_free(bio);
    PKCS12_free(p12);
    // Replacing the mode removes whatever access the umask left to group and others on a file that
    // holds a private key.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    return path;
}

fs::path CTestPki::WritePem(const CTestIdentity& identity, const std::string& name) const
{
    const fs::path path = m_folder / name;
    WriteFile(path, identity.KeyPem() + identity.CertificatePem());
    return path;
}

// An empty argument leaves its entry out altogether; with both empty, only the section heading is
// written.
void WriteToolkitIni(const fs::path& path, const std::string& trustAnchors, const std::string& pkcs11Module)
{
    std::string text = "[Netrust]\n";
    if (!trustAnchors.empty())
        text += "TrustAnchors=" + trustAnchors + "\n";
    if (!pkcs11Module.empty())
        text += "Pkcs11Module=" + pkcs11Module + "\n";
    WriteFile(path, text);
}

// Returns the first candidate that exists, or an empty string, which the constructor turns into an
// error.
std::string CTestToken::Module()
{
    for (const char* candidate :
         {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
        if (fs::exists(candidate))
            return candidate;
    return std::string();
}

CTestToken::CTestToken(const fs::path& folder, const std::string& label, const std::string& pin,
                       const CTestIdentity& identity)
{
    Check(!Module().empty(), "SoftHSM2 is not installed");
    fs::create_directories(folder / "tokens");
    const fs::path conf = folder / "softhsm2.conf";
    WriteFile(conf, "directories.tokendir = " + (folder / "tokens").string() +
                        "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // Remembered for the destructor, and copied because the setenv below may invalidate the
    // pointer. The variable must be set before the tool runs and the module loads, as both find
    // their configuration through it.
    if (const char* old = std::getenv("SOFTHSM2_CONF")) {
        m_bHadConf = true;
        m_oldConf = old;
    }
    ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
    std::string output;
    Check(RunCommand({"softhsm2-util", "--init-token", "--free", "--label", label, "--pin", pin, "--so-pin",
                      RandomPassword()},
                     &output) == 0,
          "softhsm2-util --init-token");

    PKCS11_CTX* ctx = PKCS11_CTX_new();
    Check(PKCS11_CTX_load(ctx, Module().c_str()) == 0, "module");
    PKCS11_SLOT* slots = nullptr;
    unsigned int count = 0;
    Check(PKCS11_enumerate_slots(ctx, &slots, &count) == 0, "slots");
    PKCS11_SLOT* slot = nullptr;
    // The token is found by its label, since the tool chose the slot; slots without a token are
    // passed over.
    for (unsigned int i = 0; i < count; ++i)
        if (slots[i].token != nullptr && slots[i].token->label != nullptr && label == slots[i].token->label)
            slot = &slots[i];
    Check(slot != nullptr, "token slot");
    // Storing objects needs a read-write session (1) and the user's login (0) rather than the
    // security officer's.
    Check(PKCS11_open_session(slot, 1) == 0 && PKCS11_login(slot, 0, pin.c_str()) == 0, "token login");
    // Key and certificate get the same id and label, by which PKCS#11 users match them.
    unsigned char id[] = {0x01};
    char keyLabel[] = "signer";
    Check(PKCS11_store_private_key(slot->token, identity.m_pKey, keyLabel, id, sizeof id) == 0, "store key");
    Check(PKCS11_store_certificate(slot->token, identity.m_pCert, keyLabel, id, sizeof id, nullptr) == 0,
          "store certificate");
    // Slots go first, then the module, then the context, as each step still needs what the next
    // one releases.
    PKCS11_release_all_slots(ctx, slots, count);
    PKCS11_CTX_unload(ctx);
    PKCS11_CTX_free(ctx);
}

// Restores only the variable; the token's files stay in the folder the caller passed.
CTestToken::~CTestToken()
{
    if (m_bHadConf)
        ::setenv("SOFTHSM2_CONF", m_oldConf.c_str(), 1);
    else
        ::unsetenv("SOFTHSM2_CONF");
}
