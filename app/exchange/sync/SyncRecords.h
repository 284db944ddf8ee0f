#pragma once
// Reading the service's synchronisation files: the record action, the field
// readers (text, number, "Y" flag, numeric date) and the records of the
// checklist, template and folder kinds as they are read before they are
// applied.

#include "DateTime.h"
#include "XmlDocument.h"

#include <stdexcept>
#include <string>
#include <vector>

// The record actions (the "action" field).
enum : int {
    SYNC_ACTION_DELETE = 0,  // "D"
    SYNC_ACTION_NEW = 1,     // "N"
    SYNC_ACTION_MODIFY = 2,  // "M" and every other text
};

// The action of a record: "N" new, "D" deleted, compared exactly; any other
// text, an empty one and a missing field act as "M".
int GetSyncAction(const CXmlNode& record);

// The first child element of the record whose name matches without regard to
// case; false when there is none.
bool FindSyncField(const CXmlNode& record, const char* pszName, CXmlNode& field);
bool HasSyncField(const CXmlNode& record, const char* pszName);
// A field's text unchanged; "" when it is missing.
std::string ReadSyncText(const CXmlNode& record, const char* pszName);
// The text, or the default when the field is missing.
std::string ReadSyncText(const CXmlNode& record, const char* pszName, const std::string& strDefault);
// A record's number that its column cannot hold.
class CSyncNumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decimal reading of the synchronisation files: leading blanks and a sign,
// then the leading digits; 0 when there are none. False when the number does
// not fit in 32 bits.
bool ReadSyncDecimal(const std::string& text, int& nValue);
// A field read so; the default when the field is missing. Every number column of the synchronised
// tables holds 32 bits: a number outside them would wrap onto another record's
// id, so it throws CSyncNumberError and the kind fails as a whole, as a
// code-table number out of range does.
int ReadSyncNumber(const CXmlNode& record, const char* pszName, int nDefault = 0);
// True exactly when the text is "Y"; the default when the field is missing.
bool ReadSyncFlag(const CXmlNode& record, const char* pszName, bool bDefault = false);
// A numeric date ("25/12/2025 14:03:00", "-" as well as "/"); the null date
// when the field is missing or empty.
CDateTime ReadSyncDate(const CXmlNode& record, const char* pszName);

// The records of a group element, in document order: every child element.
std::vector<CXmlNode> SyncRecords(const CXmlNode& group);

// The log word of an applied action: "Insert" for "N", "Update" for the others.
const char* SyncActionWord(int nAction);

// ---- checklists --------------------------------------------------------------------

struct CChecklistItemSyncRecord {
    int nChecklistId = 0;
    int nSequence = 0;
    std::string strItemId;
    std::string strDescription;
    std::string strFileName;
    bool bCompulsory = false;
    bool bAllowMultiple = false;
    std::string strCustomInform;
};

struct CChecklistSyncRecord {
    int nAction = SYNC_ACTION_MODIFY;
    int nChecklistId = 0;
    std::string strDescription;
};

// ---- folder definitions --------------------------------------------------------------

struct CFolderSyncRecord {
    int nAction = SYNC_ACTION_MODIFY;
    int nFolderNodeId = 0;
    std::string strName;
    int nParentNodeId = 0;
    std::string strStatus = "A";
    int nSortOrder = 0;
    bool bAutoCreatable = true;
    bool bCheckable = false;
    int nOrgTemplateFolderId = 0;
};

// A folder's checklist: TYPE 0 from the folder file, TYPE 1 from the template file.
struct CFolderChecklistSyncRecord {
    int nAction = SYNC_ACTION_MODIFY;
    int nFolderNodeId = 0;
    int nChecklistId = 0;
    std::string strStatus = "A";
    CDateTime lastUpdate;
};

struct CFolderSyncGroups {
    std::vector<CFolderSyncRecord> folders;
    std::vector<CFolderChecklistSyncRecord> checklists;
};

// ---- template areas -------------------------------------------------------------------

struct CTemplateNodeSyncRecord {
    int nAction = SYNC_ACTION_MODIFY;
    int nNodeId = 0;
    std::string strName;
    std::string strNodeType;  // "FD", "FL" or "" when missing
    int nParentNodeId = 0;
    std::string strStatus;
    CDateTime lastUpdate;
    int nSortOrder = 99999;
};

struct CTemplateFolderSyncRecord {
    int nNodeId = 0;
    std::string strFolderName;
    bool bCreatable = true;
    bool bCheckable = false;
};

struct CTemplateFormSyncRecord {
    int nNodeId = 0;
    std::string strFormName;
    std::string strFileName;
    std::string strDescription;
    std::string strFormType;
    std::string strStatus;
    CDateTime lastUpdate;
    int nUri = 0;
};

struct CFormRecipientSyncRecord {
    int nAction = SYNC_ACTION_MODIFY;
    int nNodeId = 0;
    std::string strRecipientId;
    std::string strStatus;
    CDateTime lastUpdate;
};

struct CTemplateSyncGroups {
    std::vector<CTemplateNodeSyncRecord> nodes;
    std::vector<CTemplateFolderSyncRecord> folders;
    std::vector<CFolderChecklistSyncRecord> checklists;
    std::vector<CTemplateFormSyncRecord> forms;
    std::vector<CFormRecipientSyncRecord> recipients;
};
