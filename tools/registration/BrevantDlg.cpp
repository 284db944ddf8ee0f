#include "BrevantDlg.h"

#include "XmlDocument.h"

CBrevantDlg::CBrevantDlg(QWidget* parent)
    : CToolTipDialog(102, parent), m_projectInfo(this), m_memberInfo(this)
{
}

CBrevantDlg::~CBrevantDlg() = default;

void CBrevantDlg::SetEditType(const QString& strEditType)
{
    m_strEditType = strEditType;
}

void CBrevantDlg::LoadOrCreateProfile(const QString& strPath)
{
    m_strProfilePath = strPath;
}

std::string CBrevantDlg::SaveToXml(CXmlDocument*, CXmlNode)
{
    return {};
}

std::string CBrevantDlg::LoadFromXml(CXmlDocument*, CXmlNode)
{
    return {};
}
