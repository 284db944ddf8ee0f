/*
 * Keeps records of project references in one table and tells from two node ids where a project
 * stands. Reads copy the recordset's current row into the record, and Save writes the fields back
 * to the row found by reference. A node id of 0 means no node in that area, which both the
 * placement checks and the search for unplaced projects rely on.
 */
#include "ProjectRefRecord.h"

#include "DbAccess.h"
#include "Recordsets.h"

namespace {
const char* const kTable = "ZU_ProjectRef";

// The filter must hold one "?", which takes the reference.
bool HasRow(const char* filter, const std::string& strProjectRef)
{
    return AccessTable(kTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter(filter, strProjectRef);
        rs.Open();
        return !rs.IsEOF();
    });
}
}  // namespace

// The recordset must stand on a row, so LoadUnplaced tests IsEOF before calling this.
void CProjectRefRecord::CopyFrom(const CProjectRefDaoRecordset& rs)
{
    m_strProjectRef = rs.m_PROJECT_REF;
    m_nType = rs.m_TYPE;
    m_strFormattedName = rs.m_FORMATTED_NAME;
    m_nWorkNodeId = rs.m_WORK_NODE_ID;
    m_nSubmitNodeId = rs.m_SUBMIT_NODE_ID;
    m_bRegistered = rs.m_REGISTERED;
    m_dtRegisterDate = rs.m_REGISTER_DATE;
    m_strUpdateFrom = rs.m_UPDATE_FROM;
    m_dtLastUpdate = rs.m_LAST_UPDATE;
}

bool CProjectRefRecord::Save(const std::string& strOldRef)
{
    // A row is found and shared by its reference: none is ever written without one.
    if (m_strProjectRef.empty())
        return false;
    return AccessTable(kTable, false, [&] {
        CDatabase& db = DocDatabase();
        // The login library may add the same reference from another process.
        CTransaction transaction(db);
        CProjectRefDaoRecordset rs(&db);
        // With strOldRef "A" and the record holding "B", row A is looked up and becomes B; if
        // there is no row A, a new row B is added.
        rs.SetFilter("PROJECT_REF=?", strOldRef.empty() ? m_strProjectRef : strOldRef);
        rs.Open();
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_PROJECT_REF = m_strProjectRef;
        rs.m_TYPE = m_nType;
        rs.m_FORMATTED_NAME = m_strFormattedName;
        rs.m_WORK_NODE_ID = m_nWorkNodeId;
        rs.m_SUBMIT_NODE_ID = m_nSubmitNodeId;
        rs.m_REGISTERED = m_bRegistered;
        // The date is assigned only for a registered project with a valid date, so an unset date
        // never goes into the row.
        if (m_bRegistered && m_dtRegisterDate.IsValid())
            rs.m_REGISTER_DATE = m_dtRegisterDate;
        rs.m_UPDATE_FROM = m_strUpdateFrom;
        if (!m_strUpdateFrom.empty() && m_dtLastUpdate.IsValid())
            rs.m_LAST_UPDATE = m_dtLastUpdate;
        rs.Update();
        rs.Close();
        transaction.Commit();
        return true;
    });
}

bool CProjectRefRecord::Delete()
{
    return AccessTable(kTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PROJECT_REF=?", m_strProjectRef);
        rs.Open();
        // Removes every matching row; finding none also counts as success.
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        return true;
    });
}

bool CProjectRefRecord::LoadUnplaced(CProjectRefRecord& record)
{
    return AccessTable(kTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("Work_Node_Id=0 and Submit_Node_Id=0");
        rs.Open();
        // With no unplaced row, the caller's record is left unchanged.
        if (rs.IsEOF())
            return false;
        record.CopyFrom(rs);
        return true;
    });
}

bool CProjectRefRecord::IsInSubmitArea(const std::string& strProjectRef)
{
    return HasRow("PROJECT_REF=? and SUBMIT_NODE_ID<>0", strProjectRef);
}

bool CProjectRefRecord::IsInWorkArea(const std::string& strProjectRef)
{
    return HasRow("PROJECT_REF=? and WORK_NODE_ID<>0", strProjectRef);
}
