#pragma once
// The digital signer the Work Area signs files with, takes the original out of
// a signed file with, and verifies signatures with. The one installed is
// BIN/libNetrustSigner.so, loaded afresh at each use; when it is missing (or
// gives no signer) the callers say that the signer must be installed.
//
// Every operation gives a result and a text. A failure's text holds "V7Err";
// the signer has then shown its own message, so the caller stays silent.

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The signer library's file name in BIN, and its two C exports.
inline constexpr const char* kNetrustSignerLibrary = "libNetrustSigner.so";
inline constexpr const char* kNetrustSignerCreate = "CreateNetrustSigner";
inline constexpr const char* kNetrustSignerDestroy = "DestroyNetrustSigner";
// The toolkit's ini file beside it.
inline constexpr const char* kNetrustIniFile = "Netrust.ini";
// The mark of a failed operation in its text.
inline constexpr const char* kSignerErrorMark = "V7Err";

class CDigitalSigner {
public:
    virtual ~CDigitalSigner() = default;

    // Signs files[i] into signedFiles[i] (its path followed by ".ent"). Either
    // every file is signed, or none of the signed files changed. nFlags is not
    // used.
    virtual bool SignFiles(const std::vector<std::string>& files, const std::vector<std::string>& signedFiles,
                           int nFlags, std::string& strResult) = 0;
    // Takes the files of a signed file out into the folder. The text is the
    // verification report, whose first field names the original:
    // "Orig. File Name = <name>;...". nFlags is not used.
    virtual bool ExtractFile(const std::string& strSignedFile, const std::string& strFolder, int nFlags,
                             std::string& strResult) = 0;
    // Verifies one file; the text is the verification report.
    virtual bool VerifyFile(const std::string& strFile, std::string& strResult) = 0;
};

// The C exports of the signer library.
using CreateNetrustSignerFn = CDigitalSigner* (*)(const char* binFolder);
using DestroyNetrustSignerFn = void (*)(CDigitalSigner* signer);

// The installed signer of the BIN folder, or nullptr when none is installed.
std::unique_ptr<CDigitalSigner> CreateDigitalSigner(const std::string& strBinFolder);

// Seam for tests: what CreateDigitalSigner hands out. Empty: the installed one.
using DigitalSignerFactory = std::function<std::unique_ptr<CDigitalSigner>(const std::string& strBinFolder)>;
void SetDigitalSignerFactory(DigitalSignerFactory factory);

// True when an operation's text marks a failure ("V7Err" or "V3Err").
bool IsSignerErrorText(const std::string& strText);
