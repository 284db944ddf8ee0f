#include "CodeSignature.h"

#include "CodeFile.h"
#include "DateText.h"
#include "StringUtil.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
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

struct CHintsFree {
    void operator()(STACK_OF(ASN1_TYPE) * p) const { sk_ASN1_TYPE_pop_free(p, ASN1_TYPE_free); }
};

// Made for code signing: the extended key usage is present and names it. A
// certificate without the extension may be used for anything, so it is not
// enough here; a document signer's certificate is no code signer's.
bool IsCodeSigner(X509* pCert)
{
    return (X509_get_extension_flags(pCert) & EXFLAG_XKUSAGE) != 0 &&
           (X509_get_extended_key_usage(pCert) & XKU_CODE_SIGN) != 0;
}

// The description of a signer's content hint: exactly one signed attribute
// with one value, ContentHints ::= SEQUENCE { contentDescription UTF8String,
// contentType OBJECT IDENTIFIER }; false for anything else.
bool GetSignedDescription(CMS_SignerInfo* pSigner, std::string& description)
{
    const int nIndex = CMS_signed_get_attr_by_NID(pSigner, NID_id_smime_aa_contentHint, -1);
    if (nIndex < 0 || CMS_signed_get_attr_by_NID(pSigner, NID_id_smime_aa_contentHint, nIndex) >= 0)
        return false;
    X509_ATTRIBUTE* pAttribute = CMS_signed_get_attr(pSigner, nIndex);
    if (pAttribute == nullptr || X509_ATTRIBUTE_count(pAttribute) != 1)
        return false;
    const ASN1_TYPE* pValue = X509_ATTRIBUTE_get0_type(pAttribute, 0);
    if (pValue == nullptr || pValue->type != V_ASN1_SEQUENCE || pValue->value.sequence == nullptr)
        return false;
    const unsigned char* p = pValue->value.sequence->data;
    const long nLength = pValue->value.sequence->length;
    std::unique_ptr<STACK_OF(ASN1_TYPE), CHintsFree> hints(d2i_ASN1_SEQUENCE_ANY(nullptr, &p, nLength));
    if (!hints || p != pValue->value.sequence->data + nLength || sk_ASN1_TYPE_num(hints.get()) != 2)
        return false;
    const ASN1_TYPE* pText = sk_ASN1_TYPE_value(hints.get(), 0);
    const ASN1_TYPE* pType = sk_ASN1_TYPE_value(hints.get(), 1);
    if (pText->type != V_ASN1_UTF8STRING || pType->type != V_ASN1_OBJECT)
        return false;
    const ASN1_STRING* pString = pText->value.utf8string;
    description.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(pString)),
                       static_cast<std::size_t>(ASN1_STRING_length(pString)));
    return description.find('\0') == std::string::npos;
}

// The signed place read as a LOCATION and a file name, the way the record is.
bool IsSamePlace(const std::string& signedPlace, const std::string& strPlace)
{
    const std::string text = ReplaceAll(signedPlace, "\\", "/");
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string place = GetCodeFilePlaceText(text.substr(0, slash), text.substr(slash + 1));
    return !place.empty() && place == strPlace;
}

// The signed description read as the record is: its place, then, after a line
// break, its date. A signature names one version: the record's date, or none
// for a record without a valid date.
bool IsSameVersion(const std::string& description, const std::string& strPlace, const CDateTime& lastUpdate)
{
    const std::size_t nBreak = description.find('\n');
    if (!IsSamePlace(description.substr(0, nBreak), strPlace))
        return false;
    if (nBreak == std::string::npos)
        return !lastUpdate.IsValid();
    const std::string dateText = description.substr(nBreak + 1);
    if (dateText.find('\n') != std::string::npos)
        return false;
    const CDateTime signedDate = ParseNumericDateTime(dateText);
    return signedDate.IsValid() && lastUpdate.IsValid() && signedDate == lastUpdate;
}

} // namespace

bool VerifyCodeSignature(const fs::path& publisherPem, int nDataFd, const fs::path& signature,
                         const std::string& strPlace, const CDateTime& lastUpdate)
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

        // Every signer is the publisher itself or issued by it directly, a code
        // signer, and signed for this place and this version.
        STACK_OF(CMS_SignerInfo)* pInfos = CMS_get0_SignerInfos(cms.get());
        const int nSigners = pInfos != nullptr ? sk_CMS_SignerInfo_num(pInfos) : 0;
        if (nSigners <= 0)
            break;
        bValid = true;
        for (int i = 0; i < nSigners && bValid; ++i) {
            CMS_SignerInfo* pInfo = sk_CMS_SignerInfo_value(pInfos, i);
            X509* pSigner = nullptr;
            CMS_SignerInfo_get0_algs(pInfo, nullptr, &pSigner, nullptr, nullptr);
            std::string description;
            bValid = pSigner != nullptr && GetSignedDescription(pInfo, description) &&
                     IsSameVersion(description, strPlace, lastUpdate);
            if (!bValid)
                break;
            const bool bPublisher = X509_cmp(pSigner, publisher.get()) == 0;
            const bool bIssued = X509_check_issued(publisher.get(), pSigner) == X509_V_OK &&
                                 X509_verify(pSigner, X509_get0_pubkey(publisher.get())) == 1;
            bValid = (bPublisher || bIssued) && IsWithinValidity(pSigner) && IsCodeSigner(pSigner);
        }
    } while (false);
    ERR_clear_error();
    return bValid;
}
