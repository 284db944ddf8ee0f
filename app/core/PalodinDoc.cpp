/*
 * Opens the program's database, loads the trees of its areas and serves the rest of the program
 * with settings, recipients, ids, synchronisation dates and Edit commands. OnNewDocument sets the
 * order: the database is opened and registered for DocDatabase(), which the queries here use, then
 * the settings are read, the user is checked, and only then are the areas loaded and unfinished
 * work recovered. Changes reach the views through the ViewUpdate signal, while Edit commands go
 * through the main frame to the tree of the active area. Without a frame the document still opens,
 * and Edit commands do nothing.
 */
#include "PalodinDoc.h"

#include "AppConfig.h"
#include "AppDatabase.h"
#include "BinLibrary.h"
#include "DbAccess.h"
#include "Formaris.h"
#include "FrameInterface.h"
#include "HoldingFolder.h"
#include "Node.h"
#include "submitted/SubmissionManager.h"
#include "templates/TemplateArea.h"
#include "templates/TemplGroup.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "StringUtil.h"
#include "SystemSettingRules.h"

#include <QApplication>
#include <QCursor>
#include <pwd.h>
#include <unistd.h>

#include <bitset>

namespace {

// Highest id GetNextDependId hands out. Its bitset has one slot more so that an id can be used
// directly as the index; slot 0 stays unused.
constexpr int kMaxDependId = 8000;
constexpr std::size_t kMaxUserName = 100;

// The wait cursor for as long as the object lives (only with a GUI).
class CWaitCursor {
public:
    CWaitCursor()
    {
        // The cast gives null when there is no application object or only a console one. Override
        // cursors need a QApplication, so then nothing is set.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_bSet = true;
        }
    }
    ~CWaitCursor()
    {
        // Qt stacks override cursors, so restoring without having set one could remove a cursor
        // that belongs to other code.
        if (m_bSet)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_bSet = false;
};

} // namespace

CPalodinDoc::CPalodinDoc(CAppConfig& config) : m_config(config)
{
    // The roots get id 0, which no allocated node has because free ids start at 1. The constructor
    // does not open the database; OnNewDocument does that and then fills the areas.
    m_pTemplateArea = new CTemplateArea(this);
    m_pWorkArea = new CProjectManager(this, 0, "Work Area");
    m_pSubmittedArea = new CSubmissionManager(this, 0, "Submitted Area");
    m_pTemplGroupRoot = new CTemplGroupRoot(this, 0, "Template Group Area");

    // The folders are fixed here, so the application path must already be in the configuration
    // when the document is built. InitInstance reads it first for that reason.
    const std::string root = config.m_strAppPath + "/" + m_strDataRoot;
    m_strWorkFolder = root + "/work";
    m_strTemplateFolder = root + "/Template";
    m_strSubmitFolder = root + "/submit";
    m_strTempFolder = root + "/Temp";
    m_strXmlFolder = root + "/XML";
    m_strProfileFolder = root + "/ProjectProfile";
}

CPalodinDoc::~CPalodinDoc()
{
    // Closing first takes m_database out of the global pointer before the member is destroyed.
    // Deleting a root then deletes its whole subtree.
    if (m_bOpen)
        OnCloseDocument();
    delete m_pWorkArea;
    delete m_pTemplateArea;
    delete m_pSubmittedArea;
    delete m_pTemplGroupRoot;
}

std::string CPalodinDoc::GetDatabaseFile(const std::string& strAppPath, const std::string& strDbType)
{
    // A type other than DB_TYPE_ACCESS_2000, an empty one included, selects the 97 file.
    const char* pszFile = strDbType == DB_TYPE_ACCESS_2000 ? "DASTREL_2000.mdb" : "DASTREL_97.mdb";
    return strAppPath + "/" + DATA_ROOT + "/" + DATABASE_FOLDER + "/" + pszFile;
}

bool CPalodinDoc::OnNewDocument()
{
    // The program's folder is not put on the search path: the programs of BIN
    // are started by their absolute paths.
    {
        CWaitCursor wait;
        try {
            // The password is the installation's setting; the file itself is
            // protected by its permissions.
            m_database.Open(GetDatabaseFile(m_config.m_strAppPath, m_config.m_strDbType));
        } catch (const CDbException& e) {
            ReportDaoException(e);
            return false;
        }
    }
    // Must come before the settings, the user check and the areas, since they reach the database
    // through DocDatabase().
    SetDocDatabase(&m_database);
    m_bOpen = true;

    // A failure here does not stop the start; the configuration keeps the values it had.
    LoadSystemSettings();

    if (m_pFrame != nullptr) {
        m_pFrame->FillShortcutBar();
        m_pFrame->CreateToolBars();
        m_pFrame->PruneMenus();
    }

    // The accounts are in the database, so the check has to wait until it is open, but it comes
    // before LoadAreas so that a refused user gets no area loaded. Closing here also clears
    // m_bOpen, so the destructor does not close a second time.
    if (!CheckUserAccount(GetOsUserName())) {
        ShowMessage("E8074 - Illegal user account. This user is not allowed to access the Application.");
        OnCloseDocument();
        return false;
    }

    LoadAreas();
    // A deletion the last session did not finish is put back or completed.
    static_cast<CSubmissionManager*>(m_pSubmittedArea)->RecoverHeldData();
    // So is the replacement of a file by an import.
    RecoverKeptFiles();
    // What the last session deleted can no longer be restored.
    static_cast<CProjectManager*>(m_pWorkArea)->PurgeDeletedNodes();
    return true;
}

void CPalodinDoc::OnCloseDocument()
{
    // The global pointer is cleared only if it still names this document's database, so one
    // registered by other code is left alone. It goes before Close so that nobody is handed a
    // closed database.
    if (GetDocDatabase() == &m_database)
        SetDocDatabase(nullptr);
    m_database.Close();
    m_bOpen = false;
}

void CPalodinDoc::AddView(QObject* pView)
{
    // The list holds QPointers and does not own the views; an entry turns null by itself when its
    // view is destroyed. Adding a view twice stores it twice.
    if (pView != nullptr)
        m_views.emplace_back(pView);
}

void CPalodinDoc::RemoveView(QObject* pView)
{
    // Entries of views already destroyed are dropped on the way, as are repeated entries of the
    // same view.
    std::erase_if(m_views, [pView](const QPointer<QObject>& p) { return p.isNull() || p.data() == pView; });
}

void CPalodinDoc::UpdateAllViews(int nHint, CNode* pNode)
{
    // Views are reached through the signal, not through m_views, so a view hears of a change only
    // if it is connected to ViewUpdate.
    emit ViewUpdate(nHint, pNode);
}

namespace {

// Deletes every child of a root; the root stays.
void ClearChildren(CNode* pRoot)
{
    // Each node owns its next sibling, so deleting the first child removes the whole chain. The
    // pointer must then be reset, or the root's destructor would delete the same nodes again.
    delete pRoot->m_pFirstChild;
    pRoot->m_pFirstChild = nullptr;
}

} // namespace

bool CPalodinDoc::LoadAreas()
{
    // Each root drops what it held (children and clipboard) and loads its area
    // again, so a reload after a synchronisation or an import doubles nothing.
    static_cast<CProjectManager*>(m_pWorkArea)->Refresh();
    static_cast<CSubmissionManager*>(m_pSubmittedArea)->Refresh();
    m_pTemplateArea->ClearTrees();
    m_pTemplateArea->LoadTrees();
    // Sent once the new trees stand, since the nodes the views showed before were dropped by
    // ClearTrees.
    UpdateAllViews(HINT_TEMPLATES_REBUILT, nullptr);
    ClearChildren(m_pTemplGroupRoot);
    // The returned value speaks for the template group area alone; the outcome of the other areas
    // is not part of it.
    return m_pTemplGroupRoot->Refresh();
}

namespace {

// The table of the database's own schema that the name means (without regard
// to case), its stored spelling quoted; empty when there is none. No caller's
// text becomes SQL.
std::string SchemaTableIdentifier(const std::string& strTable)
{
    // The underscore is escaped because LIKE would otherwise take it as any one character. The
    // caller's name is bound as a parameter and only compared.
    const std::vector<CDbRow> rows =
        DocDatabase().Query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                            "ESCAPE '\\' AND name=? COLLATE NOCASE",
                            {strTable});
    return rows.size() == 1 ? QuoteIdentifier(rows.front()[0].AsText()) : std::string();
}

TemplateFormDownloader& DefaultTemplateFormDownloader()
{
    // Built at the first call, so it can be set from start-up code regardless of the order in
    // which static objects are initialised. It is empty until then.
    static TemplateFormDownloader downloader;
    return downloader;
}

} // namespace

void SetDefaultTemplateFormDownloader(TemplateFormDownloader downloader)
{
    DefaultTemplateFormDownloader() = std::move(downloader);
}

bool CPalodinDoc::DeleteTableRows(const std::string& strTable, int nMode)
{
    // Indexed by nMode: 0 deletes all rows, 1 those with status 0, 2 those with another status. A
    // NULL status matches neither 1 nor 2. The range check below keeps the index inside the array.
    static const char* const kConditions[] = {"", " WHERE SYNC_STATUS=0", " WHERE SYNC_STATUS<>0"};
    if (nMode < 0 || nMode > 2)
        return false;
    return AccessTableQuietly(false, [&] {
        const std::string table = SchemaTableIdentifier(strTable);
        if (table.empty())
            return false;
        DocDatabase().Execute("DELETE FROM " + table + kConditions[nMode]);
        return true;
    });
}

bool CPalodinDoc::ResetSyncStatus(const std::string& strTable)
{
    return AccessTableQuietly(false, [&] {
        const std::string table = SchemaTableIdentifier(strTable);
        if (table.empty())
            return false;
        // Only status 1 goes back to 0; other values stay. The result is true even when no row had
        // status 1.
        DocDatabase().Execute("UPDATE " + table + " SET SYNC_STATUS=0 WHERE SYNC_STATUS=1");
        return true;
    });
}

void CPalodinDoc::OpenFile(const std::string& strFilePath, const std::string& strProfilePath, bool bOpenWith)
{
    OpenFileForViewing(strFilePath, strProfilePath, bOpenWith);
}

bool CPalodinDoc::FetchTemplateForm(CTemplateForm* pForm)
{
    if (pForm == nullptr)
        return false;
    // The document's own downloader takes precedence and its answer is final: when it returns
    // false, the default one is not tried. The default is looked up at each call, so one installed
    // later still takes effect.
    if (m_templateFormDownloader)
        return m_templateFormDownloader(pForm);
    const TemplateFormDownloader& fallback = DefaultTemplateFormDownloader();
    return fallback && fallback(pForm);
}

bool CPalodinDoc::CheckUserAccount(const std::string& strUserName)
{
    return AccessTable("ZU_UserAccount", false, [&] {
        CUserAccountDaoRecordset rs(&DocDatabase());
        rs.Open();
        // An account table without rows admits every user; the restriction begins with the first
        // row.
        if (rs.IsEOF())
            return true;
        for (; !rs.IsEOF(); rs.MoveNext())
            if (EqualsNoCase(rs.m_USER_ID, strUserName))
                return true;
        return false;
    });
}

bool CPalodinDoc::LoadSystemSettings()
{
    return AccessTable("ZU_SYSTEM", false, [&] {
        CSystemConfigDaoRecordset rs(&DocDatabase());
        rs.SetFilter("Status=?", "A");
        rs.Open();
        // A stored value outside the program's rules gives the default: the
        // server's address and the servlet path go into every request, the
        // split size and the interval into the submission and the reminder.
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string& item = rs.m_ITEM;
            const std::string& value = rs.m_ITEM_VALUE;
            // A rejected value resets its setting to the default, while an item without an active
            // row leaves the configuration untouched. If an item has several active rows, the last
            // one read wins.
            const bool bAccepted = IsAcceptedSystemSetting(item, value);
            if (EqualsNoCase(item, "UD_SERVER_INFO_WITHPROTOCOL"))
                m_config.m_strServerInfo = bAccepted ? value : std::string();
            else if (EqualsNoCase(item, "UD_Servlet_Info"))
                m_config.m_strServletInfo = bAccepted ? value : std::string();
            else if (EqualsNoCase(item, "SPLIT_SIZE"))
                m_config.m_nSplitSize = bAccepted ? AtoI(value) : DEFAULT_SPLIT_SIZE;
            else if (EqualsNoCase(item, "Days_Sync_Remind_Interval"))
                m_config.m_nSyncRemindDays = bAccepted ? AtoI(value) : DEFAULT_SYNC_REMIND_DAYS;
            else if (EqualsNoCase(item, "Application_Title"))
                m_config.m_strAppTitle = value;
        }
        return true;
    });
}

// Appends to the list without clearing it. The caller owns the new recipients and releases them
// with FreeRecipientList, as GetAllRecipientNames does.
void CPalodinDoc::GetAllRecipients(CRecipientList& list)
{
    AccessTable("ZU_RECIPIENT", [&] {
        CRecipientDaoRecordset rs(&DocDatabase());
        rs.SetFilter("STATUS=?", "A");
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            list.push_back(new CRecipient(rs.m_RCPT_ID));
    });
}

std::string CPalodinDoc::GetAllRecipientNames()
{
    CRecipientList list;
    GetAllRecipients(list);
    std::string names;
    for (const CRecipient* pRecipient : list) {
        if (!names.empty())
            names += "; ";
        names += pRecipient->GetName();
    }
    FreeRecipientList(list);
    return names.empty() ? " " : names;
}

// Marks the used ids and returns the lowest gap: with 1, 2 and 4 stored it gives 3. It returns 0
// when the range is full or the table cannot be read. Nothing is reserved, so a second call before
// the row is stored returns the same id.
int CPalodinDoc::GetNextDependId(bool bWorkArea)
{
    return AccessTableQuietly(0, [&] {
        std::bitset<kMaxDependId + 1> used;
        CFileDependDaoRecordset rs(&DocDatabase());
        // The two areas are numbered separately, so the same id may be in use in both.
        rs.SetFilter("Area=?", bWorkArea ? 0 : 1);
        rs.Open();
        // Stored ids outside 1..8000 are not handed out by the program; they
        // take no id of the range.
        for (; !rs.IsEOF(); rs.MoveNext())
            if (rs.m_DEPEND_ID >= 1 && rs.m_DEPEND_ID <= kMaxDependId)
                used.set(static_cast<std::size_t>(rs.m_DEPEND_ID));
        for (int id = 1; id <= kMaxDependId; ++id)
            if (!used.test(static_cast<std::size_t>(id)))
                return id;
        return 0;
    });
}

bool CPalodinDoc::LookupViewer(const std::string& strExtension, std::string& strViewer)
{
    return AccessTable("ZU_VIEWER", false, [&] {
        CViewerDaoRecordset rs(&DocDatabase());
        rs.SetFilter("Extension=? and Status=?", strExtension, "A");
        rs.Open();
        // An extension without an active viewer still returns true and leaves strViewer as it was,
        // so the caller should clear it beforehand to notice that case.
        if (!rs.IsEOF())
            strViewer = rs.m_VIEWER;
        return true;
    });
}

bool CPalodinDoc::GetLastSyncDate(CDateTime& date, const std::string& strSyncType)
{
    return AccessTable("ZU_Last_Syn_Date", false, [&] {
        CLastSynDateDaoRecordset rs(&DocDatabase());
        rs.SetFilter("SYN_TYPE=?", strSyncType);
        rs.Open();
        // Without a row for this type the result is false and date is not touched.
        if (rs.IsEOF())
            return false;
        date = rs.m_LAST_SYN_DATE;
        return true;
    });
}

void CPalodinDoc::SetLastSyncDate(const CDateTime& date, const std::string& strSyncType)
{
    AccessTable("ZU_Last_Syn_Date", [&] {
        CTransaction transaction(DocDatabase());
        CLastSynDateDaoRecordset rs(&DocDatabase());
        rs.SetFilter("SYN_TYPE=?", strSyncType);
        rs.Open();
        // Adds the row at the first synchronisation of a type and changes it afterwards, which
        // keeps one row per type. The type is written in both cases because a new row needs it.
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_LAST_SYN_DATE = date;
        rs.m_SYN_TYPE = strSyncType;
        rs.Update();
        rs.Close();
        transaction.Commit();
    });
}

// ---- Edit routing --------------------------------------------------------------

namespace {

// The tree that an Edit command of the active area goes to; none for the
// areas that do not take it.
CAreaTreeInterface* TreeOf(CMainFrameInterface* pFrame, int nArea)
{
    // There is no frame when the program runs without a screen; the Edit handlers then find no
    // tree and do nothing.
    if (pFrame == nullptr)
        return nullptr;
    return pFrame->GetAreaTree(nArea);
}

} // namespace

void CPalodinDoc::OnEditCopy()
{
    if (m_nActiveArea == AREA_TEMPLGROUP)
        return;
    if (CAreaTreeInterface* pTree = TreeOf(m_pFrame, m_nActiveArea))
        pTree->OnCopy();
}

bool CPalodinDoc::OnUpdateEditCopy()
{
    // Repeats the area test of OnEditCopy so that the command is offered only where it has an
    // effect. The other update handlers pair with their commands in the same way.
    if (m_nActiveArea == AREA_TEMPLGROUP)
        return false;
    CAreaTreeInterface* pTree = TreeOf(m_pFrame, m_nActiveArea);
    return pTree != nullptr && pTree->CanCopy();
}

void CPalodinDoc::OnEditCut()
{
    if (m_nActiveArea != AREA_WORK)
        return;
    if (CAreaTreeInterface* pTree = TreeOf(m_pFrame, AREA_WORK))
        pTree->OnCut();
}

bool CPalodinDoc::OnUpdateEditCut()
{
    if (m_nActiveArea != AREA_WORK)
        return false;
    CAreaTreeInterface* pTree = TreeOf(m_pFrame, AREA_WORK);
    // Cut has no test of its own: whatever the tree can copy may also be cut, but only in the work
    // area.
    return pTree != nullptr && pTree->CanCopy();
}

void CPalodinDoc::OnEditDelete()
{
    // Delete is not limited by area here; the tree of the active area decides through CanDelete
    // what the command is offered for.
    if (CAreaTreeInterface* pTree = TreeOf(m_pFrame, m_nActiveArea))
        pTree->OnDelete();
}

bool CPalodinDoc::OnUpdateEditDelete()
{
    CAreaTreeInterface* pTree = TreeOf(m_pFrame, m_nActiveArea);
    return pTree != nullptr && pTree->CanDelete();
}

void CPalodinDoc::OnEditSelectAll()
{
    if (m_nActiveArea != AREA_WORK)
        return;
    if (CAreaTreeInterface* pTree = TreeOf(m_pFrame, AREA_WORK))
        pTree->OnSelectAll();
}

bool CPalodinDoc::OnUpdateEditSelectAll()
{
    if (m_nActiveArea != AREA_WORK)
        return false;
    CAreaTreeInterface* pTree = TreeOf(m_pFrame, AREA_WORK);
    return pTree != nullptr && pTree->CanSelectAll();
}

std::string CPalodinDoc::GetOsUserName()
{
    // The account's name from the user database: an environment variable could
    // name anybody.
    std::string name;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pwd {};
    passwd* pResult = nullptr;
    // A return of 0 with a null result means the user has no entry, so both are tested. The name
    // points into the buffer and is copied before the buffer goes. On failure the name stays
    // empty.
    if (getpwuid_r(geteuid(), &pwd, buffer.data(), buffer.size(), &pResult) == 0 && pResult != nullptr &&
        pResult->pw_name != nullptr)
        name = pResult->pw_name;
    if (name.size() > kMaxUserName)
        name.resize(kMaxUserName);
    return name;
}

bool CPalodinDoc::ValidateForms(std::vector<std::string>* paths)
{
    // The forms component is opened at the first validation.
    const auto pfnValidate = VARNEL_BIN_EXPORT(FORMARIS_LIBRARY_FILE, PEFormValidate);
    if (pfnValidate == nullptr) {
        ReportMissingBinLibrary();
        return false;
    }
    // The component reports success as 0, which becomes true here. False therefore means either a
    // failed validation or a library that could not be used; only the latter is reported by this
    // method.
    return pfnValidate(paths) == 0;
}
