// The toolkit's signed archives: writing (zip, CMS SignedData, DER with the
// content attached) and reading (every signature and the signer's chain to the
// trust anchors, the content written out).
//
// A large content is never held in memory: the signature is made over the zip
// as a detached one and the content is then placed into the DER between the
// headers, whose lengths are known beforehand; reading does the reverse. An
// archive in another BER form is read whole.

#include "Entrust.h"

#include "EntrustInternal.h"
#include "FileUtils.h"
#include "WriteAll.h"

#include <openssl/asn1.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Process-wide; while it is empty, SigningClock uses the system time.
std::function<std::time_t()> g_signingClock;

// The largest header before the content, and the largest part after it
// (certificates and signer infos), that the streaming reader takes.
constexpr std::size_t kHeadLimit = 64 * 1024;
constexpr std::uint64_t kTailLimit = 16 * 1024 * 1024;
// The size of CopyRange's buffer, which bounds the memory a copy takes whatever the content's
// size.
constexpr std::size_t kCopyChunk = 1024 * 1024;

struct CmsDeleter {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct BioDeleter {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct StoreDeleter {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Owns one descriptor and closes it at the end of the scope; a negative value means there is none.
// Copying is ruled out because two owners would close the same number twice.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over to the caller, who must close it; the destructor then does
    // nothing.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Loops because pread may return fewer bytes than asked for. An interrupted call is repeated,
// while an end of file before `size` bytes fails just like a read error. The descriptor's own
// position is neither used nor moved.
bool PreadFull(int fd, void* data, std::size_t size, std::uint64_t offset)
{
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Copies `size` bytes of `in` from `offset` to `out`; false unless all of them
// were there and written.
bool CopyRange(int in, std::uint64_t offset, std::uint64_t size, int out)
{
    std::vector<unsigned char> buffer(kCopyChunk);
    while (size > 0) {
        // The last piece may be short: 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB. A size of 0
        // copies nothing and succeeds.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
        if (!PreadFull(in, buffer.data(), n, offset) || !WriteAll(out, buffer.data(), n))
            return false;
        offset += n;
        size -= n;
    }
    return true;
}

// Copies a whole element, header and value, without a bounds check. The item's offset must count
// from `data`, and its value must lie inside the buffer; the callers use it only after the
// reader's Skip has accepted the value's length.
std::string Tlv(const unsigned char* data, const CDerItem& item)
{
    return std::string(reinterpret_cast<const char*>(data + item.offset),
                       item.headerLength + static_cast<std::size_t>(item.length));
}

// ---- writing ------------------------------------------------------------------------

int ZipContent(const std::vector<std::string>& files, const std::string& contentZip)
{
    int error = 0;
    // ZIP_EXCL makes an existing file an error, so entries are never added to an older zip.
    zip_t* za = zip_open(contentZip.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (za == nullptr)
        return ENT_ARCHIVE_WRITE;
    for (const std::string& file : files) {
        zip_error_t zerr;
        zip_error_init(&zerr);
        // Start 0 and length 0 mean the whole file. libzip reads it only in zip_close, so the
        // input files must stay in place until then.
        zip_source_t* source = zip_source_file_create(file.c_str(), 0, 0, &zerr);
        zip_error_fini(&zerr);
        if (source == nullptr) {
            zip_discard(za);
            return ENT_ARCHIVE_WRITE;
        }
        // Without ZIP_FL_OVERWRITE, a second file with an entry name already taken makes the whole
        // call fail. The archive owns the source once it is added; after a failed add it still has
        // to be freed here.
        if (zip_file_add(za, zef::FileNamePart(file).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(za);
            return ENT_ARCHIVE_WRITE;
        }
    }
    // The zip is written here. A failed zip_close leaves the handle open, so it must be discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return ENT_ARCHIVE_WRITE;
    }
    return ENT_OK;
}

// The parts of a DER SignedData around its encapsulated content, read from the
// detached form that OpenSSL writes.
struct CSignedParts {
    std::string contentTypeTlv;  // the ContentInfo's OID
    std::string versionTlv;
    std::string digestAlgorithmsTlv;
    std::string eContentTypeTlv;
    std::string tail;            // certificates, CRLs, signer infos
};

bool SplitDetached(const unsigned char* der, std::size_t size, CSignedParts& parts)
{
    // Walks the elements in the fixed order of a SignedData. ReadHeader alone steps into an
    // element, ReadHeader with Skip steps over it. A missing element or another tag ends the walk
    // with false.
    CDerReader r(der, size);
    CDerItem ci, oid, wrap, sd, version, digests, encap, ctype;
    if (!r.ReadHeader(ci, false) || ci.tag != 0x30 || !r.ReadHeader(oid, false) || oid.tag != 0x06 ||
        !r.Skip(oid.length) || !r.ReadHeader(wrap, false) || wrap.tag != 0xA0 || !r.ReadHeader(sd, false) ||
        sd.tag != 0x30 || !r.ReadHeader(version, false) || version.tag != 0x02 || !r.Skip(version.length) ||
        !r.ReadHeader(digests, false) || digests.tag != 0x31 || !r.Skip(digests.length) ||
        !r.ReadHeader(encap, false) || encap.tag != 0x30 || !r.ReadHeader(ctype, false) || ctype.tag != 0x06 ||
        !r.Skip(ctype.length))
        return false;
    // Detached: the encapsulated content is its type alone.
    if (ctype.headerLength + ctype.length != encap.length)
        return false;
    // The SignedData must end exactly with the buffer. All that lies between the content type and
    // that end becomes the tail, kept byte for byte so that the signer infos are not encoded anew.
    const std::size_t sdEnd = sd.offset + sd.headerLength + static_cast<std::size_t>(sd.length);
    if (sdEnd != size || r.Position() > sdEnd)
        return false;
    parts.contentTypeTlv = Tlv(der, oid);
    parts.versionTlv = Tlv(der, version);
    parts.digestAlgorithmsTlv = Tlv(der, digests);
    parts.eContentTypeTlv = Tlv(der, ctype);
    parts.tail.assign(reinterpret_cast<const char*>(der + r.Position()), sdEnd - r.Position());
    return true;
}

// The DER before the content of `contentSize` bytes; the tail follows it.
std::string AttachedHead(const CSignedParts& p, std::uint64_t contentSize)
{
    // Works from the inside out, since each header states the length of what it encloses. A
    // content of 1000 bytes gets the header 04 82 03 E8, so l4 is 1004; the next header also takes
    // 4 bytes, and with an 11-byte content type l3 is 11 + 4 + 1004 = 1019.
    const std::string octetHeader = DerHeader(0x04, contentSize);
    const std::uint64_t l4 = octetHeader.size() + contentSize;
    const std::string explicitHeader = DerHeader(0xA0, l4);
    const std::uint64_t l3 = p.eContentTypeTlv.size() + explicitHeader.size() + l4;
    const std::string encapHeader = DerHeader(0x30, l3);
    // The tail counts towards this length although it is not in the returned string: the caller
    // writes it after the content.
    const std::uint64_t l2 = p.versionTlv.size() + p.digestAlgorithmsTlv.size() + encapHeader.size() + l3 + p.tail.size();
    const std::string sdHeader = DerHeader(0x30, l2);
    const std::uint64_t l1 = sdHeader.size() + l2;
    const std::string wrapHeader = DerHeader(0xA0, l1);
    const std::uint64_t l0 = p.contentTypeTlv.size() + wrapHeader.size() + l1;
    return DerHeader(0x30, l0) + p.contentTypeTlv + wrapHeader + sdHeader + p.versionTlv + p.digestAlgorithmsTlv +
           encapHeader + p.eContentTypeTlv + explicitHeader + octetHeader;
}

// The detached DER of a SignedData, the content left out.
std::string DetachedDer(const CSignedParts& p)
{
    // The enclosing lengths are computed again because the content and its two headers are gone.
    // An 11-byte content type gives 30 0B and those 11 bytes, 13 in all. The other parts go in
    // unchanged, so the signatures still fit them.
    const std::string encap = DerHeader(0x30, p.eContentTypeTlv.size()) + p.eContentTypeTlv;
    const std::uint64_t l2 = p.versionTlv.size() + p.digestAlgorithmsTlv.size() + encap.size() + p.tail.size();
    const std::string sdHeader = DerHeader(0x30, l2);
    const std::string wrapHeader = DerHeader(0xA0, sdHeader.size() + l2);
    const std::uint64_t l0 = p.contentTypeTlv.size() + wrapHeader.size() + sdHeader.size() + l2;
    return DerHeader(0x30, l0) + p.contentTypeTlv + wrapHeader + sdHeader + p.versionTlv + p.digestAlgorithmsTlv +
           encap + p.tail;
}

std::time_t SigningClock()
{
    return g_signingClock ? g_signingClock() : std::time(nullptr);
}

// ---- reading ----------------------------------------------------------------------

int HeaderTypeOf(int contentType)
{
    // A type outside these cases is not an error: EntReadArchive reports ENT_HT_UNKNOWN together
    // with ENT_OK.
    switch (contentType) {
    case kCtSigned:
        return ENT_HT_SIGN_ONLY;
    case kCtEnveloped:
    case kCtAuthEnveloped:
        return ENT_HT_ENCRYPT;
    case kCtSignedEnveloped:
        return ENT_HT_SIGN_ENCRYPT;
    default:
        return ENT_HT_UNKNOWN;
    }
}

// Loads the trust anchors named in the ini file. Null stands for a missing entry, a file that does
// not load and a file without any object; EntReadArchive turns each of them into
// ENT_NO_TRUST_ANCHORS.
std::unique_ptr<X509_STORE, StoreDeleter> TrustStore(const std::string& iniFile)
{
    std::string anchors = EntIniValue(iniFile, kEntIniTrustAnchors);
    if (anchors.empty())
        return nullptr;
    // A relative name counts from the ini file's folder, not from the working directory:
    // "anchors.pem" in /etc/app/login.ini means /etc/app/anchors.pem.
    if (anchors.front() != '/')
        anchors = (fs::path(iniFile).parent_path() / anchors).string();
    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), anchors.c_str()) != 1)
        return nullptr;
    // The list still belongs to the store, so it is not freed here.
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store.get());
    if (objects == nullptr || sk_X509_OBJECT_num(objects) == 0)
        return nullptr;
    return store;
}

std::string NameText(const X509_NAME* name)
{
    std::string text;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || name == nullptr)
        return text;
    // ", " between the parts of a name, " + " inside one; UTF-8 kept as it is.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_SEP_CPLUS_SPC | (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB));
    char* data = nullptr;
    // The bytes belong to the BIO, so they are copied before it is freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    if (n > 0)
        text.assign(data, static_cast<std::size_t>(n));
    return text;
}

// Takes the first common name entry. A name without one gives the text of the whole name, and an
// entry that cannot be converted to UTF-8 gives an empty string.
std::string CommonName(const X509_NAME* name)
{
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return NameText(name);
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    std::string text;
    if (n > 0)
        text.assign(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return text;
}

// Leaves `out` as it was on failure, so a caller's initial value stays.
bool TimeOf(const ASN1_TIME* t, std::time_t& out)
{
    std::tm tm {};
    // The null check is needed because ASN1_TIME_to_tm takes null to mean the current time.
    if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1)
        return false;
    // The fields are in UTC; mktime would shift them by the local time zone.
    out = timegm(&tm);
    return true;
}

// Describes the first signer only, even when the archive has several. It must run after
// CMS_verify, which ties the certificate to the signer info; before that `cert` would be null and
// the name fields would stay empty.
void ReadSigner(CMS_ContentInfo* cms, EntArchiveSigner& signer)
{
    signer = EntArchiveSigner();
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) == 0)
        return;
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);
    X509* cert = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, &cert, nullptr, nullptr);
    if (cert != nullptr) {
        signer.name = CommonName(X509_get_subject_name(cert));
        signer.subject = NameText(X509_get_subject_name(cert));
        signer.issuer = NameText(X509_get_issuer_name(cert));
        TimeOf(X509_get0_notBefore(cert), signer.notBefore);
        TimeOf(X509_get0_notAfter(cert), signer.notAfter);
    }
    const int at = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
    if (at >= 0) {
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(si, at), 0);
        // OpenSSL keeps both time types in the same string structure, so utctime can be read for
        // either. With a value of another type the signing time counts as absent.
        if (value != nullptr && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME))
            signer.bHasSigningTime = TimeOf(value->value.utctime, signer.signingTime);
    }
}

// Why CMS_verify refused: the chain, or a signature.
int VerifyFailure()
{
    // Empties the thread's OpenSSL error queue while searching it. The queue must be cleared
    // before the archive is parsed, as EntReadArchive does, or an old certificate error could
    // decide the code. Any failure that is not a certificate error counts as a bad signature.
    int code = ENT_SIGNATURE_BAD;
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
        if (ERR_GET_LIB(e) == ERR_LIB_CMS && ERR_GET_REASON(e) == CMS_R_CERTIFICATE_VERIFY_ERROR)
            code = ENT_SIGNER_UNTRUSTED;
    return code;
}

// The content file, made new for its user only.
int CreateContentFile(const std::string& path)
{
    // O_EXCL fails on any existing path, a symbolic link included, so no older file is
    // overwritten.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// What StreamLayout finds: the SignedData without its content, ready for the parser, and the place
// of the content in the archive file.
struct CStreamLayout {
    std::string detached;
    std::uint64_t contentOffset = 0;
    std::uint64_t contentSize = 0;
};

// Finds the content of a DER archive and the rest of it around the content.
// False when the archive is in another form (the whole-file reader takes it).
bool StreamLayout(int fd, std::uint64_t fileSize, CStreamLayout& layout)
{
    // All headers before the content must lie in this first block; a smaller file is read
    // completely.
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeadLimit)));
    if (!PreadFull(fd, head.data(), head.size(), 0))
        return false;
    CDerReader r(head.data(), head.size());
    CDerItem ci, oid, wrap, sd, version, digests, encap, ctype, explicitContent, octets;
    // Each enclosing element must end exactly where the file ends. In a file of 5000 bytes the
    // outer header takes 4 bytes and must state 4996.
    if (!r.ReadHeader(ci, false) || ci.tag != 0x30 || !ci.minimal || ci.headerLength + ci.length != fileSize)
        return false;
    if (!r.ReadHeader(oid, false) || oid.tag != 0x06 || !r.Skip(oid.length))
        return false;
    if (!r.ReadHeader(wrap, false) || wrap.tag != 0xA0 || !wrap.minimal ||
        r.Position() + wrap.length != fileSize)
        return false;
    if (!r.ReadHeader(sd, false) || sd.tag != 0x30 || !sd.minimal || r.Position() + sd.length != fileSize)
        return false;
    if (!r.ReadHeader(version, false) || version.tag != 0x02 || !r.Skip(version.length) ||
        !r.ReadHeader(digests, false) || digests.tag != 0x31 || !r.Skip(digests.length))
        return false;
    if (!r.ReadHeader(encap, false) || encap.tag != 0x30 || !encap.minimal)
        return false;
    // The block starts at file offset 0, so this reader position is also a file offset. It marks
    // the end of the content and the start of the tail.
    const std::uint64_t encapEnd = r.Position() + encap.length;
    if (!r.ReadHeader(ctype, false) || ctype.tag != 0x06 || !r.Skip(ctype.length))
        return false;
    if (!r.ReadHeader(explicitContent, false) || explicitContent.tag != 0xA0 || !explicitContent.minimal ||
        r.Position() + explicitContent.length != encapEnd)
        return false;
    // The octet string must fill its wrapper completely. A content in pieces has the tag 0x24,
    // fails here and goes to the whole-file reader.
    if (!r.ReadHeader(octets, false) || octets.tag != 0x04 || !octets.minimal ||
        r.Position() + octets.length != encapEnd)
        return false;
    // The first test must come first: with an end beyond the file the unsigned subtraction would
    // wrap round. The tail is held in memory, hence its limit.
    if (encapEnd > fileSize || fileSize - encapEnd > kTailLimit)
        return false;

    CSignedParts parts;
    parts.contentTypeTlv = Tlv(head.data(), oid);
    parts.versionTlv = Tlv(head.data(), version);
    parts.digestAlgorithmsTlv = Tlv(head.data(), digests);
    parts.eContentTypeTlv = Tlv(head.data(), ctype);
    parts.tail.resize(static_cast<std::size_t>(fileSize - encapEnd));
    if (!parts.tail.empty() && !PreadFull(fd, parts.tail.data(), parts.tail.size(), encapEnd))
        return false;
    layout.detached = DetachedDer(parts);
    // The reader now stands right behind the octet string's header, on the first content byte.
    layout.contentOffset = r.Position();
    layout.contentSize = octets.length;
    return true;
}

} // namespace

// Applies to every later EntWriteArchive in the process; an empty function brings the system time
// back.
void SetEntSigningClock(std::function<std::time_t()> clock)
{
    g_signingClock = std::move(clock);
}

// Zips the files to contentZip, signs that zip and writes headers, zip and tail to `out`. The
// caller keeps `out` open and owns it, and may find part of an archive in it after
// ENT_ARCHIVE_WRITE. contentZip is not removed here, whether the call succeeds or fails.
int EntWriteArchive(const EntFile& login, const std::vector<std::string>& files, const std::string& contentZip, int out)
{
    if (login.Key() == nullptr || login.Certificate() == nullptr)
        return ENT_LOGIN_UNUSABLE;
    int rc = ZipContent(files, contentZip);
    if (rc != ENT_OK)
        return rc;

    // CMS_PARTIAL leaves the structure open so that the signing time can still be added before
    // CMS_final signs. CMS_BINARY keeps the zip's bytes from being changed by line-end conversion,
    // and CMS_DETACHED leaves the content out of the result.
    const unsigned flags = CMS_BINARY | CMS_DETACHED | CMS_PARTIAL | CMS_NOSMIMECAP;
    CmsPtr cms(CMS_sign(login.Certificate(), login.Key(), login.Chain(), nullptr, flags));
    if (!cms)
        return ENT_SIGN_FAILED;
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) != 1)
        return ENT_SIGN_FAILED;
    // OpenSSL adds the system time by itself only when this attribute is absent, so setting it
    // first lets SigningClock decide. The attribute's type comes from `when`, since ASN1_TIME_set
    // chooses UTCTime or GeneralizedTime by the year. The attribute takes a copy, so `when` is
    // freed on both paths.
    ASN1_TIME* when = ASN1_TIME_set(nullptr, SigningClock());
    const bool timed = when != nullptr &&
                       CMS_signed_add1_attr_by_NID(sk_CMS_SignerInfo_value(infos, 0), NID_pkcs9_signingTime,
                                                   when->type, when, -1) == 1;
    ASN1_TIME_free(when);
    if (!timed)
        return ENT_SIGN_FAILED;
    {
        BioPtr data(BIO_new_file(contentZip.c_str(), "rb"));
        // Reads the zip through the BIO to digest it, then signs the attributes, the signing time
        // among them. Attributes added after this call would not be covered by the signature.
        if (!data || CMS_final(cms.get(), data.get(), nullptr, flags) != 1) {
            ERR_clear_error();
            return ENT_SIGN_FAILED;
        }
    }
    unsigned char* der = nullptr;
    const int derSize = i2d_CMS_ContentInfo(cms.get(), &der);
    if (derSize <= 0)
        return ENT_SIGN_FAILED;
    CSignedParts parts;
    const bool split = SplitDetached(der, static_cast<std::size_t>(derSize), parts);
    OPENSSL_free(der);
    if (!split)
        return ENT_SIGN_FAILED;

    CFd in(::open(contentZip.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0)
        return ENT_ARCHIVE_WRITE;
    // This size fixes every length in the head, so the zip must not change after signing.
    // CopyRange fails if the file has become shorter.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::string head = AttachedHead(parts, size);
    if (!WriteAll(out, head.data(), head.size()) || ZefFault("archive-write") || !CopyRange(in.Get(), 0, size, out) ||
        !WriteAll(out, parts.tail.data(), parts.tail.size()))
        return ENT_ARCHIVE_WRITE;
    return ENT_OK;
}

// Returns ENT_OK for a signed archive only after verification, with the content in contentZip and
// the signer filled in. Other known content types also give ENT_OK, but only headerType is set and
// no file is made, so callers must look at headerType before they open contentZip.
int EntReadArchive(const std::string& iniFile, const std::string& archive, const std::string& contentZip,
                   int& headerType, EntArchiveSigner& signer)
{
    headerType = ENT_HT_UNKNOWN;
    signer = EntArchiveSigner();
    // O_NONBLOCK keeps the open from waiting on a named pipe, which the regular-file test then
    // refuses.
    CFd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ENT_ARCHIVE_FORMAT;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);

    // The content type decides the header type before anything is verified.
    unsigned char first[32];
    // The start is enough for the outer header and the type: a 6-byte header and the 11-byte
    // signed-data identifier take 17 of the 32 bytes.
    const std::size_t firstSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, sizeof first));
    if (firstSize < 4 || !PreadFull(fd.Get(), first, firstSize, 0))
        return ENT_ARCHIVE_FORMAT;
    {
        CDerReader r(first, firstSize);
        CDerItem ci, oid;
        if (!r.ReadHeader(ci, true) || ci.tag != 0x30 || !r.ReadHeader(oid, false) || oid.tag != 0x06 ||
            oid.length > r.Remaining())
            return ENT_ARCHIVE_FORMAT;
        const int type = EntContentType(r.Here(), static_cast<std::size_t>(oid.length));
        if (type == kCtNone)
            return ENT_ARCHIVE_FORMAT;
        headerType = HeaderTypeOf(type);
        if (headerType != ENT_HT_SIGN_ONLY)
            return ENT_OK;
    }

    // Loaded before the content file is made, so missing anchors leave nothing behind.
    const auto store = TrustStore(iniFile);
    if (!store)
        return ENT_NO_TRUST_ANCHORS;

    CStreamLayout layout;
    CmsPtr cms;
    int rc = ENT_OK;
    // A failure here returns without the unlink below, so a file that already stood at this path
    // is kept.
    CFd content(CreateContentFile(contentZip));
    if (content.Get() < 0)
        return ENT_ARCHIVE_WRITE;
    ERR_clear_error();
    if (StreamLayout(fd.Get(), fileSize, layout)) {
        const auto* p = reinterpret_cast<const unsigned char*>(layout.detached.data());
        const unsigned char* const end = p + layout.detached.size();
        // The parser moves `p` past what it has read; any bytes left before `end` make the archive
        // malformed.
        cms.reset(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(layout.detached.size())));
        if (!cms || p != end || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
            OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data) {
            rc = ENT_ARCHIVE_FORMAT;
        } else if (!CopyRange(fd.Get(), layout.contentOffset, layout.contentSize, content.Get())) {
            rc = ENT_ARCHIVE_WRITE;
        } else {
            ::close(content.Release());
            // The extracted copy is verified rather than the archive, so the signature is checked
            // over the bytes the caller will read. The content is therefore on disk before the
            // verdict, and nobody may use it until ENT_OK is returned.
            BioPtr data(BIO_new_file(contentZip.c_str(), "rb"));
            if (!data)
                rc = ENT_ARCHIVE_WRITE;
            else if (CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY) != 1)
                rc = VerifyFailure();
        }
    } else {
        // Another encoding (indefinite lengths, a content in pieces): read whole.
        BioPtr in(BIO_new_file(archive.c_str(), "rb"));
        // Here the whole archive, content included, is held in memory.
        if (in)
            cms.reset(d2i_CMS_bio(in.get(), nullptr));
        ASN1_OCTET_STRING** attached = cms ? CMS_get0_content(cms.get()) : nullptr;
        if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
            OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data || attached == nullptr ||
            *attached == nullptr) {
            rc = ENT_ARCHIVE_FORMAT;
        } else {
            // The BIO takes over the descriptor and closes it. CMS_verify writes the content
            // through it while digesting, so a bad archive can leave data in the file until the
            // unlink below.
            BioPtr out(BIO_new_fd(content.Release(), BIO_CLOSE));
            if (!out)
                rc = ENT_ARCHIVE_WRITE;
            else if (CMS_verify(cms.get(), nullptr, store.get(), nullptr, out.get(), CMS_BINARY) != 1)
                rc = VerifyFailure();
            else if (BIO_flush(out.get()) != 1)
                rc = ENT_ARCHIVE_WRITE;
        }
    }
    // Leaves no stale errors for later OpenSSL calls on this thread.
    ERR_clear_error();
    // This call made the file, so the removal cannot hit an older one.
    if (rc != ENT_OK) {
        ::unlink(contentZip.c_str());
        return rc;
    }
    ReadSigner(cms.get(), signer);
    return ENT_OK;
}
