#pragma once
// Opening an export file for an import: the working folder emptied, the zip
// looked at and unpacked into it, its description loaded. Shared by the
// import of folders and submissions and the project import. Every step shows
// its own message when it fails.

#include "XmlDocument.h"

#include <string>

// The most entries an export file can need: one data file per node of two
// areas of 64,000 nodes each, and its description.
inline constexpr long long IMPORT_MAX_ENTRIES = 2LL * 64000 + 1;

// Deletes the folder with everything in it (E8601) and makes it again (E8600).
bool PrepareTransferFolder(const std::string& strFolder);

// Unpacks the zip into the folder through the signing library's unzip, whose
// checks refuse unsafe entries. Refused before anything is unpacked: more
// entries than IMPORT_MAX_ENTRIES, two entries whose names differ only in
// case (E8602 with the reason), and a description strXmlName declared larger
// than nMaxXmlBytes (E8051). Afterwards the entries the import reads by name
// ("Export.XML", "W<id>.dat", "S<id>.dat", "ZU_Checklist<id>.XML", ...) carry
// the spelling the readers use, however the zip spelled them.
bool UnpackImportFile(const std::string& strZip, const std::string& strFolder, const std::string& strXmlName,
                      long long nMaxXmlBytes);

// Loads the description: a regular file of at most nMaxBytes, well formed
// within the parser's limits (no entities, no network); else E8051 naming it.
bool LoadImportXml(const std::string& strPath, long long nMaxBytes, CXmlDocument& doc);

// The spelling the import uses for an entry of that name ("w12.DAT" gives
// "W12.dat"); other names as they stand.
std::string CanonicalEntryName(const std::string& strName);
