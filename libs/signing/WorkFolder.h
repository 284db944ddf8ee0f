#pragma once
// The private folder of one signing or verification call: made with mkdtemp
// (0700) in the temporary directory and removed with everything in it on every
// path out of the call.

#include <string>
#include <vector>

class CWorkFolder {
public:
    CWorkFolder();
    ~CWorkFolder();
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    // A new name inside the folder: the path of a sub-folder or file not yet made.
    std::string NewName(const std::string& suffix = std::string());

private:
    std::string m_path;
    int m_nNext = 0;
};

// The entries of a "|"-separated list, empty ones included.
std::vector<std::string> SplitFileList(const std::string& list);
