#pragma once
// The Kpz split set: segments "<zip>.NNN" whose 100-byte blocks each carry a
// 4-byte CRC, and the text header "<zip>.kpz" that names them.

#include <cstdint>
#include <string>

inline constexpr const char* kKpzHeaderExtension = ".kpz";
constexpr int kKpzBlockData = 100;
constexpr int kKpzBlockSize = kKpzBlockData + 4;

// The header text of a split set, lines ended by CR LF.
std::string ComposeKpzHeader(const std::string& sourceName, std::int64_t zipBytes, int splitSizeKb,
                             const std::string& zipName, int segmentCount);

// The name of segment `number` of the zip `zipName`: "<zip>.001" ...
std::string KpzSegmentName(const std::string& zipName, int number);
