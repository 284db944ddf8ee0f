#pragma once
// Keys, certificates, PKCS#12 profiles and a SoftHSM2 token made at run time for
// the signing tests; nothing of it is kept in the repository.

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A password nobody wrote down: random letters and digits.
std::string RandomPassword();

// A signer's certificate with its key.
struct CTestSignerOptions {
    std::string commonName = "Tan Ah Kow";
    std::string serialNumber = "S1234567A";
    std::string organisationalUnit;  // none when empty
    // The serial number as a part of its own, followed by the unit and the
    // common name (else the unit comes first and the serial number shares
    // its part with the common name).
    bool serialOwnPart = false;
    bool selfSigned = false;         // issued by itself instead of the test authority
    long validFromDays = -1;         // relative to now
    long validToDays = 365;
    bool rsa = false;                // RSA 2048 instead of EC P-256
    // The extended key usages ("codeSigning", "emailProtection", ...); none when empty.
    std::string extendedKeyUsage;
};

class CTestIdentity {
public:
    CTestIdentity();
    ~CTestIdentity();
    CTestIdentity(CTestIdentity&&) noexcept;
    CTestIdentity& operator=(CTestIdentity&&) noexcept;

    EVP_PKEY* Key() const { return m_pKey; }
    X509* Certificate() const { return m_pCert; }
    // The PEM of the key and certificate, for the openssl command.
    std::string KeyPem() const;
    std::string CertificatePem() const;

    EVP_PKEY* m_pKey = nullptr;
    X509* m_pCert = nullptr;
};

// A test authority and the files it makes in a folder of the test's.
class CTestPki {
public:
    explicit CTestPki(std::filesystem::path folder);
    ~CTestPki();
    CTestPki(const CTestPki&) = delete;
    CTestPki& operator=(const CTestPki&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    // The authority's certificate as a PEM file (the trust anchors).
    const std::filesystem::path& Anchors() const { return m_anchors; }
    const CTestIdentity& Authority() const { return m_ca; }

    CTestIdentity MakeSigner(const CTestSignerOptions& options = CTestSignerOptions()) const;
    // A PKCS#12 profile of the identity (with the authority as its chain)
    // under `name` in the folder, protected by `password`.
    std::filesystem::path WriteProfile(const CTestIdentity& identity, const std::string& name,
                                       const std::string& password) const;
    // A PEM file of the identity's key and certificate under `name`.
    std::filesystem::path WritePem(const CTestIdentity& identity, const std::string& name) const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_anchors;
    CTestIdentity m_ca;
};

// The toolkit's ini file with the given keys (an empty value leaves the key out).
void WriteToolkitIni(const std::filesystem::path& path, const std::string& trustAnchors,
                     const std::string& pkcs11Module = std::string());

// A SoftHSM2 token in a folder of the test's, holding one identity's key and
// certificate; SOFTHSM2_CONF points at its configuration while it lives.
class CTestToken {
public:
    CTestToken(const std::filesystem::path& folder, const std::string& label, const std::string& pin,
               const CTestIdentity& identity);
    ~CTestToken();
    CTestToken(const CTestToken&) = delete;
    CTestToken& operator=(const CTestToken&) = delete;

    // The SoftHSM2 module, or "" when it is not installed.
    static std::string Module();

private:
    std::string m_oldConf;
    bool m_bHadConf = false;
};
