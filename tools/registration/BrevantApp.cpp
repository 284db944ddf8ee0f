#include "BrevantApp.h"

#include "BrevantStrings.h"
#include "ListSearch.h"
#include "XLVSdk.h"

namespace {
CBrevantApp* g_pCurrent = nullptr;
}

struct CBrevantApp::CImpl {
    CQueryArray roadArray;
    std::unique_ptr<CVariantRowSet> roadRows;
};

CBrevantApp::CBrevantApp(std::string strStartedAs)
    : m_pImpl(std::make_unique<CImpl>()), m_strStartedAs(std::move(strStartedAs))
{
    g_pCurrent = this;
    RegisterBrevantStrings();
}

CBrevantApp::~CBrevantApp()
{
    if (g_pCurrent == this)
        g_pCurrent = nullptr;
}

CBrevantApp* CBrevantApp::Current()
{
    return g_pCurrent;
}

int CBrevantApp::Run(const QStringList& arguments)
{
    (void)arguments;
    return BREVANT_EXIT_CANCEL;
}

void CBrevantApp::LogLine(const std::string& text)
{
    (void)text;
}

void CBrevantApp::ShowLogWindow(bool bShow)
{
    (void)bShow;
}

bool CBrevantApp::IsLogWindowVisible() const
{
    return false;
}

CVariantRowSet* CBrevantApp::GetRoadRows()
{
    return nullptr;
}

void BrevantLogLine(const std::string& text)
{
    if (CBrevantApp* pApp = CBrevantApp::Current())
        pApp->LogLine(text);
}

CVariantRowSet* BrevantRoadRows()
{
    CBrevantApp* pApp = CBrevantApp::Current();
    return pApp ? pApp->GetRoadRows() : nullptr;
}
