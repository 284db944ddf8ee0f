#pragma once
// The block CRC of the Kpz split set: CRC-32 with the reflected polynomial
// 0xEDB88320, register preset to 0xFFFFFFFF, no final inversion. The stored
// value is the register, least significant byte first.

#include "ZefExport.h"

class ZEF_API CRC32 {
public:
    CRC32();
    CRC32(const CRC32& other) = default;
    CRC32& operator=(const CRC32& other);

    // Runs `length` bytes from data + start through a fresh register, writes the
    // register's 4 bytes (least significant first) to `out` and returns it.
    int CreateCRCValue(unsigned char* data, int start, int length, unsigned char* out);

private:
    void buildCRCTable();

    unsigned int m_crcTable[256];
    unsigned int m_crcRegister;
};
