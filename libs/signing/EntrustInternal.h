#pragma once
// Pieces the toolkit's files share: DER headers, content types, the ini file.

#include <cstddef>
#include <cstdint>
#include <string>

// Content types of a CMS ContentInfo.
enum : int {
    kCtNone = 0,
    kCtData,
    kCtSigned,
    kCtEnveloped,
    kCtSignedEnveloped,
    kCtDigested,
    kCtEncrypted,
    kCtAuthenticated,
    kCtAuthEnveloped,
};

// The content type named by the OID's contents octets; kCtNone for others.
int EntContentType(const unsigned char* oid, std::size_t size);

// A value of the toolkit's ini section; "" when missing.
std::string EntIniValue(const std::string& iniFile, const char* key);

// One header of a BER/DER item.
struct CDerItem {
    unsigned char tag = 0;
    std::uint64_t length = 0;  // of the contents; 0 when indefinite
    bool indefinite = false;
    bool minimal = true;       // the length in its shortest form, as DER wants
    std::size_t headerLength = 0;
    std::size_t offset = 0;    // of the header in the reader's buffer
};

// Reads headers one after another from a buffer; never reads past its end.
class CDerReader {
public:
    CDerReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    // The header at the current place; the place moves to its contents.
    bool ReadHeader(CDerItem& item, bool allowIndefinite);
    // Passes over `count` bytes of contents; false when they are not there.
    bool Skip(std::uint64_t count)
    {
        if (count > m_size - m_pos)
            return false;
        m_pos += static_cast<std::size_t>(count);
        return true;
    }
    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_size - m_pos; }
    const unsigned char* Here() const { return m_data + m_pos; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The DER header of an item with this tag and contents length.
std::string DerHeader(unsigned char tag, std::uint64_t length);
