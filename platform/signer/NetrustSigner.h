#pragma once
// The Netrust Digital Signer over Zefsig32: one signed archive per file, the
// original taken out of a signed file, a signature verified. Each operation
// asks for the login (CSignerLoginDlg), logs in, does its work and logs off;
// the password is wiped afterwards, also on a failure. The signer shows its own
// messages; a failure's text holds "V7Err".

#include "DigitalSigner.h"

#include <string>
#include <vector>

class CNetrustSigner : public CDigitalSigner {
public:
    // The toolkit's ini file is Netrust.ini in the BIN folder.
    explicit CNetrustSigner(const std::string& strBinFolder);
    ~CNetrustSigner() override;

    bool SignFiles(const std::vector<std::string>& files, const std::vector<std::string>& signedFiles, int nFlags,
                   std::string& strResult) override;
    bool ExtractFile(const std::string& strSignedFile, const std::string& strFolder, int nFlags,
                     std::string& strResult) override;
    bool VerifyFile(const std::string& strFile, std::string& strResult) override;

    const std::string& IniFile() const { return m_strIniFile; }

protected:
    // Signs one file into `output` with the open login: Zefsig32's code, its
    // text in `errorText`. Tests fail it on purpose.
    virtual int SignOne(const std::string& file, const std::string& output, char* errorText);
    // The two disk steps that put a signed archive in its place, which tests
    // also fail on purpose: a second name for the old signed file (false where
    // the file system has no links: it is then kept aside by a rename), and the
    // staged archive renamed over its place.
    virtual bool LinkAside(const std::string& target, const std::string& backup);
    virtual bool PlaceArchive(const std::string& staging, const std::string& target);

private:
    struct CLogin;
    // Asks for the login and opens it; false (and the failure's text) when the
    // user cancels or the login fails.
    bool LogIn(CLogin& login, std::string& strResult);
    int Verify(CLogin& login, const std::string& file, const std::string& folder, std::string& report,
               char* errorText);

    std::string m_strIniFile;
    CLogin* m_pLogin = nullptr;  // while an operation runs
};
