#include "CodeFile.h"

#include "DbAccess.h"
#include "Recordsets.h"
#include "StringUtil.h"

namespace {

const char kTable[] = "ZU_CodeFile";

// A stored LOCATION as a folder under the application path, or false when it
// could lead elsewhere.
bool ToRelativeFolder(const std::string& location, std::string& folder)
{
    const std::string path = ReplaceAll(location, "\\", "/");
    if (!path.empty() && path.front() == '/')
        return false;
    std::string joined;
    for (const std::string& part : Tokenize(path, "/")) {
        if (part == "..")
            return false;
        // A drive prefix ("C:") names no folder here.
        if (part.find(':') != std::string::npos)
            return false;
        if (part == ".")
            continue;
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    folder = joined;
    return true;
}

} // namespace

bool CodeFileExists(const std::string& strFileName)
{
    return AccessTable(kTable, false, [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FILE_NAME=? and Status=?", strFileName, "A");
        rs.Open();
        return !rs.IsEOF();
    });
}

std::string GetCodeFileLocation(const std::string& strFileName)
{
    return AccessTable(kTable, std::string(), [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FILE_NAME=? and Status=?", strFileName, "A");
        rs.Open();
        return rs.IsEOF() ? std::string() : rs.m_LOCATION;
    });
}

std::string GetCodeFileFolder(const std::string& strFileName)
{
    std::string folder = APP_BIN_FOLDER;
    if (CodeFileExists(strFileName)) {
        std::string relative;
        if (ToRelativeFolder(GetCodeFileLocation(strFileName), relative))
            folder = relative;
    }
    return folder;
}

std::string LocateCodeFile(const std::string& strAppPath, const std::string& strFileName)
{
    const std::string folder = GetCodeFileFolder(strFileName);
    return folder.empty() ? strAppPath + "/" + strFileName : strAppPath + "/" + folder + "/" + strFileName;
}

bool CCodeFileRecord::Load(CCodeFileRecord& rec) const
{
    return AccessTable(kTable, false, [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ID=?", m_ID);
        rs.Open();
        if (rs.IsEOF())
            return false;
        rec.m_ID = rs.m_ID;
        rec.m_FILE_NAME = rs.m_FILE_NAME;
        rec.m_LOCATION = rs.m_LOCATION;
        rec.m_STATUS = rs.m_STATUS;
        rec.m_LAST_UPDATE = rs.m_LAST_UPDATE;
        return true;
    });
}

void CCodeFileRecord::Remove() const
{
    AccessTable(kTable, [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ID=?", m_ID);
        rs.Open();
        if (!rs.IsEOF())
            rs.Delete();
    });
}

bool CCodeFileRecord::Save() const
{
    return AccessTable(kTable, [&] {
        CTransaction transaction(DocDatabase());
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ID=?", m_ID);
        rs.Open();
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_ID = m_ID;
        rs.m_FILE_NAME = m_FILE_NAME;
        rs.m_LOCATION = m_LOCATION;
        rs.m_STATUS = m_STATUS;
        rs.m_LAST_UPDATE = m_LAST_UPDATE;
        rs.Update();
        rs.Close();
        transaction.Commit();
    });
}
