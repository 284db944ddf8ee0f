#pragma once
// How the service signs the code files it distributes: a detached CMS
// signature (DER, content taken as binary, SHA-256) by a code-signing
// certificate, whose signed attributes carry a content hint (id-aa-contentHint)
// naming the file's place: its LOCATION with "\" written as "/", then "/" and
// its FILE_NAME. The client accepts the signature only for that place.

#include <string>

// The content hint's description for a code file's record.
std::string CodeFilePlaceHint(const std::string& strLocation, const std::string& strFileName);

// Signs the content with the key and certificate of the PEM text for the
// place; "" when the PEM cannot be read or the signature not made.
std::string SignCodeFile(const std::string& keyAndCertificatePem, const std::string& content,
                         const std::string& strLocation, const std::string& strFileName);
