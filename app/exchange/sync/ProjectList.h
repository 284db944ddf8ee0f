#pragma once
// The service's list of the user's projects, as the Add Existing Project
// command reads it from the downloaded file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// One project of the list.
struct ProjectListEntry {
    std::string m_strProjectRef;        // projectrefno
    int m_nProjectTypeCode = 0;         // project_type/type_code, read as a decimal number
    std::string m_strProjectTypeDesc;   // project_type/type_description
    int m_nSelected = 0;                // set by the dialog for the projects the user ticks
};
using CProjectListArray = std::vector<ProjectListEntry>;

// The longest reference the list may give, in bytes: the reference names the
// project's folders, and what the Work Area derives from a name (temporary
// copies, names set aside while deleting) must still fit a file name. The
// same bound as a name an import gives.
inline constexpr std::size_t PROJECT_LIST_MAX_REF_BYTES = 200;

// Appends one entry per child element of zuroot/project_group, in document
// order (names matched without regard to case, the first element of a name
// taken, a value the whole text below its element). False after
// "E8051 - Unable to load xml file %s !" for a file that cannot be read or
// parsed or that carries a document type, and without a message for a missing
// zuroot or project_group, an entry without one of its three values or with a
// reference that cannot stand as a folder name (not one safe path component,
// or longer than PROJECT_LIST_MAX_REF_BYTES); nothing is appended then.
// The file is read as a stream: memory follows the entries, not the number of
// elements the file holds.
bool ReadProjectListFile(const std::filesystem::path& path, CProjectListArray* pEntries);
