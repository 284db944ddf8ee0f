#pragma once
// The request settings as the document and the configuration hold them: the
// server address, servlet prefix and version of the configuration, the
// document's login user id and profile folder, and the main frame's wait
// popup. Read at every request, never copied.

#include "ServletRequester.h"

class CAppConfig;
class CPalodinDoc;

class CDocRequestContext final : public CRequestContext {
public:
    CDocRequestContext(CPalodinDoc& doc, CAppConfig& config) : m_doc(doc), m_config(config) {}

    std::string GetServerAddress() override;
    std::string GetServletPrefix() override;
    std::string GetAppVersion() override;
    std::string GetLoginUserId() override;
    std::filesystem::path GetProfileFolder() override;
    void ShowWaitMessage(const std::string& text) override;
    void HideWaitMessage() override;

private:
    CPalodinDoc& m_doc;
    CAppConfig& m_config;
};
