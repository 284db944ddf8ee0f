#pragma once
// A view of a byte buffer handed to the library's users. The class never
// allocates or frees the buffer: whoever fills the fields owns it.

#include "ZefExport.h"

class ZEF_API BinData {
public:
    BinData();

    // Forgets the buffer (does not free it).
    void ClrBufferPtr();
    unsigned int GetLength() const;
    unsigned int GetAllocatedLength() const;
    // Not bounded: the index is the caller's responsibility.
    unsigned char operator[](unsigned int index) const;
    operator unsigned char*() const;
    operator short*() const;
    operator unsigned short*() const;
    operator int*() const;
    operator unsigned int*() const;
    int IsEmpty();

    unsigned char* m_pData;
    unsigned int m_nAllocatedLength;
    unsigned int m_nLength;
};
