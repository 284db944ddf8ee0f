/*
 * Reads ZU_FOLDER rows with STATUS 'A' and SYNC_STATUS 0 into plain CFolderDefinition values,
 * either the children of one parent or a single row by its id.
 */
#include "FolderDefinitions.h"

#include "DbAccess.h"
#include "Recordsets.h"
#include "StringUtil.h"

namespace {

CFolderDefinition FromRow(const CFolderDaoRecordset& rs)
{
    // The values are matched to the struct's members by position, so a change of member order must
    // be repeated here.
    return {rs.m_FOLDER_NODEID, rs.m_PARENT_NODEID, Trim(rs.m_NAME), rs.m_CHECKABLE, rs.m_ORG_TEMPLATEFOLDER_ID};
}

}  // namespace

bool ReadFolderDefinitions(int nParentId, std::vector<CFolderDefinition>& list)
{
    // Rows are gathered here first, so a read that fails halfway leaves the caller's list as it
    // was.
    std::vector<CFolderDefinition> read;
    const bool bRead = AccessTable("ZU_FOLDER", false, [&] {
        CFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PARENT_NODEID=? and STATUS='A' and SYNC_STATUS=0", nParentId);
        rs.m_strSort = "SORT_ORDER,NAME";
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            read.push_back(FromRow(rs));
        return true;
    });
    if (bRead)
        list.insert(list.end(), read.begin(), read.end());
    return bRead;
}

bool ReadFolderDefinition(int nId, CFolderDefinition& definition)
{
    // Zero is a parent value for the top level, not the id of a definition.
    if (nId <= 0)
        return false;
    return AccessTable("ZU_FOLDER", false, [&] {
        CFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FOLDER_NODEID=? and STATUS='A' and SYNC_STATUS=0", nId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        definition = FromRow(rs);
        return true;
    });
}
