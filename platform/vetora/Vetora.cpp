// libVetora.so: the submission checks the main program runs on the manifest it
// writes just before each call. The library reads the manifest with the XML
// layer (no network, no DTD, no entities, a size limit), requires its
// zuroot/submission element, and checks that every file it names by full path
// is a regular file of the size the manifest gives. What it finds goes to the
// user through the process's prompter.
#include "Vetora.h"

#include "Prompter.h"
#include "XmlDocument.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kCaption[] = "Submission check";

// A manifest of many thousand files stays far below this; anything larger is
// not one the program wrote.
constexpr long long kMaxManifestBytes = 64LL * 1024 * 1024;
// Findings listed by name before the rest are only counted.
constexpr std::size_t kMaxListedFindings = 20;

bool ParseSize(const std::string& text, long long& nSize)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    nSize = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

void CollectFiles(const CXmlNode& element, std::vector<CXmlNode>& paths)
{
    for (const CXmlNode& child : element.ChildElements()) {
        if (child.GetName() == "file_full_path")
            paths.push_back(child);
        else
            CollectFiles(child, paths);
    }
}

// One line per file that fails; empty when every file passes.
std::vector<std::string> CheckFiles(const CXmlNode& submission)
{
    std::vector<CXmlNode> paths;
    CollectFiles(submission, paths);
    std::vector<std::string> findings;
    for (const CXmlNode& pathElement : paths) {
        const std::string strPath = pathElement.GetText();
        const CXmlNode sizeElement = pathElement.Parent().FirstChildElement("file_size");
        long long nExpected = -1;
        if (!sizeElement || !ParseSize(sizeElement.GetText(), nExpected)) {
            findings.push_back(strPath + ": no valid file size given");
            continue;
        }
        struct stat st {};
        if (strPath.empty() || strPath.front() != '/') {
            findings.push_back(strPath + ": not a full path");
        } else if (::lstat(strPath.c_str(), &st) != 0) {
            findings.push_back(strPath + ": the file does not exist");
        } else if (!S_ISREG(st.st_mode)) {
            findings.push_back(strPath + ": not a regular file");
        } else if (static_cast<long long>(st.st_size) != nExpected) {
            findings.push_back(strPath + ": the size is " + std::to_string(static_cast<long long>(st.st_size)) +
                               " bytes, the manifest says " + std::to_string(nExpected));
        }
    }
    return findings;
}

void Report(const std::string& strHeading, const std::vector<std::string>& findings)
{
    std::string strText = strHeading;
    for (std::size_t i = 0; i < findings.size() && i < kMaxListedFindings; ++i)
        strText += "\n" + findings[i];
    if (findings.size() > kMaxListedFindings)
        strText += "\n... and " + std::to_string(findings.size() - kMaxListedFindings) + " more.";
    ShowMessage(strText, MB_OK | MB_ICONEXCLAMATION, kCaption);
}

// True when the manifest passes; every failure has been shown.
bool CheckManifest(const char* pszManifest)
{
    if (pszManifest == nullptr || *pszManifest == '\0') {
        Report("The submission check was given no manifest.", {});
        return false;
    }
    const std::string strPath = pszManifest;
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Report("The submission manifest cannot be read:\n" + strPath, {});
        return false;
    }
    if (static_cast<long long>(st.st_size) > kMaxManifestBytes) {
        Report("The submission manifest is too large to be checked:\n" + strPath, {});
        return false;
    }
    CXmlDocument doc;
    if (!doc.LoadFile(strPath)) {
        Report("The submission manifest is not well formed:\n" + doc.LastError().ToString(), {});
        return false;
    }
    const CXmlNode root = doc.Root();
    const CXmlNode submission = root && root.GetName() == "zuroot" ? root.FirstChildElement("submission") : CXmlNode();
    if (!submission) {
        Report("The submission manifest holds no zuroot/submission element.", {});
        return false;
    }
    const std::vector<std::string> findings = CheckFiles(submission);
    if (!findings.empty()) {
        Report("These files cannot be submitted as the manifest describes them:", findings);
        return false;
    }
    return true;
}

}  // namespace

extern "C" VETORA_EXPORT int PreLVSubmChk(const char* pszManifest)
{
    return CheckManifest(pszManifest) ? 0 : -1;
}

extern "C" VETORA_EXPORT int PostLVSubmChk(const char* pszManifest)
{
    return CheckManifest(pszManifest) ? 1 : 0;
}
