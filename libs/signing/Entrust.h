#pragma once
// Whether a file is one of the certificate toolkit's signed archives (".ent").

// Non-zero for a signed archive.
int IsEntrustFile(const char* path);
