#pragma once
// The SHA-256 of a file's bytes, as the verified code files record it.

#include <string>

// The SHA-256 (lower-case hex) of the open file's bytes from its start; "" when
// it cannot be read.
std::string GetFileDigest(int nFd);
