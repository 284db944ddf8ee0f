// Placeholders until the pages are written; this file goes with them.
#include "PropPageProjectInfo.h"

// The nested pages are members built with the same provider as this page, so they live exactly as
// long as it does.
CPropPageProjectInfo::CPropPageProjectInfo(CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 129), m_mukimTS(pProvider), m_address(pProvider), m_siteDesc(pProvider)
{
}
CPropPageProjectInfo::~CPropPageProjectInfo() = default;
// Neither XML call looks at its document or node; both give back an empty string.
std::string CPropPageProjectInfo::SaveToXml(CXmlDocument*, CXmlNode) { return {}; }
std::string CPropPageProjectInfo::LoadFromXml(CXmlDocument*, CXmlNode) { return {}; }
void CPropPageProjectInfo::ShowNestedPage(int, int) {}
// Only the member changes and no control is touched, so the call does not depend on the page
// having a window.
void CPropPageProjectInfo::SetProfessionalNumber(const QString& strNumber) { m_strProfNo = strNumber; }

CPropPageProjectMukimTS::CPropPageProjectMukimTS(CToolTipProvider* pProvider) : CToolTipPropertyPage(pProvider, 131) {}
CPropPageProjectMukimTS::~CPropPageProjectMukimTS() = default;
std::string CPropPageProjectMukimTS::SaveToXml(CXmlDocument*, CXmlNode) { return {}; }
std::string CPropPageProjectMukimTS::LoadFromXml(CXmlDocument*, CXmlNode) { return {}; }
// The answer is true for each combination of the two flags, so it never holds a caller back.
bool CPropPageProjectMukimTS::CheckFields(bool, bool) { return true; }

CPropPageProjectAddress::CPropPageProjectAddress(CToolTipProvider* pProvider) : CToolTipPropertyPage(pProvider, 132) {}
CPropPageProjectAddress::~CPropPageProjectAddress() = default;
std::string CPropPageProjectAddress::SaveToXml(CXmlDocument*, CXmlNode) { return {}; }
std::string CPropPageProjectAddress::LoadFromXml(CXmlDocument*, CXmlNode) { return {}; }
// As with the page above, the flags have no influence on the answer.
bool CPropPageProjectAddress::CheckFields(bool, bool) { return true; }

CPropPageProjectSiteDesc::CPropPageProjectSiteDesc(CToolTipProvider* pProvider) : CToolTipPropertyPage(pProvider, 133) {}
CPropPageProjectSiteDesc::~CPropPageProjectSiteDesc() = default;
std::string CPropPageProjectSiteDesc::SaveToXml(CXmlDocument*, CXmlNode) { return {}; }
std::string CPropPageProjectSiteDesc::LoadFromXml(CXmlDocument*, CXmlNode) { return {}; }
