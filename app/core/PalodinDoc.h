#pragma once
// The one document of the main program: the local database, the area trees, the
// paths of the data folders, the area the user works in, the login state, and
// the channel through which nodes and commands tell the views what changed.
// Every part of the program reaches it through CPalodinApp::GetDocument.

#include "Database.h"
#include "DateTime.h"
#include "Recipient.h"

#include <QObject>
#include <QPointer>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CAppConfig;
class CCodeFileRun;
class CCodeTableRun;
class CMainFrameInterface;
class CNode;
class CSyncLog;
class CProjectDoc;
class CProject;
class CProjectFolder;
class CSubmission;
class CTemplateArea;
class CTemplateForm;
class CTemplGroupRoot;
class CXmlDocument;
class CXmlNode;
struct CChecklistSyncRecord;
struct CChecklistItemSyncRecord;
struct CFolderSyncGroups;
struct CTemplateSyncGroups;
struct CTemplateSyncRun;

// Places one template form's file from the service into its place in the
// template folder: the server exchange's download of the form, which installs
// itself; tests install their own. False when the file is not in place (the
// downloader has shown why).
using TemplateFormDownloader = std::function<bool(CTemplateForm* pForm)>;
// The downloader of every document that has none of its own: the server
// exchange installs its form download here when the program starts.
void SetDefaultTemplateFormDownloader(TemplateFormDownloader downloader);

// The document's clock (CheckSyncReminder, the login's age); tests set their own.
using DocumentClock = std::function<CDateTime()>;

// What the service said of this version (CheckApplicationVersion).
enum class EVersionCheck {
    Accepted,       // the work may go on (a newer version may exist)
    Refused,        // this version may no longer be used
    RequestFailed,  // no answer was read; the request showed why
};

// Update hints, in fixed ranges per area: 1025-1123 all views, 1124-1223 the
// Work Area, 1224-1323 the Submitted Area, 1324-1423 the properties pane,
// 1424-1523 the template area, 1524-1623 the template groups.
enum : int {
    HINT_WORK_NODE_CHANGED = 1126,      // a Work Area node's record or state changed
    HINT_WORK_NODE_INSERTED = 1127,     // a new Work Area node was inserted under its parent
    HINT_WORK_NODE_REMOVING = 1128,     // a Work Area node is about to be removed
    HINT_WORK_CHILDREN_SELECTED = 1129, // the selected state of a node and its children changed
    HINT_SUBMIT_NODE_INSERTED = 1225,   // a new Submitted Area node was inserted
    HINT_SUBMIT_NODE_REMOVING = 1226,   // a Submitted Area node is about to be removed
    HINT_SUBMIT_CHILDREN_CHANGED = 1227, // a Submitted Area node's children changed
    HINT_SHOW_WORK_NODE = 1325,         // the selected Work Area node (properties pane)
    HINT_SHOW_SUBMIT_NODE = 1326,       // the selected Submitted Area node (properties pane)
    HINT_TEMPLATES_REBUILT = 1425,      // the template trees were rebuilt (no node)
    HINT_TEMPLATE_FORM_CHANGED = 1426,  // a form's local copy was downloaded again or removed
    HINT_TEMPLGROUP_NODE_REMOVING = 1525, // a template-group node is about to be removed
    HINT_TEMPLGROUP_FORM_LINKS = 1526,  // the links to a template form changed
};

// Names of the data root, the database files and the data folders.
inline constexpr char DATA_ROOT[] = "DASTREL";
inline constexpr char DATABASE_FOLDER[] = "Data";
inline constexpr char DB_TYPE_ACCESS_2000[] = "Access_2000";

class CPalodinDoc : public QObject {
    Q_OBJECT
public:
    // Builds the folder paths from the configuration's application path.
    explicit CPalodinDoc(CAppConfig& config);
    ~CPalodinDoc() override;
    CPalodinDoc(const CPalodinDoc&) = delete;
    CPalodinDoc& operator=(const CPalodinDoc&) = delete;

    // Opens the database and loads everything; false ends the start-up (its
    // message has been shown).
    bool OnNewDocument();
    // Closes the database.
    void OnCloseDocument();
    bool IsOpen() const { return m_bOpen; }

    // The main frame the document completes and reaches the wait popup through.
    void SetMainFrame(CMainFrameInterface* pFrame) { m_pFrame = pFrame; }
    CMainFrameInterface* GetMainFrame() const { return m_pFrame; }

    // The database file for a database type: DASTREL_2000.mdb for exactly
    // "Access_2000", else DASTREL_97.mdb, in <app>/DASTREL/Data.
    static std::string GetDatabaseFile(const std::string& strAppPath, const std::string& strDbType);

    // Views register themselves; GetView gives the first of a class (or derived).
    void AddView(QObject* pView);
    void RemoveView(QObject* pView);
    template <class T>
    T* GetView() const
    {
        for (const QPointer<QObject>& p : m_views)
            if (T* pView = dynamic_cast<T*>(p.data()))
                return pView;
        return nullptr;
    }

    // Tells every view that something changed (no sender: all views hear it).
    void UpdateAllViews(int nHint, CNode* pNode = nullptr);

    // Reads the area trees again from the tables: the Work Area, the Submitted
    // Area, the template trees (then hint 1425) and the template groups. Each tree
    // is emptied first, so a reload never doubles a node.
    bool LoadAreas();
    // TRUE when ZU_UserAccount is empty or lists the name (without regard to case).
    bool CheckUserAccount(const std::string& strUserName);
    bool LoadSystemSettings();
    // Appends a new CRecipient for each active recipient, in table order; the
    // caller frees them.
    static void GetAllRecipients(CRecipientList& list);
    // The active recipients' names joined with "; "; a single blank when none.
    static std::string GetAllRecipientNames();
    // The first free dependency-group id (1..8000) of the area; 0 when all are
    // taken or the table cannot be read.
    int GetNextDependId(bool bWorkArea);
    bool LookupViewer(const std::string& strExtension, std::string& strViewer);
    bool GetLastSyncDate(CDateTime& date, const std::string& strSyncType);
    void SetLastSyncDate(const CDateTime& date, const std::string& strSyncType);

    // The Edit commands, routed by the active area to its tree; the OnUpdate
    // functions say whether the command is enabled.
    void OnEditCopy();
    bool OnUpdateEditCopy();
    void OnEditCut();
    bool OnUpdateEditCut();
    void OnEditDelete();
    bool OnUpdateEditDelete();
    void OnEditSelectAll();
    bool OnUpdateEditSelectAll();
    // File New, Open and Save are never offered.
    static bool OnUpdateFileCommand() { return false; }

    // Requests to the service (defined with the servlet request layer in the
    // exchange library).
    bool GenerateProjectRefNo(std::string& strProjectRef);
    bool RegisterProject(const std::string& strProjectRef, const std::string& strNodeName);
    bool RequestApplicationVersion(bool& bCompatible, bool& bUpgrade);
    // The submission's requests (defined with the submission run). The project
    // is used only with Project_On (its reference goes as PROJECTREFNO).
    // RequestSubmissionNo puts the number into the submission's name;
    // UploadSubmissionFile sends the local file under the name strFileName
    // ("XMLFILE" or "DATAFILE"); RequestStartWorkflow starts the service's
    // workflow on the submission its name numbers.
    bool RequestSubmissionNo(CProject* pProject, CSubmission* pSubmission);
    bool UploadSubmissionFile(CProject* pProject, CSubmission* pSubmission, const std::string& strFileType,
                              const std::string& strFileName, const std::string& strLocalFile);
    bool RequestStartWorkflow(CProject* pProject, CSubmission* pSubmission);

    // Downloads of the service into the Temp folder (defined in the exchange
    // library's synchronisation). The synchronisation file of a type
    // ("CHECKLIST", "TEMPLATELIST", "ZUFOLDER", "CODETABLES", "CODEFILES", any
    // case), with LASTSYNCDATE when the date text is not empty.
    bool DownloadSyncFile(const std::string& strType, const std::string& strLastSyncDate,
                          const std::string& strLocalFile);
    // The form's file, placed read-only at the form's place in its template
    // folder when it is an XFDL document.
    bool DownloadTemplateForm(CTemplateForm* pForm);
    bool DownloadCodeFile(long nFileId, const std::string& strFileName);
    // The code file's detached signature as Temp/<file name>.p7s.
    bool DownloadCodeFileSignature(long nFileId, const std::string& strFileName);
    // The project list as Temp/<file name>, when it is a zuroot document.
    bool DownloadProjectList(const std::string& strFileName);
    // The project's profile as Temp/MasterProfile.XML, when it is a zuroot document.
    bool DownloadProjectProfile(const std::string& strProjectRef);

    // The synchronisation kinds: each writes its lines into the sync log and
    // changes its tables, with the new last-sync date, in one transaction.
    bool SyncChecklists(CSyncLog& log, bool bSinceLastSync);
    bool SyncTemplates(CSyncLog& log, bool bSinceLastSync, bool bUpdateLocalForms);
    bool SyncFolders(CSyncLog& log, bool bSinceLastSync);
    // Their appliers and readers, run inside the kind's transaction: false (or a
    // database exception) rolls the kind back.
    bool ApplyChecklistSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental);
    bool ReadChecklistElement(const CXmlNode& element, CChecklistSyncRecord& checklist,
                              std::vector<CChecklistItemSyncRecord>& items);
    bool ApplyTemplateSync(CXmlDocument& doc, CSyncLog& log, CTemplateSyncRun& run, bool bIncremental);
    bool ApplyTemplateArea(const CXmlNode& area, CSyncLog& log, CTemplateSyncRun& run, bool bPublish);
    bool ReadTemplateGroups(const CXmlNode& area, CTemplateSyncGroups& groups);
    bool ApplyFolderSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental);
    bool ReadFolderGroups(CXmlDocument& doc, CFolderSyncGroups& groups);
    // The code tables: one transaction for the file; a refused table is passed
    // over, a value a column cannot take fails the kind (by its exception).
    bool SyncCodeTables(CSyncLog& log, bool bSinceLastSync);
    bool ApplyCodeTableSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental, CCodeTableRun& run);
    bool ApplyCodeTable(const CXmlNode& table, CSyncLog& log, bool bIncremental, CCodeTableRun& run);
    bool ApplyCodeTableRecords(const CXmlNode& group, CSyncLog& log, const std::string& strTable, bool bIncremental,
                               CCodeTableRun& run);
    // Appends the columns of the table's primary key in the key's order; false
    // when it has none or cannot be read.
    bool GetPrimaryKeyColumns(const std::string& strTable, std::vector<std::string>& columns);
    // The code files: each record placed and stored by itself; a record that
    // fails is logged and keeps the kind's old date.
    bool SyncCodeFiles(CSyncLog& log, bool bSinceLastSync);
    bool ApplyCodeFileSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental, CCodeFileRun& run);
    bool ApplyCodeFile(const CXmlNode& record, CSyncLog& log, bool bIncremental, CCodeFileRun& run);

    // The runs of the server exchange (defined there). Synchronize: every
    // synchronisation step; TRUE when all succeeded. Submit: prepares and runs
    // a submission of the work folders, or resumes the outstanding one
    // (bResume) with the user who made it. RunOutstandingSubmission: offers the
    // outstanding submission, if any (*pbFound), to resume (*pbResumed) or
    // remove; TRUE also when there is none.
    bool Synchronize();
    bool Submit(const std::vector<CProjectFolder*>& folders, bool bResume, bool bNewRun, CSubmission* pSubmission);
    bool RunOutstandingSubmission(bool* pbFound, bool* pbResumed);

    // ---- the gate to the service and the periodic check -----------------
    // Logs in when needed: without bForce a login younger than the configured
    // minutes stands. With a user id (a resumed submission) the dialog offers
    // that id alone with an empty password. TRUE only when the login library
    // logged in and names a user (the given one, without regard to case).
    bool EnsureServerLogin(bool bForce, const std::string& strUserId);
    // Asks the service about this version and raises the forced-update flag:
    // 2 when a newer compatible version exists, 1 when this one is refused.
    EVersionCheck CheckApplicationVersion();
    // For the runs that ask the service: TRUE when the version is accepted. A
    // refusal shows E8650 and closes the program; a failed request only ends
    // the caller's work.
    bool PassVersionCheck();
    // The frame's timer: the synchronisation reminder when it is due, and the
    // outstanding submission offered once per run.
    void CheckSyncReminder();
    void SetClock(DocumentClock clock) { m_clock = std::move(clock); }
    CDateTime Now() const;

    // ---- commands ----------------------------------------------------------
    void OnSynchronize();
    void OnResumeOutstanding();
    void OnRemoveOutstanding();
    void OnViewOutstanding();
    bool OnUpdateOutstanding() const { return m_bOutstanding; }
    void OnExportProject();
    void OnImportProject();
    void OnExport();
    void OnImport();
    void OnContacts();

    // TRUE (and m_bOutstanding) while the Submitted Area holds an outstanding
    // submission; no message of its own.
    bool CheckOutstandingSubmission();
    // The frame's wait popup.
    void ShowWaitMessage(const std::string& text);
    void HideWaitMessage();
    // Signs or takes the originals out of the work files; nothing for an empty list.
    void SignOrExtractFiles(const std::vector<CProjectDoc*>& files, bool bSign, bool bRemoveSigned);

    // Lets the forms component validate the forms before they are signed: TRUE
    // when nothing was found or the user chose to go on. The component empties
    // the list.
    bool ValidateForms(std::vector<std::string>* paths);

    // The logon name of the user running the program, from the system's user
    // database (at most 100 characters).
    static std::string GetOsUserName();

    // The configuration the document was made with.
    CAppConfig& GetConfig() const { return m_config; }

    // Empties a table for the synchronisation: mode 0 every row, 1 the rows in
    // use (SYNC_STATUS=0), 2 the staged rows (SYNC_STATUS<>0). Only a table of
    // the database's own schema is touched; any other name or mode runs nothing.
    // False, without a message, when nothing ran or the statement failed.
    bool DeleteTableRows(const std::string& strTable, int nMode);
    // Makes the staged rows (SYNC_STATUS=1) of a table of the schema current (0);
    // deletion markers (2) stay. False, without a message, for any other name or
    // when the statement failed.
    bool ResetSyncStatus(const std::string& strTable);
    // Opens an existing file for viewing (with the project's profile file when
    // given): with bOpenWith through the desktop, otherwise with the viewer of
    // its extension or the desktop's program for its type. A missing file opens
    // nothing.
    void OpenFile(const std::string& strFilePath, const std::string& strProfilePath, bool bOpenWith);

    // The download of template forms (see TemplateFormDownloader); an empty
    // function removes it.
    void SetTemplateFormDownloader(TemplateFormDownloader downloader) { m_templateFormDownloader = std::move(downloader); }
    // Asks the installed downloader (the document's own, else the default) to put
    // the form's file in place; false when none is installed or it failed.
    bool FetchTemplateForm(CTemplateForm* pForm);

    CDatabase m_database;
    bool m_bSyncReminder = true;
    std::string m_strLoginUserId;
    bool m_bLoggedIn = false;
    std::time_t m_timeLogin = 0;
    // The area roots; each area's root takes its own class as the area is built.
    CTemplateArea* m_pTemplateArea = nullptr;
    CNode* m_pWorkArea = nullptr;
    CNode* m_pSubmittedArea = nullptr;
    CTemplGroupRoot* m_pTemplGroupRoot = nullptr;
    bool m_bOutstanding = false;
    bool m_bRunOutstanding = true;
    int m_nActiveArea = 0;
    std::string m_strWorkFolder;
    std::string m_strTemplateFolder;
    std::string m_strSubmitFolder;
    std::string m_strTempFolder;
    std::string m_strXmlFolder;
    std::string m_strProfileFolder;
    std::string m_strDataRoot = DATA_ROOT;
    // The folder of the file each import command chose last (empty: the Temp folder).
    std::string m_strLastImportFolder;
    std::string m_strLastImportProjectFolder;

signals:
    // Every view hears every hint; pNode may be null.
    void ViewUpdate(int nHint, CNode* pNode);

private:
    bool ChooseImportFile(const char* pszTitle, std::string& strLastFolder, std::string& strPath);

    CAppConfig& m_config;
    CMainFrameInterface* m_pFrame = nullptr;
    DocumentClock m_clock;
    TemplateFormDownloader m_templateFormDownloader;
    std::vector<QPointer<QObject>> m_views;
    bool m_bOpen = false;
};
