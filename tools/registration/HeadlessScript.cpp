#include "HeadlessScript.h"

#include "BrevantDlg.h"
#include "XmlDoc.h"
#include "XmlDocument.h"

#include <QFile>
#include <QStringList>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxScriptBytes = 64 * 1024;

}  // namespace

std::optional<CHeadlessScript> CHeadlessScript::FromEnvironment(QString* pReason)
{
    const QByteArray path = qgetenv(kVariable);
    if (path.isEmpty())
        return std::nullopt;
    CHeadlessScript script;
    if (!script.Read(QString::fromLocal8Bit(path), pReason))
        return std::nullopt;
    return script;
}

bool CHeadlessScript::Read(const QString& strPath, QString* pReason)
{
    auto refuse = [&](const QString& reason) {
        if (pReason != nullptr)
            *pReason = strPath + QStringLiteral(": ") + reason;
        return false;
    };
    const QByteArray native = QFile::encodeName(strPath);
    struct stat st {};
    if (!strPath.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("not an absolute path"));
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("not a regular file"));
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse(QStringLiteral("not the user's own, or writable by others"));
    if (st.st_size > kMaxScriptBytes)
        return refuse(QStringLiteral("too large"));
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kFirstLine))
        return refuse(QStringLiteral("the first line is not \"%1\"").arg(QLatin1String(kFirstLine)));

    CHeadlessScript script;
    script.m_strPath = strPath;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (eq < 0)
            return refuse(QStringLiteral("line %1 has no \"=\"").arg(i + 1));
        if (key == QLatin1String("load"))
            script.m_strLoad = value;
        else if (key == QLatin1String("prof_no"))
            script.m_profNo = value;
        else if (key == QLatin1String("serial"))
            script.m_serial = value;
        else if (key == QLatin1String("year"))
            script.m_year = value;
        else if (key == QLatin1String("title"))
            script.m_title = value;
        else
            return refuse(QStringLiteral("unknown key \"%1\"").arg(key));
    }
    *this = script;
    return true;
}

bool CHeadlessScript::Apply(CBrevantDlg& dlg, QString* pReason) const
{
    if (!m_strLoad.isEmpty()) {
        std::unique_ptr<CXmlDocument> doc(LoadXMLDoc(m_strLoad.toStdString().c_str()));
        const CXmlNode project = doc ? doc->SelectSingleNode("/zuroot/project") : CXmlNode();
        if (!project) {
            if (pReason != nullptr)
                *pReason = m_strLoad + QStringLiteral(": no profile to load");
            return false;
        }
        // The fields come from that file; the project keeps the reference it
        // was opened under.
        const QString strOld = dlg.m_projectInfo.m_strOldReference;
        dlg.LoadFromXml(doc.get(), project);
        dlg.m_projectInfo.m_strOldReference = strOld;
    }
    if (m_profNo)
        dlg.m_projectInfo.SetProfessionalNumber(*m_profNo);
    if (m_serial)
        dlg.m_projectInfo.m_strSerialNo = *m_serial;
    if (m_year)
        dlg.m_projectInfo.m_strYear = *m_year;
    if (m_title)
        dlg.m_projectInfo.m_strTitle = *m_title;
    return true;
}
