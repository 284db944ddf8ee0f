#pragma once
// One row of ZU_ProjectRef in memory: a project of the service and its nodes in
// the Work Area and the Submitted Area.

#include "DateTime.h"

#include <string>

class CProjectRefDaoRecordset;

class CProjectRefRecord {
public:
    CProjectRefRecord() = default;
    virtual ~CProjectRefRecord() = default;

    // Writes the record to the row of strOldRef (or of m_strProjectRef when that
    // is empty), adding the row when there is none; with an old reference the
    // row's key is renamed. TRUE when updated; FALSE, with nothing written,
    // for an empty m_strProjectRef.
    bool Save(const std::string& strOldRef = std::string());
    // Deletes the row of m_strProjectRef; TRUE also when there is none.
    bool Delete();

    // The first row, in table order, that stands in neither area.
    static bool LoadUnplaced(CProjectRefRecord& record);
    static bool IsInSubmitArea(const std::string& strProjectRef);
    static bool IsInWorkArea(const std::string& strProjectRef);

    // Copies the current row of a recordset.
    void CopyFrom(const CProjectRefDaoRecordset& rs);

    unsigned char m_nType = 0;
    std::string m_strFormattedName;
    int m_nWorkNodeId = 0;
    int m_nSubmitNodeId = 0;
    CDateTime m_dtRegisterDate;
    bool m_bRegistered = false;
    std::string m_strProjectRef;
    std::string m_strUpdateFrom;
    CDateTime m_dtLastUpdate;
};
