#pragma once
// The signature a downloaded program, library or script must carry before it
// is placed into the installation: a detached CMS signature (DER or PEM) over
// the file's bytes, taken as binary, whose every signer is the publisher's
// certificate or one the publisher issued, each within its validity now and
// made for code signing (the extended key usage), and whose every signer binds
// it to the file's place: a signed content hint (id-aa-contentHint) whose
// description is the place, LOCATION and file name (GetCodeFilePlaceText). The
// same bytes under another name or in another folder do not verify.

#include <filesystem>
#include <string>

// The signature's file is not read beyond this size.
inline constexpr long long CODE_SIGNATURE_MAX_BYTES = 1024 * 1024;

// True when the signature verifies over the bytes of the open file (read from
// its start) against the publisher certificate (a PEM file) for the place
// (GetCodeFilePlaceText of the record being placed).
bool VerifyCodeSignature(const std::filesystem::path& publisherPem, int nDataFd,
                         const std::filesystem::path& signature, const std::string& strPlace);
