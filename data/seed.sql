-- The rows of a new installation's local database: every setting and switch of
-- the system table with its default, active. The switches are written as 0 or
-- 1, since an empty value counts as on. The server address is a placeholder
-- that the maker of the application folder replaces.
-- Runs with the sqlite3 shell after schema.sql.

BEGIN;

INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES
    ('Encrypt_On', '0', 'A'),
    ('File_Dependency_On', '0', 'A'),
    ('Display_Submission_Summary_On', '0', 'A'),
    ('Correspondence_On', '0', 'A'),
    ('AllowAddFileInCurSubFolder_On', '0', 'A'),
    ('XML_ZUSUBMISSION', '', 'A'),
    ('XML_ZUSUBMISSIONZIP', '', 'A'),
    ('XML_ZUCORRESPONDENCE', '', 'A'),
    ('XML_ZUCORRESPONDENCEZIP', '', 'A'),
    ('CallExPreLVSubmChk_On', '0', 'A'),
    ('CallExPostLVSubmChk_On', '0', 'A'),
    ('Synchronize_CodeFile_On', '0', 'A'),
    ('SendProjectProfileInSubm_On', '0', 'A'),
    ('CreateProject_On', '0', 'A'),
    ('AllowNoneChecklist_On', '0', 'A'),
    ('RemoveEmptySubmitFolder_On', '0', 'A'),
    ('FormPublish_On', '0', 'A'),
    ('Billing_On', '0', 'A'),
    ('Project_On', '1', 'A'),
    ('Case_On', '0', 'A'),
    ('Recipient_On', '1', 'A'),
    ('Workarea_SelFile_Checkbox_On', '1', 'A'),
    ('Drag_TemplateFolder_On', '1', 'A'),
    ('CHECKLIST_ON', '0', 'A'),
    ('COMPRESS_ON', '1', 'A'),
    ('SUBFOLDER_ON', '0', 'A'),
    ('CONTACT_LIST_ON', '0', 'A'),
    ('VIEWER_TABLE_ON', '1', 'A'),
    ('VIEWER_REGISTRY_ON', '1', 'A'),
    ('TEMPLGROUP_AREA_ON', '0', 'A'),
    ('TEMPLGROUP_DEFINEDBYSERVER_ON', '0', 'A'),
    ('AllowAlterFolderStruct', '0', 'A'),
    ('Checklist_Label_Color', 'BLACK', 'A'),
    ('Checklist_Item_Lines', '1', 'A'),
    ('UD_SERVER_INFO_WITHPROTOCOL', 'http://127.0.0.1:0', 'A'),
    ('UD_Servlet_Info', '', 'A'),
    ('SPLIT_SIZE', '10', 'A'),
    ('Days_Sync_Remind_Interval', '14', 'A'),
    ('Application_Title', 'Varnel', 'A');

-- ZU_UserAccount stays empty: every user may run the program.
DELETE FROM ZU_UserAccount;

COMMIT;
