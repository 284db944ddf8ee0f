#pragma once
// One recordset class per table of the local database. Each is made on a
// database for one lookup or update; its members carry the columns of the
// current row, named after them, and a new row starts from the defaults that
// the constructor gives.

#include "Recordset.h"

#include <string>

// ZU_WORKAREA: one row per Work Area node.
class CWorkareaDaoRecordset : public CRecordset {
public:
    explicit CWorkareaDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    int m_PARENT_NODEID = 0;
    std::string m_NAME;
    std::string m_NODE_TYPE;
    int m_CURRENT_SUB = 0;
    bool m_SELECTED = false;
    bool m_DELETED = false;
};

// ZU_WORKFILE: one row per work file.
class CProjectDocDaoRecordset : public CRecordset {
public:
    explicit CProjectDocDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_FILENAME;
    std::string m_REMARKS;
    std::string m_ORG_FILENAME;
    std::string m_ORG_FORM_TYPE;
    CDateTime m_ORG_LAST_UPDATE;
    int m_ORG_URI = 0;
    bool m_UPTODATE = true;
};

// ZU_WorkFolder: one row per work folder.
class CWorkFolderDaoRecordset : public CRecordset {
public:
    explicit CWorkFolderDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_ORIGINAL_NAME;
    int m_ORIGINAL_NODEID = 0;
    unsigned char m_FROM = 0;
    int m_CHECKLIST_ID = 0;
    bool m_CHECKABLE = false;
    bool m_EXPAND = false;
};

// ZU_SUBMITFOLDER: one row per submitted folder, the columns of ZU_WorkFolder.
class CSubmissionFolderDaoRecordset : public CWorkFolderDaoRecordset {
public:
    explicit CSubmissionFolderDaoRecordset(CDatabase* pDatabase) : CWorkFolderDaoRecordset(pDatabase) {}
    std::string GetDefaultSQL() override;
};

// ZU_ProjectRef: one row per project reference.
class CProjectRefDaoRecordset : public CRecordset {
public:
    explicit CProjectRefDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    std::string m_PROJECT_REF;
    unsigned char m_TYPE = 0;
    std::string m_FORMATTED_NAME;
    int m_WORK_NODE_ID = 0;
    int m_SUBMIT_NODE_ID = 0;
    bool m_REGISTERED = false;
    CDateTime m_REGISTER_DATE;
    std::string m_UPDATE_FROM;
    CDateTime m_LAST_UPDATE;
};

// ZU_FileDepend: file dependency groups; AREA 0 Work Area, 1 Submitted Area.
class CFileDependDaoRecordset : public CRecordset {
public:
    explicit CFileDependDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_DEPEND_ID = 0;
    int m_NODE_ID = 0;
    unsigned char m_AREA = 0;
};

// ZU_ChecklistAssign: the checklist item of a work file.
class CChecklistAssignDaoRecordset : public CRecordset {
public:
    explicit CChecklistAssignDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    std::string m_ITEM_ID;
    int m_NODE_ID = 0;
};

// ZU_BILL: payment of a file; TYPE 0 Work Area, 1 Submitted Area.
class CBillDaoRecordset : public CRecordset {
public:
    explicit CBillDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    unsigned char m_TYPE = 0;
    double m_PAYMENT_AMOUNT = 0;
    std::string m_PAYMENT_MODE_CODE;
};

// ZU_SUBMITAREA: one row per Submitted Area node.
class CSubmitareaDaoRecordset : public CRecordset {
public:
    explicit CSubmitareaDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    int m_PARENT_NODEID = 0;
    std::string m_NAME;
    std::string m_NODE_TYPE;
    bool m_SUBMITTED = false;
};

// ZU_SUBMISSIONREF: one row per submission or correspondence.
class CSubmissionDaoRecordset : public CRecordset {
public:
    explicit CSubmissionDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_SUB_REF;
    unsigned char m_SUB_TYPE = 1;
    CDateTime m_SUB_DATE;
    std::string m_STATUS;
    int m_TOTAL_PACKETS = 0;
    int m_CURRENT_PACKET = 0;
    std::string m_LAST_SUB_REF;
    std::string m_LAST_SUB_USER;
    std::string m_CORR_REPLY_NO;
};

// ZU_SUBMITFILE: one row per submitted file.
class CSubmissionDocDaoRecordset : public CRecordset {
public:
    explicit CSubmissionDocDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_FILENAME;
    std::string m_REMARKS;
    std::string m_ORG_FILENAME;
    std::string m_ORG_FORM_TYPE;
    CDateTime m_ORG_LAST_UPDATE;
    int m_ORG_URI = 0;
};

// ZU_RecipientAssign: a file's recipients; TYPE 0 Work Area, 1 Submitted Area.
class CRcptAssignDaoRecordset : public CRecordset {
public:
    explicit CRcptAssignDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_RCPT_ID;
    unsigned char m_TYPE = 0;
};

// ZU_TemplateArea: the template tree, or with the publish flag the tree still to be published.
class CTemplateareaDaoRecordset : public CRecordset {
public:
    explicit CTemplateareaDaoRecordset(CDatabase* pDatabase);
    // ZU_TemplateArea_Publish instead of ZU_TemplateArea; set before Open.
    bool m_bPublish = false;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    int m_PARENT_NODEID = 0;
    std::string m_NAME;
    std::string m_NODE_TYPE;
    int m_SORT_ORDER = 99999;
    std::string m_STATUS;
    CDateTime m_LAST_UPDATE;
};

// ZU_TemplateFolder: attributes of a template folder.
class CTemplateFolderDaoRecordset : public CRecordset {
public:
    explicit CTemplateFolderDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_FOLDER_NAME;
    bool m_EXPAND = false;
    bool m_CREATABLE = true;
    bool m_CHECKABLE = false;
};

// ZU_Form: one row per template form; URI is its revision.
class CTemplateFormDaoRecordset : public CRecordset {
public:
    explicit CTemplateFormDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_FORM_NODEID = 0;
    std::string m_FILENAME;
    std::string m_DESCRIPTION;
    std::string m_FORM_NAME;
    std::string m_FORM_TYPE;
    std::string m_LOCATION;
    int m_URI = 0;
    bool m_SELECTED = false;
    CDateTime m_LAST_UPDATE;
    std::string m_STATUS;
};

// ZU_LOCAL_FORM: the local copy of a downloaded form.
class CTemplFormLocalDaoRecordset : public CRecordset {
public:
    explicit CTemplFormLocalDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_FORM_NODEID = 0;
    std::string m_FILENAME;
    CDateTime m_LAST_UPDATE;
    int m_URI = 0;
};

// ZU_Form_RecipientAssign: the recipients of a template form.
class CFormRcptAssignDaoRecordset : public CRecordset {
public:
    explicit CFormRcptAssignDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    std::string m_RCPT_ID;
    std::string m_STATUS;
    CDateTime m_LAST_UPDATE;
};

// ZU_TemplateGroupArea: the user's template groups.
class CTemplGroupareaDaoRecordset : public CRecordset {
public:
    explicit CTemplGroupareaDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_NODE_ID = 0;
    int m_PARENT_NODEID = 0;
    std::string m_NAME;
    std::string m_NODE_TYPE;
    bool m_FOLDER_EXPAND = false;
};

// ZU_TemplateGroupForm: a form link inside a group.
class CTemplGroupFormDaoRecordset : public CRecordset {
public:
    explicit CTemplGroupFormDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_FORM_NODEID = 0;
    int m_ORG_NODEID = 0;
};

// ZU_Checklist: checklists.
class CChecklistDaoRecordset : public CRecordset {
public:
    explicit CChecklistDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_CHECKLIST_ID = 0;
    std::string m_DESCRIPTION;
    unsigned char m_SYNC_STATUS = 0;
};

// ZU_Checklist_Item: the items of a checklist.
class CChecklistItemDaoRecordset : public CRecordset {
public:
    explicit CChecklistItemDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_CHECKLIST_ID = 0;
    int m_SEQUENCE = 0;
    std::string m_ITEM_ID;
    std::string m_DESCRIPTION;
    std::string m_FILENAME;
    bool m_COMPULSORY = false;
    bool m_ALLOW_MULTIPLE = false;
    std::string m_CUSTOM_INFORM;
    unsigned char m_SYNC_STATUS = 0;
};

// ZU_Folder: the fixed-folder definitions of the service.
class CFolderDaoRecordset : public CRecordset {
public:
    explicit CFolderDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;
    // TRUE when the fixed folder of that id and name is still published (an
    // active row in use); a database error shows E8075 and gives FALSE.
    bool Exists(int nFolderNodeId, const std::string& strName);

    int m_FOLDER_NODEID = 0;
    int m_PARENT_NODEID = 0;
    std::string m_NAME;
    bool m_CHECKABLE = false;
    bool m_AUTO_CREATABLE = true;
    int m_SORT_ORDER = 0;
    int m_ORG_TEMPLATEFOLDER_ID = 0;
    std::string m_STATUS = "A";
    unsigned char m_SYNC_STATUS = 0;
};

// ZU_Folder_ChecklistAssign: the checklists of a fixed folder by TYPE.
class CFolderChklstAssignDaoRecordset : public CRecordset {
public:
    explicit CFolderChklstAssignDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_CHECKLIST_ID = 0;
    int m_FOLDER_NODEID = 0;
    unsigned char m_TYPE = 0;
    std::string m_STATUS = "A";
    CDateTime m_LAST_UPDATE;
    unsigned char m_SYNC_STATUS = 0;
};

// ZU_System: the system table: one row per setting or switch.
class CSystemConfigDaoRecordset : public CRecordset {
public:
    explicit CSystemConfigDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    std::string m_ITEM;
    std::string m_ITEM_VALUE;
};

// ZU_Last_Syn_Date: the time of the last synchronisation of each kind.
class CLastSynDateDaoRecordset : public CRecordset {
public:
    explicit CLastSynDateDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    CDateTime m_LAST_SYN_DATE;
    std::string m_SYN_TYPE;
};

// ZU_UserAccount: the user names allowed to run the program.
class CUserAccountDaoRecordset : public CRecordset {
public:
    explicit CUserAccountDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    std::string m_USER_ID;
};

// ZU_Recipient: the recipient agencies.
class CRecipientDaoRecordset : public CRecordset {
public:
    explicit CRecipientDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    std::string m_RCPT_ID;
    std::string m_NAME;
    std::string m_COMPANY;
    std::string m_STATUS;
    CDateTime m_LAST_UPDATE;
};

// ZU_VIEWER: the viewer program of each file extension.
class CViewerDaoRecordset : public CRecordset {
public:
    explicit CViewerDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    std::string m_EXTENSION;
    std::string m_VIEWER;
    std::string m_VIEWER_TYPE;
    std::string m_VERSION;
    int m_UPTODATE = 0;
    CDateTime m_LAST_UPDATE;
    std::string m_REGISTRY_NAME;
};

// ZU_CodeFile: program files distributed by the service.
class CCodeFileDaoRecordset : public CRecordset {
public:
    explicit CCodeFileDaoRecordset(CDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int m_ID = 0;
    std::string m_FILE_NAME;
    std::string m_LOCATION;
    std::string m_STATUS;
    CDateTime m_LAST_UPDATE;
};
