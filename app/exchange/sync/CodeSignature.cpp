#include "CodeSignature.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <unistd.h>

#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct CBioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct CX509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct CStoreFree {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
struct CCmsFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct CSignersFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};

using CBio = std::unique_ptr<BIO, CBioFree>;

bool IsWithinValidity(const X509* pCert)
{
    return X509_cmp_current_time(X509_get0_notBefore(pCert)) < 0 && X509_cmp_current_time(X509_get0_notAfter(pCert)) > 0;
}

std::unique_ptr<CMS_ContentInfo, CCmsFree> ReadSignature(const fs::path& signature)
{
    std::error_code ec;
    const auto size = fs::file_size(signature, ec);
    if (ec || size == 0 || static_cast<long long>(size) > CODE_SIGNATURE_MAX_BYTES)
        return nullptr;
    CBio in(BIO_new_file(signature.c_str(), "rb"));
    if (!in)
        return nullptr;
    std::unique_ptr<CMS_ContentInfo, CCmsFree> cms(d2i_CMS_bio(in.get(), nullptr));
    if (!cms) {
        BIO_reset(in.get());
        cms.reset(PEM_read_bio_CMS(in.get(), nullptr, nullptr, nullptr));
    }
    return cms;
}

} // namespace

bool VerifyCodeSignature(const fs::path& publisherPem, int nDataFd, const fs::path& signature)
{
    bool bValid = false;
    do {
        CBio certIn(BIO_new_file(publisherPem.c_str(), "r"));
        if (!certIn)
            break;
        std::unique_ptr<X509, CX509Free> publisher(PEM_read_bio_X509(certIn.get(), nullptr, nullptr, nullptr));
        if (!publisher || !IsWithinValidity(publisher.get()))
            break;
        auto cms = ReadSignature(signature);
        // Only a detached signature: content carried inside would be what is
        // verified instead of the file.
        if (!cms || CMS_is_detached(cms.get()) != 1)
            break;

        // The publisher is the one anchor, whether or not it is a root; any
        // purpose, since a code-signing certificate is no mail certificate.
        std::unique_ptr<X509_STORE, CStoreFree> store(X509_STORE_new());
        if (!store || X509_STORE_add_cert(store.get(), publisher.get()) != 1)
            break;
        X509_VERIFY_PARAM* pParam = X509_STORE_get0_param(store.get());
        X509_VERIFY_PARAM_set_flags(pParam, X509_V_FLAG_PARTIAL_CHAIN);
        X509_VERIFY_PARAM_set_purpose(pParam, X509_PURPOSE_ANY);

        if (::lseek(nDataFd, 0, SEEK_SET) != 0)
            break;
        // The publisher's certificate may sign without carrying itself along.
        std::unique_ptr<STACK_OF(X509), CSignersFree> known(sk_X509_new_null());
        if (!known || sk_X509_push(known.get(), publisher.get()) <= 0)
            break;
        CBio data(BIO_new_fd(nDataFd, BIO_NOCLOSE));
        if (!data || CMS_verify(cms.get(), known.get(), store.get(), data.get(), nullptr, CMS_BINARY) != 1)
            break;

        // Every signer is the publisher itself or issued by it directly.
        std::unique_ptr<STACK_OF(X509), CSignersFree> signers(CMS_get0_signers(cms.get()));
        const int nSigners = signers ? sk_X509_num(signers.get()) : 0;
        if (nSigners <= 0)
            break;
        bValid = true;
        for (int i = 0; i < nSigners && bValid; ++i) {
            X509* pSigner = sk_X509_value(signers.get(), i);
            const bool bPublisher = X509_cmp(pSigner, publisher.get()) == 0;
            const bool bIssued = X509_check_issued(publisher.get(), pSigner) == X509_V_OK &&
                                 X509_verify(pSigner, X509_get0_pubkey(publisher.get())) == 1;
            bValid = (bPublisher || bIssued) && IsWithinValidity(pSigner);
        }
    } while (false);
    ERR_clear_error();
    return bValid;
}
