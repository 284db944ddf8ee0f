/*
 * Makes a temporary folder on construction, hands out numbered paths inside it and deletes the
 * tree on destruction. A free helper cuts file lists at each bar.
 */
#include "WorkFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CWorkFolder::CWorkFolder()
{
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "zefsigXXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
}

CWorkFolder::~CWorkFolder()
{
    if (m_path.empty())
        return;
    // remove_all removes links as links; it never follows one out of the folder.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string CWorkFolder::NewName(const std::string& suffix)
{
    // The first call with ".zip" gives m_path + "/1.zip". Without a folder it would give "/1.zip",
    // so check IsValid first.
    return m_path + "/" + std::to_string(++m_nNext) + suffix;
}

std::vector<std::string> SplitFileList(const std::string& list)
{
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        const std::size_t bar = list.find('|', start);
        out.push_back(list.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}
