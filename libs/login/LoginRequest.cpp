#include "LoginRequest.h"

#include "ClientConnect.h"
#include "DateTime.h"
#include "LVSDK.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "XmlDocument.h"

#include <QApplication>
#include <QCursor>

namespace {

constexpr char kLoginServlet[] = "QoVarnelLoginServlet";

// The wait cursor for the length of one request.
class CWaitCursor {
public:
    CWaitCursor()
    {
        if (m_bShown)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CWaitCursor()
    {
        if (m_bShown)
            QApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_bShown = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
};

} // namespace

std::string BuildLoginServletPath(const std::string& strPrefix)
{
    const std::string prefix = strPrefix.empty() ? std::string() : "/" + strPrefix;
    return StrFormat("%s/%s", prefix.c_str(), kLoginServlet);
}

std::string BuildLoginBody(const std::string& strUserID, const std::string& strPassword,
                           const std::string& strVersion, const std::string& strTime)
{
    // Encoded, a value holding "&" or "=" stays one value of its field.
    const std::string user = CClientConnect::EncodeFormValue(strUserID);
    return StrFormat("USERID=%s&PASSWORD=%s&VERSION=%s&%s_%s", user.c_str(),
                     CClientConnect::EncodeFormValue(strPassword).c_str(),
                     CClientConnect::EncodeFormValue(strVersion).c_str(), user.c_str(),
                     CClientConnect::EncodeFormValue(strTime).c_str());
}

// The wait cursor is the application's, over the owner and every other window alike.
bool SendLoginRequest(QWidget* /*pOwner*/, const std::string& strUserID, const std::string& strPassword)
{
    char server[LVSDK_SERVER_INFO_SIZE] = {};
    char prefix[LVSDK_SERVER_INFO_SIZE] = {};
    if (GetUD_Server_Info_WithProtocol(server) != 0 || GetUD_Servlet_Info(prefix) != 0)
        return false;

    char version[LVSDK_VERSION_SIZE] = {};
    GetVarnelAppVer(version);
    const std::string path = BuildLoginServletPath(prefix);
    std::string body = BuildLoginBody(strUserID, strPassword, version, CDateTime::GetCurrentTime().Format("%H:%M:%S"));

    std::string reply;
    {
        const CWaitCursor wait;
        reply = CClientConnect::RunServletExUsingPost(server, path, body, 0, VALUE_REPLY_MAX_BYTES);
    }
    // The body holds the password: gone before anything else happens.
    std::fill(body.begin(), body.end(), '\0');
    const int status = CClientConnect::m_bStatus;
    const int zuError = CClientConnect::m_bZUError;
    const std::string errorMessage = CClientConnect::m_strErrorMessage;

    if (status == 0) {
        ShowMessage(errorMessage, MB_OK);
        return false;
    }
    if (zuError != 0) {
        const std::string text = ReadLoginErrorReply(reply);
        if (!text.empty())
            ShowMessage(text, MB_OK);
        return false;
    }
    // Only a reply of the service counts as its acceptance: text that is not
    // even XML (a proxy's page, a cut-off reply) is a failed login; nor is one
    // that declares a document type, which the service's replies never do.
    CXmlDocument doc;
    if (!doc.LoadMemory(reply, CXmlDocument::kRefuseDocumentType)) {
        ShowMessage(StrFormat("E8053 - Failed to load %s !", kErrorReplyDocument), MB_OK);
        return false;
    }
    return true;
}
