#pragma once
// The procedure every synchronisation kind follows: its begin line, the last
// synchronisation date, the download of its file into the Temp folder, the
// file read, and then one transaction that removes what an interrupted run
// left, writes the file's rows through the kind's applier and stores the
// file's synchronisation date. Any failure inside rolls all of it back, so a
// kind either ends with the new rows and the new date or leaves the old ones.
// Disk work that belongs to the rows (the template folders and form copies)
// follows after the commit.
//
// The five kinds differ only by the entries of one table.

#include "DateTime.h"

#include <functional>
#include <string>
#include <vector>

class CPalodinDoc;
class CSyncLog;
class CXmlDocument;

enum class ESyncKind { Checklists, Templates, Folders, CodeTables, CodeFiles };

struct CSyncKindInfo {
    ESyncKind eKind;
    const char* pszDownloadType;        // the type of the download request
    const char* pszDateKind;            // SYN_TYPE of its ZU_Last_Syn_Date row
    const char* pszFileName;            // its file in the Temp folder
    // The tables staged by SYNC_STATUS, emptied of staged rows and markers
    // first, in this order; none for the kinds that write rows at once.
    std::vector<const char*> stagedTables;
    const char* pszBeforeDownloadWait;  // nullptr: none of its own
    const char* pszDownloadFailed;
    const char* pszUpdateWait;
    const char* pszApplyFailed;
    const char* pszBeginLine;
    const char* pszSuccessLine;
    const char* pszFailureLine;
    // Asked for without LASTSYNCDATE and applied as a full run every time.
    bool bWholeFileOnly;
    // Applied record by record, each record its own unit of rows and disk
    // (the code files): no transaction around the applier; the date is stored
    // by itself after it.
    bool bRecordByRecord;
    // Read as a stream by the applier (ApplyStream) instead of as a whole
    // document: a file of any size is never held in memory.
    bool bStreamed;
};

const CSyncKindInfo& GetSyncKindInfo(ESyncKind eKind);

// The date form the program sends and the service's dates are read in.
inline constexpr char SYNC_DATE_FORMAT[] = "%d/%m/%Y %H:%M:%S";

// What a kind does with its file.
class CSyncKindApplier {
public:
    enum class EStreamResult { Applied, Unreadable, Failed };

    virtual ~CSyncKindApplier();
    // A streamed kind, inside its transaction: reads the file and writes its
    // rows and lines as they come, and gives the file's date. Unreadable (not
    // well-formed) ends the kind as a file that could not be loaded; its lines
    // are taken back. Failed, or a thrown exception, rolls the kind back.
    virtual EStreamResult ApplyStream(const std::string& strFile, CSyncLog& log, bool bIncremental,
                                      CDateTime& syncDate);
    // Inside the kind's transaction: writes the file's rows and its lines.
    // False, or a thrown exception, rolls the kind back.
    virtual bool Apply(CXmlDocument& doc, CSyncLog& log, bool bIncremental) = 0;
    // After the commit, before the success line.
    virtual void Committed(CSyncLog& log, const CDateTime& syncDate);
    // After a rollback, before the failure message.
    virtual void RolledBack();
    // False when the kind succeeded but its file must come again: the stored
    // date stays.
    virtual bool MovesDate() const;
};

// Runs one kind; true when it ended in success. A false kind has shown its
// message.
bool RunSyncKind(CPalodinDoc& doc, ESyncKind eKind, CSyncLog& log, bool bSinceLastSync, CSyncKindApplier& applier);

// The appliers count every row they write; a test can stop the run at a row or
// just after the commit; a hook that throws at a row fails the kind as the
// table would.
// A code file is staged beside its target (CodeFileStaged) and then renamed
// over it (CodeFilePlaced), before its row is committed.
enum class ESyncStep { RowWritten, Committed, CodeFileStaged, CodeFilePlaced };
using SyncStepHook = std::function<void(ESyncStep step, int nRow)>;
void SetSyncStepHook(SyncStepHook hook);
void SyncRowWritten();
// Tells the hook of a step of its own (the row count stays).
void SyncStepReached(ESyncStep step);

// The main window's wait popup, when the document has a main window.
void ShowSyncWaitMessage(CPalodinDoc& doc, const std::string& text);
void HideSyncWaitMessage(CPalodinDoc& doc);
