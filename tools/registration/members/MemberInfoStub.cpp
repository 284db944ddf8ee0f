// Placeholder until the page is written; this file goes with it.
#include "PropPageMemberInfo.h"

// m_general receives this object while it is still being built, so its constructor must not rely
// on the other members yet.
CPropPageMemberInfo::CPropPageMemberInfo(CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 130),
      m_general(EMemberVariant::Registration, pProvider, this),
      m_memberAddress(EMemberVariant::Registration, pProvider),
      m_contact(EMemberVariant::Registration, pProvider)
{
}
CPropPageMemberInfo::~CPropPageMemberInfo() = default;
// Ignores both arguments and returns an empty string.
std::string CPropPageMemberInfo::SaveToXml(CXmlDocument*, CXmlNode) { return {}; }
std::string CPropPageMemberInfo::LoadFromXml(CXmlDocument*, CXmlNode) { return {}; }
// Returns true whatever the flags, and changes nothing.
bool CPropPageMemberInfo::ResetDetails(bool, bool) { return true; }
std::string CPropPageMemberInfo::FindCoordinator(bool) { return {}; }
// Returns 0 for any argument.
int CPropPageMemberInfo::ApplyCoordinatorPrefix(int) { return 0; }
void CPropPageMemberInfo::ShowMemberPage(int, int) {}
