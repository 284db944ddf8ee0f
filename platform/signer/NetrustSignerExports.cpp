// The two exports of libNetrustSigner.so: the signer is made and destroyed
// inside the library.

#include "NetrustSigner.h"

#include <new>

#define NETRUST_API extern "C" __attribute__((visibility("default")))

NETRUST_API CDigitalSigner* CreateNetrustSigner(const char* binFolder)
{
    if (binFolder == nullptr || *binFolder == '\0')
        return nullptr;
    return new (std::nothrow) CNetrustSigner(binFolder);
}

NETRUST_API void DestroyNetrustSigner(CDigitalSigner* signer)
{
    delete signer;
}
