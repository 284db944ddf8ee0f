#pragma once
// The signature a downloaded program, library or script must carry before it
// is placed into the installation: a detached CMS signature (DER or PEM) over
// the file's bytes, taken as binary, whose every signer is the publisher's
// certificate or one the publisher issued, each within its validity now and
// made for code signing (the extended key usage), and whose every signer binds
// it to the file's place and version: a signed content hint (id-aa-contentHint)
// whose description is the place, LOCATION and file name (GetCodeFilePlaceText),
// followed, for a record with a date, by a line break and that date (read as
// the record's last_update is). The same bytes under another name, in another
// folder or for a record of another date do not verify, so the signed bytes of
// an older version cannot pass for a newer one.

#include "DateTime.h"

#include <filesystem>
#include <string>

// The signature's file is not read beyond this size.
inline constexpr long long CODE_SIGNATURE_MAX_BYTES = 1024 * 1024;

// True when the signature verifies over the bytes of the open file (read from
// its start) against the publisher certificate (a PEM file) for the place
// (GetCodeFilePlaceText of the record being placed) and the record's date (a
// date that is not valid: the signature must name none).
bool VerifyCodeSignature(const std::filesystem::path& publisherPem, int nDataFd,
                         const std::filesystem::path& signature, const std::string& strPlace,
                         const CDateTime& lastUpdate);
