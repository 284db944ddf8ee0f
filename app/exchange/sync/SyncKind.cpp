/*
 * Carries one kind of synchronisation from the request to the commit. RunSyncKind takes the kind's
 * texts and flags from a table, downloads the file, checks its size and hands it to the caller's
 * applier by one of three routes: streamed, record by record, or loaded whole within one
 * transaction. The kind's date is stored only after the applier succeeded. Appliers report their
 * rows through SyncRowWritten; the row count and the step hook are shared by the whole program
 * without a lock, so runs must not overlap.
 */
#include "SyncKind.h"

#include "AppConfig.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SyncLog.h"
#include "XmlUtility.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Filled by position, so a new field needs a value at the same place in each entry. A null wait
// text means no message before the download, and an empty table list means no leftover rows are
// cleared before the applier runs.
const CSyncKindInfo kKinds[] = {
    {ESyncKind::Checklists, "CHECKLIST", "CHECKLIST", "ZU_Checklist.XML", {"ZU_CHECKLIST", "ZU_CHECKLIST_ITEM"},
     nullptr, "E8207 - Unable to download checklist data file",
     "Updating checklist information to database.\nPlease wait...", "E8200 - Synchronisation terminated with errors.",
     "\nSychronize checklist begin\n", "Sychronize checklist end -- successful\n",
     "Sychronize checklist end -- failed\n", false, false, false},
    {ESyncKind::Templates, "TEMPLATELIST", "TEMPLATE", "ZU_TemplateList.XML", {}, nullptr,
     "E8205 - Unable to download template data file", "Updating template information to database.\nPlease wait...",
     "E8200 - Synchronisation terminated with errors.", "\nSychronize template data begin\n",
     "Sychronize template data end -- successful\n", "Sychronize template data end -- failed\n", false, false, false},
    {ESyncKind::Folders, "ZUFOLDER", "ZUFOLDER", "ZU_Folder.XML", {"ZU_FOLDER", "ZU_FOLDER_CHECKLISTASSIGN"},
     "Downloading ZU_FOLDER information.\nPlease wait...", "E8206 - Unable to download ZU_Folder data file",
     "Updating ZU_Folder information to database.\nPlease wait...",
     "E8220 - Unable to complete synchronisation of ZU_folder data.", "\nSychronize ZU_FOLDER begin\n",
     "Sychronize ZU_FOLDER end -- successful\n", "Sychronize ZU_FOLDER end -- failed\n", true, false, false},
    {ESyncKind::CodeTables, "CODETABLES", "CODETABLES", "ZU_CodeTables.XML", {}, nullptr,
     "E8204 - Unable to download code_table data file", "Updating code table information to database.\nPlease wait...",
     "E8200 - Synchronisation terminated with errors.", "\nSychronize code tables begin\n",
     "Sychronize code tables end -- successful\n", "Sychronize code tables end -- failed\n", false, false, true},
    {ESyncKind::CodeFiles, "CODEFILES", "CODEFILES", "ZU_CodeFiles.XML", {}, nullptr,
     "E8208 - Unable to download code_file data file", "Updating code table information to database.\nPlease wait...",
     "E8200 - Synchronisation terminated with errors.", "\nSychronize code files begin\n",
     "Sychronize code files end -- successful\n", "Sychronize code files end -- failed\n", false, true, false},
};

// A static inside the function is built on first use, so a hook can be set at any moment of the
// start-up. It may be empty, which is why the callers test it before calling.
SyncStepHook& StepHook()
{
    static SyncStepHook hook;
    return hook;
}

// Rows reported since the current run began; RunSyncKind sets it back to 0 before the applier
// starts.
int g_nRowsWritten = 0;

// Reads the file when it is not larger than the setting allows. The service's
// files never declare a document type.
bool LoadSyncFile(CXmlDocument& xml, const fs::path& path, long long nMaxBytes)
{
    // The error_code form keeps a missing file from throwing: this runs before RunSyncKind's try
    // block. The size is tested before loading, so an oversized file is never parsed; one of
    // exactly nMaxBytes passes.
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || static_cast<long long>(size) > nMaxBytes)
        return false;
    return xml.LoadFile(path, CXmlDocument::kRefuseDocumentType);
}

// The check for streamed kinds, which are not loaded here. Whether the content parses shows only
// in ApplyStream, which reports Unreadable.
bool IsReadableSize(const fs::path& path, long long nMaxBytes)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return !ec && static_cast<long long>(size) <= nMaxBytes;
}

// The file's synchronisation date: zuroot/synchronization_date, read as a
// numeric date; invalid when either is missing.
CDateTime ReadFileSyncDate(const CXmlDocument& xml)
{
    CXmlNode root;
    CXmlNode date;
    if (!FindXmlChild(xml.DocumentNode(), root, "zuroot") || !FindXmlChild(root, date, "synchronization_date"))
        return CDateTime::Invalid();
    return GetXmlSyncDate(xml);
}

// The kind's last synchronisation date, inside the kind's transaction: a
// failure is the kind's failure.
void StoreLastSyncDate(CDatabase& db, const char* pszDateKind, const CDateTime& date)
{
    // Each SYN_TYPE has one row, added the first time and edited afterwards. Nothing is committed
    // here; the caller's transaction must be open.
    CLastSynDateDaoRecordset rs(&db);
    rs.SetFilter("SYN_TYPE=?", pszDateKind);
    rs.Open();
    if (rs.IsEOF())
        rs.AddNew();
    else
        rs.Edit();
    rs.m_LAST_SYN_DATE = date;
    rs.m_SYN_TYPE = pszDateKind;
    rs.Update();
}

} // namespace

// A kind without an entry gets the first one, the checklists', so a new ESyncKind value must be
// added to kKinds or it would run with the checklists' file and texts.
const CSyncKindInfo& GetSyncKindInfo(ESyncKind eKind)
{
    for (const CSyncKindInfo& kind : kKinds)
        if (kind.eKind == eKind)
            return kind;
    return kKinds[0];
}

CSyncKindApplier::~CSyncKindApplier() = default;

void CSyncKindApplier::Committed(CSyncLog&, const CDateTime&)
{
}

// Called when applying failed, but not when the download failed or the file proved unreadable.
void CSyncKindApplier::RolledBack()
{
}

// An applier that answers false has its rows kept while the stored date stays, so the next
// incremental run asks from the same date again. The streamed route does not ask.
bool CSyncKindApplier::MovesDate() const
{
    return true;
}

// A kind marked as streamed whose applier does not override this ends as a failed run, with
// nothing committed.
CSyncKindApplier::EStreamResult CSyncKindApplier::ApplyStream(const std::string&, CSyncLog&, bool, CDateTime&)
{
    return EStreamResult::Failed;
}

void SetSyncStepHook(SyncStepHook hook)
{
    StepHook() = std::move(hook);
}

// To be called after the row is written: the count goes up first, so the hook sees 1 for the first
// row.
void SyncRowWritten()
{
    ++g_nRowsWritten;
    if (StepHook())
        StepHook()(ESyncStep::RowWritten, g_nRowsWritten);
}

void SyncStepReached(ESyncStep step)
{
    if (StepHook())
        StepHook()(step, g_nRowsWritten);
}

// Without a main frame the run goes on and shows no wait message.
void ShowSyncWaitMessage(CPalodinDoc& doc, const std::string& text)
{
    if (CMainFrameInterface* pFrame = doc.GetMainFrame())
        pFrame->ShowWaitMessage(text);
}

void HideSyncWaitMessage(CPalodinDoc& doc)
{
    if (CMainFrameInterface* pFrame = doc.GetMainFrame())
        pFrame->HideWaitMessage();
}

// True only when the applier succeeded and its work was committed. Each failure shows one message;
// the kind's failure line goes to the log only when applying failed, not for a failed download or
// an unreadable file.
bool RunSyncKind(CPalodinDoc& doc, ESyncKind eKind, CSyncLog& log, bool bSinceLastSync, CSyncKindApplier& applier)
{
    const CSyncKindInfo& kind = GetSyncKindInfo(eKind);
    log.WriteText(kind.pszBeginLine);

    // Incremental only when asked and a valid date of the kind is stored.
    std::string strDate;
    bool bIncremental = false;
    // The date text and bIncremental change together: an empty text requests the whole file, and
    // the applier is then told that it has one.
    if (bSinceLastSync && !kind.bWholeFileOnly) {
        CDateTime last;
        if (doc.GetLastSyncDate(last, kind.pszDateKind) && last.IsValid()) {
            strDate = last.Format(SYNC_DATE_FORMAT);
            bIncremental = true;
        }
    }

    const auto path = SafeJoin(doc.m_strTempFolder, kind.pszFileName);
    if (kind.pszBeforeDownloadWait != nullptr)
        ShowSyncWaitMessage(doc, kind.pszBeforeDownloadWait);
    // The path is tested first because SafeJoin may give none; everything below, the lambda
    // included, dereferences it unchecked.
    if (!path || !doc.DownloadSyncFile(kind.pszDownloadType, strDate, path->string())) {
        ShowMessage(kind.pszDownloadFailed, MB_OK);
        return false;
    }
    const auto unreadable = [&] {
        ShowMessage(StrFormat("E8051 - Unable to load xml file %s !", path->string().c_str()), MB_OK);
        return false;
    };
    CXmlDocument xml;
    // On the streamed route xml stays empty, which is why the date starts invalid below and is
    // filled in by ApplyStream.
    if (kind.bStreamed ? !IsReadableSize(*path, doc.GetConfig().m_nMaxSyncFileBytes)
                       : !LoadSyncFile(xml, *path, doc.GetConfig().m_nMaxSyncFileBytes))
        return unreadable();

    ShowSyncWaitMessage(doc, kind.pszUpdateWait);
    g_nRowsWritten = 0;
    CDateTime syncDate = kind.bStreamed ? CDateTime::Invalid() : ReadFileSyncDate(xml);
    bool bApplied = false;
    bool bUnreadable = false;
    // Taken after the begin line and before the applier writes, so a rewind drops the applier's
    // lines and keeps the begin line.
    const long long nLogMark = log.Tell();
    try {
        if (kind.bStreamed) {
            CTransaction transaction(doc.m_database);
            const auto result = applier.ApplyStream(path->string(), log, bIncremental, syncDate);
            bUnreadable = result == CSyncKindApplier::EStreamResult::Unreadable;
            // Applied alone is not enough: without a valid date from the stream the transaction is
            // left uncommitted and the run counts as failed.
            if (result == CSyncKindApplier::EStreamResult::Applied && syncDate.IsValid()) {
                StoreLastSyncDate(doc.m_database, kind.pszDateKind, syncDate);
                transaction.Commit();
                bApplied = true;
            }
        } else if (kind.bRecordByRecord) {
            // Each record keeps its rows and files in step by itself; the date
            // moves only when every record went through.
            if (syncDate.IsValid() && applier.Apply(xml, log, bIncremental)) {
                // The records are already in place here, so this transaction covers the date
                // alone. If storing it fails, the run is reported as failed and the old date
                // stays.
                if (applier.MovesDate()) {
                    CTransaction transaction(doc.m_database);
                    StoreLastSyncDate(doc.m_database, kind.pszDateKind, syncDate);
                    transaction.Commit();
                }
                bApplied = true;
            }
        } else {
            CTransaction transaction(doc.m_database);
            // A file without a valid date stops here: neither the leftover rows nor the applier
            // are touched.
            bool bOk = syncDate.IsValid();
            // What a run that never finished left behind; with one transaction per
            // run only an older program can have left anything.
            for (const char* table : kind.stagedTables)
                bOk = bOk && doc.DeleteTableRows(table, 2);
            if (bOk && applier.Apply(xml, log, bIncremental)) {
                if (applier.MovesDate())
                    StoreLastSyncDate(doc.m_database, kind.pszDateKind, syncDate);
                // Rows and date become permanent together, so the date can never claim a
                // synchronisation whose rows are absent. bApplied is set only afterwards, so a
                // Commit that throws counts as a failure.
                transaction.Commit();
                bApplied = true;
            }
        }
    } catch (const std::exception&) {
        bApplied = false;
    }
    // Tested before bApplied, which is false in this case too and would lead to the wrong message.
    if (bUnreadable) {
        // As a file that could not be loaded: nothing of it in the log.
        log.Rewind(nLogMark);
        HideSyncWaitMessage(doc);
        return unreadable();
    }
    if (!bApplied) {
        applier.RolledBack();
        ShowMessage(kind.pszApplyFailed, MB_OK);
        HideSyncWaitMessage(doc);
        log.WriteText(kind.pszFailureLine);
        return false;
    }
    if (StepHook())
        StepHook()(ESyncStep::Committed, g_nRowsWritten);
    // For work that must wait until the commit has succeeded. It comes before the success line, so
    // what the applier logs here still stands inside the kind's section.
    applier.Committed(log, syncDate);
    HideSyncWaitMessage(doc);
    log.WriteText(kind.pszSuccessLine);
    return true;
}
