#include "ServletRequester.h"

#include "BinLibrary.h"
#include "ClientConnect.h"
#include "DateTime.h"
#include "Prompter.h"
#include "ReplyReaders.h"

#include <QApplication>
#include <QCursor>

namespace {

// The server connection, opened at the first exchange; nullptr when it is missing.
const CClientConnectCalls* Connection()
{
    const auto pfnCalls = FindBinExport<decltype(&LinkaraClientConnectCalls)>(LINKARA_LIBRARY_FILE, LINKARA_CALLS_EXPORT);
    return pfnCalls != nullptr ? pfnCalls() : nullptr;
}

}  // namespace

CRequestContext::~CRequestContext() = default;

void CRequestContext::BeginWaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CRequestContext::EndWaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::restoreOverrideCursor();
}

std::string CRequestContext::GetTimeText()
{
    return CDateTime::GetCurrentTime().Format("%H:%M:%S");
}

std::string BuildServletUrl(const std::string& strPrefix, const std::string& strServlet,
                            const CQueryItems& items, const std::string& strVersion,
                            const std::string& strUserId, const std::string& strTime)
{
    // Without the connection no request can go out: the caller's exchange
    // fails and says so.
    const CClientConnectCalls* pConnection = Connection();
    if (pConnection == nullptr)
        return std::string();
    const auto encode = pConnection->EncodeFormValue;
    std::string url;
    if (!strPrefix.empty())
        url += "/" + strPrefix;
    url += "/" + strServlet + "?";
    for (const auto& [key, value] : items)
        url += key + "=" + encode(value) + "&";
    url += "VERSION=" + encode(strVersion);
    // The user tag is a bare item: user id and time joined by "_".
    url += "&" + encode(strUserId) + "_" + encode(strTime);
    return url;
}

CExchangeStatus CExchangeStatus::FromLastCall()
{
    const CClientConnectCalls* pConnection = Connection();
    if (pConnection == nullptr)
        return {};
    return {*pConnection->pStatus, *pConnection->pZUError, *pConnection->pErrorMessage};
}

bool CheckExchangeOutcome(const CExchangeStatus& status, const std::string& strReply)
{
    if (status.nStatus == 0) {
        ShowMessage(status.strErrorMessage, MB_OK);
        return false;
    }
    if (status.nZUError != 0) {
        const std::string text = ReadErrorReply(strReply);
        if (!text.empty())
            ShowMessage(text, MB_OK);
        return false;
    }
    return true;
}

std::string CServletRequester::BuildUrl(const std::string& strServlet, const CQueryItems& items)
{
    return BuildServletUrl(m_context.GetServletPrefix(), strServlet, items, m_context.GetAppVersion(),
                           m_context.GetLoginUserId(), m_context.GetTimeText());
}

bool CServletRequester::Run(ECall call, const std::filesystem::path& localFile, const std::string& strUrl,
                            std::string& strReply, const std::string& strWaitMessage, long long nMaxBytes)
{
    const CClientConnectCalls* pConnection = Connection();
    if (pConnection == nullptr) {
        ReportMissingBinLibrary();
        return false;
    }
    const std::string server = m_context.GetServerAddress();
    std::string reply;
    CExchangeStatus status;
    if (!strWaitMessage.empty())
        m_context.ShowWaitMessage(strWaitMessage);
    m_context.BeginWaitCursor();
    switch (call) {
    case ECall::Query:
        reply = pConnection->RunServletEx(server, strUrl, 0, nMaxBytes);
        break;
    case ECall::Upload:
        reply = pConnection->UploadFileEx(localFile.string(), server, strUrl, nMaxBytes);
        break;
    case ECall::Download:
        reply = pConnection->DownloadFileEx(localFile.string(), server, strUrl, nMaxBytes);
        break;
    }
    // The status members describe only the last call: taken before anything
    // else can make one.
    status = CExchangeStatus::FromLastCall();
    m_context.EndWaitCursor();
    // The popup goes before any message box of the check.
    if (!strWaitMessage.empty())
        m_context.HideWaitMessage();
    strReply = std::move(reply);
    return CheckExchangeOutcome(status, strReply);
}

bool CServletRequester::RunQuery(const std::string& strUrl, std::string& strReply, long long nMaxBytes,
                                 const std::string& strWaitMessage)
{
    return Run(ECall::Query, {}, strUrl, strReply, strWaitMessage, nMaxBytes);
}

bool CServletRequester::RunUpload(const std::filesystem::path& localFile, const std::string& strUrl,
                                  std::string& strReply, long long nMaxBytes, const std::string& strWaitMessage)
{
    return Run(ECall::Upload, localFile, strUrl, strReply, strWaitMessage, nMaxBytes);
}

bool CServletRequester::RunDownload(const std::filesystem::path& localFile, const std::string& strUrl,
                                    const std::string& strWaitMessage, long long nMaxBytes)
{
    std::string reply;
    return Run(ECall::Download, localFile, strUrl, reply, strWaitMessage, nMaxBytes);
}
