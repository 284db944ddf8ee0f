/*
 * Exposes one raw pointer and two lengths that outside code sets through public fields. The
 * conversions reinterpret the same address without copying, so the element type and count are the
 * caller's to know.
 */
#include "BinData.h"

BinData::BinData() : m_pData(nullptr), m_nAllocatedLength(0), m_nLength(0) {}

void BinData::ClrBufferPtr()
{
    m_pData = nullptr;
    m_nAllocatedLength = 0;
    m_nLength = 0;
}

unsigned int BinData::GetLength() const { return m_nLength; }
unsigned int BinData::GetAllocatedLength() const { return m_nAllocatedLength; }
unsigned char BinData::operator[](unsigned int index) const { return m_pData[index]; }
BinData::operator unsigned char*() const { return m_pData; }
BinData::operator short*() const { return reinterpret_cast<short*>(m_pData); }
BinData::operator unsigned short*() const { return reinterpret_cast<unsigned short*>(m_pData); }
BinData::operator int*() const { return reinterpret_cast<int*>(m_pData); }
BinData::operator unsigned int*() const { return reinterpret_cast<unsigned int*>(m_pData); }
// Looks at the length alone, not at the pointer or the allocated length.
int BinData::IsEmpty() { return m_nLength == 0 ? 1 : 0; }
