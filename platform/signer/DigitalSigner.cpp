/*
 * Hands out a CDigitalSigner, either from a factory set beforehand or from the signer library in
 * the BIN folder. For the library, the path is checked, the file opened and both exports looked
 * up; the object they make is then wrapped in a CLoadedSigner, which forwards each call and owns
 * both the object and the library handle. A null result means no signer could be had.
 */
#include "DigitalSigner.h"

#include <dlfcn.h>

namespace {

DigitalSignerFactory g_factory;

// The loaded library's signer, destroyed by the library that made it.
class CLoadedSigner final : public CDigitalSigner {
public:
    CLoadedSigner(void* handle, CDigitalSigner* signer, DestroyNetrustSignerFn destroy)
        : m_handle(handle), m_pSigner(signer), m_destroy(destroy)
    {
    }
    ~CLoadedSigner() override
    {
        // The order matters: the destroy function and the signer's code live in the library, so
        // the handle is released last.
        m_destroy(m_pSigner);
        ::dlclose(m_handle);
    }
    CLoadedSigner(const CLoadedSigner&) = delete;
    CLoadedSigner& operator=(const CLoadedSigner&) = delete;

    bool SignFiles(const std::vector<std::string>& files, const std::vector<std::string>& signedFiles, int nFlags,
                   std::string& strResult) override
    {
        return m_pSigner->SignFiles(files, signedFiles, nFlags, strResult);
    }
    bool ExtractFile(const std::string& strSignedFile, const std::string& strFolder, int nFlags,
                     std::string& strResult) override
    {
        return m_pSigner->ExtractFile(strSignedFile, strFolder, nFlags, strResult);
    }
    bool VerifyFile(const std::string& strFile, std::string& strResult) override
    {
        return m_pSigner->VerifyFile(strFile, strResult);
    }

private:
    void* m_handle;
    CDigitalSigner* m_pSigner;
    DestroyNetrustSignerFn m_destroy;
};

std::unique_ptr<CDigitalSigner> LoadInstalledSigner(const std::string& strBinFolder)
{
    // Only an absolute folder is accepted. A relative one such as "bin" would give
    // "bin/libNetrustSigner.so", which dlopen resolves against the current directory.
    if (strBinFolder.empty() || strBinFolder.front() != '/')
        return nullptr;
    const std::string path = strBinFolder + "/" + kNetrustSignerLibrary;
    // Never unloaded for good: its widgets' classes must outlive any window of them.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr)
        return nullptr;
    auto create = reinterpret_cast<CreateNetrustSignerFn>(::dlsym(handle, kNetrustSignerCreate));
    auto destroy = reinterpret_cast<DestroyNetrustSignerFn>(::dlsym(handle, kNetrustSignerDestroy));
    // Nothing is created unless both exports are found, so a signer never exists without the means
    // to destroy it.
    CDigitalSigner* signer = create != nullptr && destroy != nullptr ? create(strBinFolder.c_str()) : nullptr;
    if (signer == nullptr) {
        ::dlclose(handle);
        return nullptr;
    }
    return std::make_unique<CLoadedSigner>(handle, signer, destroy);
}

} // namespace

std::unique_ptr<CDigitalSigner> CreateDigitalSigner(const std::string& strBinFolder)
{
    if (g_factory)
        return g_factory(strBinFolder);
    return LoadInstalledSigner(strBinFolder);
}

void SetDigitalSignerFactory(DigitalSignerFactory factory)
{
    g_factory = std::move(factory);
}

bool IsSignerErrorText(const std::string& strText)
{
    // The mark may stand anywhere in the text, so both "V7Err: cancelled" and a longer message
    // match; an empty text does not.
    return strText.find("V7Err") != std::string::npos || strText.find("V3Err") != std::string::npos;
}
