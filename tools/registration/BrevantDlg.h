#pragma once
// CBrevantDlg: the registration program's one window (template 102, "PROJECT
// Registration Information"): a sheet with the project information and member
// information pages, Ok (1055) and Cancel (1056). It owns the profile document
// from LoadOrCreateProfile until it closes; Ok checks the pages, rebuilds the
// project element, saves the file and creates or renames the project through
// LVSDK by the edit verb.

#include "PropPageMemberInfo.h"
#include "PropPageProjectInfo.h"
#include "RecordTable.h"
#include "ToolTipDialog.h"

#include <QString>

#include <memory>
#include <string>

class CXmlDocument;

class CBrevantDlg : public CToolTipDialog, public CXmlExchange {
    Q_OBJECT
public:
    explicit CBrevantDlg(QWidget* parent = nullptr);
    ~CBrevantDlg() override;

    void SetEditType(const QString& strEditType);
    const QString& GetEditType() const { return m_strEditType; }
    void LoadOrCreateProfile(const QString& strPath);
    const QString& GetProfilePath() const { return m_strProfilePath; }

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode project) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode project) override;

    CPropPageProjectInfo m_projectInfo;
    CPropPageMemberInfo m_memberInfo;

private:
    std::unique_ptr<CXmlDocument> m_pDoc;
    QString m_strProfilePath;
    QString m_strEditType = QStringLiteral("LOCAL_PROJ");
};
