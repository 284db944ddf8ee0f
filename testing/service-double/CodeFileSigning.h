#pragma once
// How the service signs the code files it distributes: a detached CMS
// signature (DER, content taken as binary, SHA-256) by a code-signing
// certificate, whose signed attributes carry a content hint (id-aa-contentHint)
// naming the file's place and version: its LOCATION with "\" written as "/",
// then "/" and its FILE_NAME, then, when the record has a date, a line break and
// its last_update as the code-file list writes it ("%d/%m/%Y %H:%M:%S"). No
// place holds a line break. The client accepts the signature only for that
// place and a record of that date.

#include <string>

// The content hint's description for a code file's record; lastUpdate empty
// for a record without a date.
std::string CodeFilePlaceHint(const std::string& strLocation, const std::string& strFileName,
                              const std::string& lastUpdate);

// Signs the content with the key and certificate of the PEM text for the
// place and date; "" when the PEM cannot be read or the signature not made.
std::string SignCodeFile(const std::string& keyAndCertificatePem, const std::string& content,
                         const std::string& strLocation, const std::string& strFileName,
                         const std::string& lastUpdate);
