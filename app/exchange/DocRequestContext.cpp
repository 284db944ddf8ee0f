#include "DocRequestContext.h"

#include "AppConfig.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"

std::string CDocRequestContext::GetServerAddress()
{
    return m_config.m_strServerInfo;
}

std::string CDocRequestContext::GetServletPrefix()
{
    return m_config.m_strServletInfo;
}

std::string CDocRequestContext::GetAppVersion()
{
    return m_config.m_strAppVersion;
}

std::string CDocRequestContext::GetLoginUserId()
{
    return m_doc.m_strLoginUserId;
}

std::filesystem::path CDocRequestContext::GetProfileFolder()
{
    return m_doc.m_strProfileFolder;
}

void CDocRequestContext::ShowWaitMessage(const std::string& text)
{
    if (CMainFrameInterface* pFrame = m_doc.GetMainFrame())
        pFrame->ShowWaitMessage(text);
}

void CDocRequestContext::HideWaitMessage()
{
    if (CMainFrameInterface* pFrame = m_doc.GetMainFrame())
        pFrame->HideWaitMessage();
}
