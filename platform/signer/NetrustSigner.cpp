#include "NetrustSigner.h"

#include "DialogRunner.h"
#include "EntCodes.h"
#include "FixedBuffer.h"
#include "MessageTable.h"
#include "Prompter.h"
#include "SignerLoginDlg.h"
#include "StringUtil.h"
#include "Zefsig32.h"

#include <openssl/crypto.h>

#include <QApplication>
#include <QProgressDialog>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Buffers the signer gives the verification: larger than the defaults, so a
// report of many files fits.
constexpr int kReportSize = 64 * 1024;
constexpr int kNamesSize = 16 * 1024;

// Front-end rows of the message table.
enum : int {
    kTextLoginFailed = 1010,
    kTextNotSignedFile = 1015,
    kTextLoginPointer = 1016,
    kTextCommandFailed = 1017,
    kTextSigning = 1022,
    kTextSigningDone = 1023,
};

std::string MessageText(int code)
{
    char text[kErrorTextSize];
    GetErrorMessage(code, text);
    return text;
}

// The library's text of a code; for the toolkit's own (negative) codes, which
// have none, the heading and the toolkit's text with the code.
std::string CodeText(int code, const char* errorText, int heading = kTextCommandFailed)
{
    if (errorText != nullptr && *errorText != '\0')
        return errorText;
    const char* toolkit = EntCodeText(code);
    return MessageText(heading) + "\n" + (*toolkit != '\0' ? toolkit : "") + StrFormat(" (%d)", code);
}

// Shows the message and gives the failure's text.
bool Fail(std::string& strResult, const std::string& message)
{
    ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
    strResult = std::string(kSignerErrorMark) + ": " + message;
    return false;
}

bool IsWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A name beside `target` nobody can guess, made as an empty file of its user's.
bool UniqueBeside(const std::string& target, const char* tag, std::string& name)
{
    const fs::path p(target);
    name = (p.parent_path() / ("." + p.filename().string() + tag + "XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A private folder in the temporary directory, removed with its content.
class CPrivateFolder {
public:
    CPrivateFolder()
    {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "netrustXXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~CPrivateFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// One file's place in a signing: the staged archive, and the old signed file
// kept aside until every file is in place.
struct CStaged {
    std::string target;
    std::string staging;
    std::string backup;
    bool moved = false;  // the old signed file left its place for the backup
    bool placed = false;
};

void RollBack(std::vector<CStaged>& staged)
{
    for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
        if (!it->backup.empty() && (it->placed || it->moved))
            ::rename(it->backup.c_str(), it->target.c_str());
        else if (it->placed)
            ::unlink(it->target.c_str());  // nothing stood there before
        else if (!it->backup.empty())
            ::unlink(it->backup.c_str());  // a second name: the old file never left its place
        if (!it->staging.empty())
            ::unlink(it->staging.c_str());
    }
}

// Keeps the old signed file under a hidden name while the new one takes its
// place: a second name, so the target never goes missing; a rename where the
// file system has no links.
template <typename Link>
bool KeepAside(CStaged& s, Link link)
{
    struct stat st {};
    if (::lstat(s.target.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!UniqueBeside(s.target, ".old", s.backup))
        return false;
    ::unlink(s.backup.c_str());
    if (link(s.target, s.backup))
        return true;
    if (::rename(s.target.c_str(), s.backup.c_str()) == 0) {
        s.moved = true;
        return true;
    }
    s.backup.clear();
    return false;
}

} // namespace

struct CNetrustSigner::CLogin {
    char profile[ZEF_PROFILE_SIZE] = "";
    std::vector<char> password;
    ~CLogin()
    {
        NetrustLogOff();
        if (!password.empty())
            OPENSSL_cleanse(password.data(), password.size());
    }
    const char* Password() const { return password.empty() ? "" : password.data(); }
};

CNetrustSigner::CNetrustSigner(const std::string& strBinFolder) : m_strIniFile(strBinFolder + "/" + kNetrustIniFile) {}

CNetrustSigner::~CNetrustSigner() = default;

bool CNetrustSigner::LogIn(CLogin& login, std::string& strResult)
{
    if (!IsWidgetApplication())
        return Fail(strResult, MessageText(kTextLoginPointer));
    {
        CSignerLoginDlg dialog(QApplication::activeWindow());
        if (RunDialog(dialog) != QDialog::Accepted) {
            dialog.TakePassword(login.password);
            strResult = std::string(kSignerErrorMark) + ": cancelled";
            return false;
        }
        dialog.TakePassword(login.password);
        CopyToFixed(login.profile, dialog.m_strProfile.toStdString());
    }
    NetrustLogOff();
    char error[ZEF_ERROR_TEXT_SIZE] = "";
    const int rc = NewLogin(m_strIniFile.c_str(), login.profile, login.Password(), error);
    if (rc != 0)
        return Fail(strResult, rc > 0 ? MessageText(kTextLoginFailed) + "\n" + error
                                      : CodeText(rc, nullptr, kTextLoginFailed));
    return true;
}

bool CNetrustSigner::LinkAside(const std::string& target, const std::string& backup)
{
    return ::link(target.c_str(), backup.c_str()) == 0;
}

bool CNetrustSigner::PlaceArchive(const std::string& staging, const std::string& target)
{
    return ::rename(staging.c_str(), target.c_str()) == 0;
}

int CNetrustSigner::SignOne(const std::string& file, const std::string& output, char* errorText)
{
    std::string out = output;
    return ::SignFiles(m_strIniFile.c_str(), m_pLogin->profile, m_pLogin->Password(), file.c_str(), out.data(), 0,
                       errorText, 0);
}

bool CNetrustSigner::SignFiles(const std::vector<std::string>& files, const std::vector<std::string>& signedFiles, int,
                               std::string& strResult)
{
    strResult.clear();
    if (files.empty() || files.size() != signedFiles.size())
        return Fail(strResult, MessageText(ZEF_SIGN_SOURCE_MISSING));
    // Zefsig32 takes lists of paths separated by "|": a path holding one
    // cannot be told apart from two.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].find('|') != std::string::npos || signedFiles[i].find('|') != std::string::npos)
            return Fail(strResult, MessageText(ZEF_SIGN_SOURCE_MISSING));

    CLogin login;
    if (!LogIn(login, strResult))
        return false;
    m_pLogin = &login;

    std::unique_ptr<QProgressDialog> progress;
    if (files.size() > 1) {
        progress = std::make_unique<QProgressDialog>(QString::fromStdString(MessageText(kTextSigning)), QString(), 0,
                                                     static_cast<int>(files.size()), QApplication::activeWindow());
        progress->setWindowTitle(QStringLiteral("Netrust Digital Signer"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(500);
    }

    // Every file is signed into a staged archive beside its signed name first;
    // only when all are made do they take their places.
    std::vector<CStaged> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        staged[i].target = signedFiles[i];
        char error[ZEF_ERROR_TEXT_SIZE] = "";
        int rc = 0;
        if (!UniqueBeside(signedFiles[i], "", staged[i].staging)) {
            staged[i].staging.clear();
            rc = ENT_ARCHIVE_WRITE;
        } else {
            rc = SignOne(files[i], staged[i].staging, error);
        }
        if (rc != 0) {
            m_pLogin = nullptr;
            RollBack(staged);
            return Fail(strResult, CodeText(rc, error));
        }
        if (progress)
            progress->setValue(static_cast<int>(i) + 1);
    }
    m_pLogin = nullptr;
    const auto link = [this](const std::string& target, const std::string& backup) {
        return LinkAside(target, backup);
    };
    for (CStaged& s : staged) {
        if (!KeepAside(s, link) || !PlaceArchive(s.staging, s.target)) {
            RollBack(staged);
            return Fail(strResult, CodeText(ENT_ARCHIVE_WRITE, nullptr));
        }
        s.placed = true;
        s.staging.clear();
    }
    for (const CStaged& s : staged)
        if (!s.backup.empty())
            ::unlink(s.backup.c_str());
    progress.reset();
    strResult = MessageText(kTextSigningDone);
    ShowMessage(strResult, MB_OK | MB_ICONINFORMATION);
    return true;
}

int CNetrustSigner::Verify(CLogin& login, const std::string& file, const std::string& folder, std::string& report,
                           char* errorText)
{
    std::vector<char> reportBuffer(kReportSize, '\0');
    std::vector<char> names(kNamesSize, '\0');
    std::array<std::array<char, ZEF_SIGNER_TEXT_SIZE>, 4 * ZEF_MAX_SIGNERS> texts {};
    std::array<char*, ZEF_MAX_SIGNERS> arrays[4];
    for (int a = 0; a < 4; ++a)
        for (int i = 0; i < ZEF_MAX_SIGNERS; ++i)
            arrays[a][i] = texts[a * ZEF_MAX_SIGNERS + i].data();
    int count = 0;
    const int rc = UnsignVerifyFilesEx(m_strIniFile.c_str(), login.profile, login.Password(), file.c_str(),
                                       folder.c_str(), reportBuffer.data(), kReportSize, names.data(), kNamesSize,
                                       &count, arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data(),
                                       ZEF_SIGNER_TEXT_SIZE, 0, 1, errorText);
    report = reportBuffer.data();
    return rc;
}

bool CNetrustSigner::ExtractFile(const std::string& strSignedFile, const std::string& strFolder, int,
                                 std::string& strResult)
{
    strResult.clear();
    CLogin login;
    if (!LogIn(login, strResult))
        return false;
    char error[ZEF_ERROR_TEXT_SIZE] = "";
    std::string report;
    const int rc = Verify(login, strSignedFile, strFolder, report, error);
    if (rc == ZEF_VERIFY_NOT_ZIP_OR_ENT)
        return Fail(strResult, MessageText(kTextNotSignedFile));
    if (rc != 0)
        return Fail(strResult, CodeText(rc, error));
    strResult = report;
    return true;
}

bool CNetrustSigner::VerifyFile(const std::string& strFile, std::string& strResult)
{
    strResult.clear();
    CLogin login;
    if (!LogIn(login, strResult))
        return false;
    // What the check takes out is not wanted: it goes with the folder.
    CPrivateFolder folder;
    if (folder.Path().empty())
        return Fail(strResult, MessageText(ZEF_VERIFY_CREATE_DIR));
    char error[ZEF_ERROR_TEXT_SIZE] = "";
    std::string report;
    const int rc = Verify(login, strFile, folder.Path(), report, error);
    if (rc == ZEF_VERIFY_NOT_ZIP_OR_ENT)
        return Fail(strResult, MessageText(kTextNotSignedFile));
    if (rc != 0)
        return Fail(strResult, CodeText(rc, error));
    strResult = report;
    return true;
}
