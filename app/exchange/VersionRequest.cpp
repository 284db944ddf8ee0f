// The application version check: may this version still be used, and is a
// newer one available.
#include "ReplyReaders.h"
#include "ServletRequester.h"

namespace {

constexpr char kApplicationVersionServlet[] = "QoApplicationVersionSyncServlet";

} // namespace

bool CServletRequester::RequestApplicationVersion(bool& bCompatible, bool& bUpgrade)
{
    std::string reply;
    if (!RunQuery(BuildUrl(kApplicationVersionServlet), reply, VALUE_REPLY_MAX_BYTES))
        return false;
    return ReadApplicationVersionReply(reply, bCompatible, bUpgrade);
}
