#pragma once
// The deflate level of every zip the suite writes: zip(1)'s own default. Level 9
// (libzip's default) takes well over half as long again for a gain of a few
// per cent.

#include <cstdint>

inline constexpr std::uint32_t kZipDeflateLevel = 6;
