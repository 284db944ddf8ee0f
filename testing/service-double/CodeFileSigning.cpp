/*
 * Builds a detached CMS signature over a code file, with the file's place and date bound into it
 * as a signed content hint. SignCodeFile reads key and certificate from one PEM text, has
 * CodeFilePlaceHint compose the description and ContentHints encode it as DER, then adds it as an
 * attribute before the signature is finished. A failed step leaves the result empty.
 */
#include "CodeFileSigning.h"

#include "StringUtil.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// One deleter for each OpenSSL type used here; the one for the stack frees its elements as well.
struct CFree {
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(STACK_OF(ASN1_TYPE) * p) const { sk_ASN1_TYPE_pop_free(p, ASN1_TYPE_free); }
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
template <class T>
using COwned = std::unique_ptr<T, CFree>;

// ContentHints ::= SEQUENCE { contentDescription UTF8String, contentType OBJECT IDENTIFIER }
std::string ContentHints(const std::string& description)
{
    COwned<STACK_OF(ASN1_TYPE)> hints(sk_ASN1_TYPE_new_null());
    ASN1_TYPE* pText = ASN1_TYPE_new();
    ASN1_UTF8STRING* pUtf8 = ASN1_UTF8STRING_new();
    ASN1_TYPE* pType = ASN1_TYPE_new();
    ASN1_OBJECT* pData = OBJ_dup(OBJ_nid2obj(NID_pkcs7_data));
    if (!hints || pText == nullptr || pUtf8 == nullptr || pType == nullptr || pData == nullptr ||
        ASN1_STRING_set(pUtf8, description.data(), static_cast<int>(description.size())) != 1) {
        // Nothing owns the parts yet, so each is freed by itself; the free functions accept null.
        // Once set below, the text and the type belong to their wrappers, and after the pushes the
        // wrappers belong to the stack.
        ASN1_TYPE_free(pText);
        ASN1_UTF8STRING_free(pUtf8);
        ASN1_TYPE_free(pType);
        ASN1_OBJECT_free(pData);
        return {};
    }
    ASN1_TYPE_set(pText, V_ASN1_UTF8STRING, pUtf8);
    ASN1_TYPE_set(pType, V_ASN1_OBJECT, pData);
    sk_ASN1_TYPE_push(hints.get(), pText);
    sk_ASN1_TYPE_push(hints.get(), pType);
    unsigned char* pDer = nullptr;
    // Given a null pointer, the encoder allocates the buffer itself, so it has to be released with
    // OPENSSL_free.
    const int n = i2d_ASN1_SEQUENCE_ANY(hints.get(), &pDer);
    COwned<unsigned char> der(pDer);
    return n > 0 ? std::string(reinterpret_cast<const char*>(pDer), static_cast<std::size_t>(n)) : std::string();
}

} // namespace

std::string CodeFilePlaceHint(const std::string& strLocation, const std::string& strFileName,
                              const std::string& lastUpdate)
{
    // LOCATION "a\b" with the name "c.txt" gives "a/b/c.txt".
    const std::string place = ReplaceAll(strLocation, "\\", "/") + "/" + strFileName;
    return lastUpdate.empty() ? place : place + "\n" + lastUpdate;
}

std::string SignCodeFile(const std::string& keyAndCertificatePem, const std::string& content,
                         const std::string& strLocation, const std::string& strFileName,
                         const std::string& lastUpdate)
{
    std::string result;
    do {
        const int nPem = static_cast<int>(keyAndCertificatePem.size());
        // Two readers over the same text, because each PEM read consumes what it skips; this way
        // key and certificate may stand in either order.
        COwned<BIO> keyIn(BIO_new_mem_buf(keyAndCertificatePem.data(), nPem));
        COwned<BIO> certificateIn(BIO_new_mem_buf(keyAndCertificatePem.data(), nPem));
        if (!keyIn || !certificateIn)
            break;
        COwned<EVP_PKEY> key(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr));
        COwned<X509> certificate(PEM_read_bio_X509(certificateIn.get(), nullptr, nullptr, nullptr));
        const std::string hints = ContentHints(CodeFilePlaceHint(strLocation, strFileName, lastUpdate));
        if (!key || !certificate || hints.empty())
            break;
        // CMS_PARTIAL keeps the structure open, so the hint can still join the signed attributes;
        // CMS_final then digests the content and signs.
        const unsigned flags = CMS_BINARY | CMS_DETACHED | CMS_PARTIAL;
        COwned<CMS_ContentInfo> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
        CMS_SignerInfo* pSigner =
            cms ? CMS_add1_signer(cms.get(), certificate.get(), key.get(), EVP_sha256(), flags) : nullptr;
        if (pSigner == nullptr ||
            CMS_signed_add1_attr_by_NID(pSigner, NID_id_smime_aa_contentHint, V_ASN1_SEQUENCE, hints.data(),
                                        static_cast<int>(hints.size())) != 1)
            break;
        COwned<BIO> data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
        COwned<BIO> out(BIO_new(BIO_s_mem()));
        if (!data || !out || CMS_final(cms.get(), data.get(), nullptr, CMS_BINARY | CMS_DETACHED) != 1 ||
            i2d_CMS_bio(out.get(), cms.get()) != 1)
            break;
        char* p = nullptr;
        // The bytes belong to the BIO, so they are copied before it is freed at the end of the
        // block.
        const long n = BIO_get_mem_data(out.get(), &p);
        result.assign(p, static_cast<std::size_t>(n));
    } while (false);
    // Keeps errors left by a failed step from surfacing in a later OpenSSL call on this thread.
    ERR_clear_error();
    return result;
}
