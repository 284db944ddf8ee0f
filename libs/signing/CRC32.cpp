/*
 * Computes a CRC-32 register through zlib and hands it out both as an integer and as four bytes.
 * Each CreateCRCValue call starts afresh, so results do not carry over between calls.
 */
#include "CRC32.h"

#include <zlib.h>

CRC32::CRC32() : m_crcRegister(0xFFFFFFFFu)
{
    buildCRCTable();
}

CRC32& CRC32::operator=(const CRC32& other)
{
    for (int i = 0; i < 256; ++i)
        m_crcTable[i] = other.m_crcTable[i];
    m_crcRegister = other.m_crcRegister;
    return *this;
}

void CRC32::buildCRCTable()
{
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int entry = i;
        // One step per bit, low bit first: entry 1 ends as 0x77073096.
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 1u) != 0 ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
        m_crcTable[i] = entry;
    }
}

int CRC32::CreateCRCValue(unsigned char* data, int start, int length, unsigned char* out)
{
    // zlib's crc32 is the table walk above with the final inversion, only much
    // faster; inverting its result gives the register.
    unsigned long crc = crc32(0L, Z_NULL, 0);
    // A length of zero or less leaves crc at 0: the register becomes 0xFFFFFFFF and the result -1.
    if (length > 0)
        crc = crc32(crc, data + start, static_cast<uInt>(length));
    // For the text "123456789" zlib gives 0xCBF43926, so the register is 0x340BC6D9 and `out` gets
    // D9 C6 0B 34.
    m_crcRegister = ~static_cast<unsigned int>(crc);
    out[0] = static_cast<unsigned char>(m_crcRegister & 0xFF);
    out[1] = static_cast<unsigned char>((m_crcRegister >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>((m_crcRegister >> 16) & 0xFF);
    out[3] = static_cast<unsigned char>((m_crcRegister >> 24) & 0xFF);
    return static_cast<int>(m_crcRegister);
}
