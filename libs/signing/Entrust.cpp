/*
 * Recognises the toolkit's files by their first bytes and holds the DER, ini and test-hook
 * helpers. IsEntrustFile walks two headers with CDerReader and lets EntContentType match the
 * identifier behind them. The reader's position moves with each header, so they are read in the
 * order they stand. DerHeader works the other way and builds a header's bytes. The fault hook is
 * the only state kept between calls.
 */
#include "Entrust.h"

#include "EntrustInternal.h"
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

std::function<bool(std::string_view)> g_faultHook;

// DER of the content types this toolkit knows, after the tag and length of the
// OBJECT IDENTIFIER: PKCS #7 (1.2.840.113549.1.7.x) and S/MIME's authenticated
// types (1.2.840.113549.1.9.16.1.x).
constexpr unsigned char kPkcs7Arc[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07};
constexpr unsigned char kSmimeCtArc[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01};

} // namespace

int EntContentType(const unsigned char* oid, std::size_t size)
{
    // The size is compared first, so memcmp and the final octet stay inside the buffer. A PKCS #7
    // identifier has nine octets, and a last octet of 2 means signed data.
    if (size == sizeof kPkcs7Arc + 1 && std::memcmp(oid, kPkcs7Arc, sizeof kPkcs7Arc) == 0) {
        switch (oid[sizeof kPkcs7Arc]) {
        case 1: return kCtData;
        case 2: return kCtSigned;
        case 3: return kCtEnveloped;
        case 4: return kCtSignedEnveloped;
        case 5: return kCtDigested;
        case 6: return kCtEncrypted;
        default: return kCtNone;
        }
    }
    if (size == sizeof kSmimeCtArc + 1 && std::memcmp(oid, kSmimeCtArc, sizeof kSmimeCtArc) == 0) {
        switch (oid[sizeof kSmimeCtArc]) {
        case 2: return kCtAuthenticated;
        case 23: return kCtAuthEnveloped;
        default: return kCtNone;
        }
    }
    return kCtNone;
}

int IsEntrustFile(const char* path)
{
    if (path == nullptr || *path == '\0')
        return 0;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; fstat
    // then refuses anything but a regular file.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st {};
    // Enough for the longest usual start: an outer header of 10 bytes, 2 for the identifier's
    // header and 11 for the identifier make 23.
    unsigned char head[32];
    ssize_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n <= 0)
        return 0;
    // SEQUENCE (definite or indefinite length), then the content type's OID.
    CDerReader reader(head, static_cast<std::size_t>(n));
    CDerItem outer;
    if (!reader.ReadHeader(outer, true) || outer.tag != 0x30)
        return 0;
    CDerItem oid;
    // ReadHeader does not compare the length with the buffer, so this check must come before
    // EntContentType reads the octets.
    if (!reader.ReadHeader(oid, false) || oid.tag != 0x06 || oid.length > reader.Remaining())
        return 0;
    return EntContentType(reader.Here(), oid.length) != kCtNone ? 1 : 0;
}

std::string EntIniValue(const std::string& iniFile, const char* key)
{
    return CIniFile(iniFile).GetString(kEntIniSection, key);
}

void SetZefFaultHook(std::function<bool(std::string_view)> hook)
{
    g_faultHook = std::move(hook);
}

bool ZefFault(std::string_view place)
{
    // The first test matters: calling an empty std::function would throw.
    return g_faultHook && g_faultHook(place);
}

// ---- DER headers ------------------------------------------------------------------

bool CDerReader::ReadHeader(CDerItem& item, bool allowIndefinite)
{
    item = CDerItem();
    // After a false result the position may already have moved, so the reader should not be used
    // further.
    if (m_pos + 2 > m_size)
        return false;
    const std::size_t start = m_pos;
    item.tag = m_data[m_pos++];
    if ((item.tag & 0x1F) == 0x1F)
        return false; // tags of more than one byte never occur here
    const unsigned char first = m_data[m_pos++];
    if (first < 0x80) {
        item.length = first;
    } else if (first == 0x80) {
        // Only constructed items (bit 0x20) may have an indefinite length.
        if (!allowIndefinite || (item.tag & 0x20) == 0)
            return false;
        item.indefinite = true;
    } else {
        const unsigned count = first & 0x7F;
        // Eight length bytes fill the 64-bit value. 82 01 F4 gives 500, and with its tag a
        // headerLength of 4.
        if (count > 8 || m_pos + count > m_size)
            return false;
        std::uint64_t length = 0;
        for (unsigned i = 0; i < count; ++i)
            length = (length << 8) | m_data[m_pos++];
        // DER keeps lengths minimal; anything else is another encoding.
        if (length < 0x80 || (count > 1 && (length >> (8 * (count - 1))) == 0))
            item.minimal = false;
        item.length = length;
    }
    item.headerLength = m_pos - start;
    item.offset = start;
    return true;
}

std::string DerHeader(unsigned char tag, std::uint64_t length)
{
    std::string out(1, static_cast<char>(tag));
    if (length < 0x80) {
        out += static_cast<char>(length);
        return out;
    }
    unsigned char bytes[8];
    int count = 0;
    // Collects the bytes lowest first, and the loop below writes them in reverse: 500 is stored as
    // F4 01 and written as 82 01 F4.
    for (std::uint64_t v = length; v != 0; v >>= 8)
        bytes[count++] = static_cast<unsigned char>(v & 0xFF);
    out += static_cast<char>(0x80 | count);
    while (count > 0)
        out += static_cast<char>(bytes[--count]);
    return out;
}
