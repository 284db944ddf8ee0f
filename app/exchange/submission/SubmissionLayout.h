#pragma once
// What the packaging of a submission decided, kept beside its split set for
// the rest of its run: whether the files were zipped and split, whether the
// project profile goes with them, and the names and split size used. The
// uploads and every resume follow it, so that a synchronisation that changes
// the switches or names in between cannot shift what is still to be sent.

#include <filesystem>
#include <string>

// In the submission's folder. '~' is not allowed in a work folder's name, so
// no frozen folder can take this name.
inline constexpr char SUBMISSION_LAYOUT_FILE[] = "~SubmissionRun.txt";

// The largest split size the system table may set, in KB.
inline constexpr int MAX_SPLIT_SIZE_KB = 10240;

struct CSubmissionLayout {
    bool bCompress = true;
    bool bProfile = false;
    std::string strManifestName;
    std::string strZipName;
    int nSplitSizeKb = 10;

    // The manifest name is one safe path component.
    bool IsManifestNameValid() const;
    // With compression: the zip's name is one safe path component ending in
    // ".zip" (the split would otherwise zip it again under another name).
    bool IsZipNameValid() const;
    bool IsSplitSizeValid() const { return nSplitSizeKb >= 1 && nSplitSizeKb <= MAX_SPLIT_SIZE_KB; }
    bool IsValid() const;

    // The file of the folder; false (nothing changed) when it is missing or
    // does not hold a valid layout.
    bool Read(const std::filesystem::path& folder);
    // Written under a temporary name and renamed into place.
    bool Write(const std::filesystem::path& folder) const;
    // Removes the file; true when it is not there.
    static bool Remove(const std::filesystem::path& folder);
};
