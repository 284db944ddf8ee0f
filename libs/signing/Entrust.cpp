#include "Entrust.h"

// The certificate toolkit is not part of the library yet, so no file counts as
// one of its archives.
int IsEntrustFile(const char* /*path*/)
{
    return 0;
}
