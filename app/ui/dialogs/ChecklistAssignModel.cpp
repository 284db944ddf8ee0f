/*
 * Deals a folder's files out to the items of a checklist and moves them between the items and one
 * pool, m_freeFiles. Start reads the pool and the choices, then Fill loads the items, restores
 * stored assignments and matches the rest by name. Later choices go through ReturnFiles, which
 * puts an item's files back into the pool before new ones are taken from it. m_descriptions runs
 * parallel to the items and is replaced together with them. TakeChecklist ends the work by moving
 * the items out to the caller.
 */
#include "ChecklistAssignModel.h"

#include "DbAccess.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "Utility.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// The callers of the folder's checklist ids give room for this many.
constexpr std::size_t kMaxChecklists = 100;
// Every id becomes a bound parameter, so this caps the parameters of one statement.
constexpr std::size_t kIdsPerQuery = 500;
constexpr char kMemoryErrorText[] = "Memory Error: Cannot allocate memory!";

// Runs the query (whose last condition is "NODE_ID IN") for the files' ids in
// chunks, handing each row to `row`.
template <class Row>
void QueryByNodeIds(const std::string& strHead, const std::vector<CProjectDoc*>& files, Row&& row)
{
    // With 1200 files the chunks are 0-499, 500-999 and 1000-1199. An empty list runs no query at
    // all, so an empty "IN ()" is not built.
    for (std::size_t nAt = 0; nAt < files.size(); nAt += kIdsPerQuery) {
        const std::size_t nEnd = std::min(files.size(), nAt + kIdsPerQuery);
        std::string sql = strHead + " (";
        CDbParams params;
        for (std::size_t i = nAt; i < nEnd; ++i) {
            // Three ids give "(?,?,?)", with the parameters pushed in the same order as the marks.
            sql += i == nAt ? "?" : ",?";
            params.push_back(files[i]->m_nNodeId);
        }
        // The fixed order makes "the first row of a file" well defined, which Fill relies on when
        // it keeps one stored item per file.
        sql += ") ORDER BY rowid";
        for (const CDbRow& r : DocDatabase().Query(sql, params))
            row(r);
    }
}

} // namespace

bool CChecklistAssignModel::Start()
{
    CAppConfig& config = GetWorkConfig();
    m_nItemLines = std::max(config.GetChecklistItemLines(), 1);
    if (m_pFolder == nullptr)
        return false;
    // Must come before Fill, which deals out whatever is in m_freeFiles.
    ReadFreeFiles();
    m_strFolderText = m_pFolder->GetPath(false);
    try {
        m_labelColor = config.GetChecklistLabelColor();
        std::vector<int> ids;
        m_pFolder->GetChecklistIds(ids);
        if (ids.size() > kMaxChecklists)
            ids.resize(kMaxChecklists);
        m_choices.clear();
        for (int nId : ids) {
            CChecklist checklist;
            checklist.m_nChecklistId = nId;
            m_choices.push_back({checklist.GetDescription(), nId});
        }
        if (config.IsAllowNoneChecklistOn())
            m_choices.push_back({kNoneText, 0});
        const int nCurrent = m_pFolder->GetChecklistId();
        m_nChoiceIndex = m_choices.empty() ? -1 : 0;
        // A folder without a checklist shows the first one, and so does the
        // drop-down (not its "None", whose id 0 would match).
        for (std::size_t i = 0; nCurrent >= 1 && i < m_choices.size(); ++i)
            if (m_choices[i].nChecklistId == nCurrent) {
                m_nChoiceIndex = static_cast<int>(i);
                break;
            }
        // With ids 7 and 9, a current id of 9 selects entry 1 and shows 9, while a current id of 0
        // selects entry 0 and shows 7. Without any ids, checklist 0 is shown.
        const int nShow = nCurrent >= 1 ? nCurrent : (ids.empty() ? 0 : ids.front());
        // Stored assignments are restored only here; a checklist picked later by the user is
        // filled by name alone.
        Fill(nShow, true);
        return true;
    } catch (const CTextError& e) {
        ShowMessage(e.Text(), MB_OK | MB_ICONEXCLAMATION);
    } catch (const CDbException&) {
        // The table access has shown its message.
    } catch (const std::bad_alloc&) {
        ShowMessage(kMemoryErrorText, MB_OK | MB_ICONEXCLAMATION);
    }
    // Reached only through the handlers above, since the try block itself ends by returning true.
    return false;
}

void CChecklistAssignModel::ReadFreeFiles()
{
    // A dialog shown again keeps its free files; the items' files come back
    // to them when the grid is filled.
    if (m_freeFiles.empty()) {
        std::vector<CNode*> leaves;
        m_pFolder->GetLeafNodes(leaves, true);
        // Empty folders are leaves too; only work files can be assigned.
        for (CNode* pNode : leaves)
            if (auto* pFile = dynamic_cast<CProjectDoc*>(pNode))
                m_freeFiles.push_back(pFile);
        m_checklist.m_pFolder = m_pFolder;
    }
    // A file deleted since the tree was read is not offered; a file without a
    // row stays. Files not yet marked for submission are offered too: OK
    // marks what is assigned, so a folder's new files can be given to items.
    // On a failed read every file stays.
    std::unordered_set<int> dropped;
    AccessTable("ZU_WORKAREA", [&] {
        QueryByNodeIds("SELECT NODE_ID, DELETED FROM ZU_WORKAREA WHERE NODE_ID IN", m_freeFiles,
                       [&](const CDbRow& row) {
                           if (row[1].AsInteger() != 0)
                               dropped.insert(static_cast<int>(row[0].AsInteger()));
                       });
    });
    // The erasing waits until the queries are done, because QueryByNodeIds walks m_freeFiles chunk
    // by chunk while it hands out the rows.
    if (!dropped.empty())
        std::erase_if(m_freeFiles, [&](const CProjectDoc* pFile) { return dropped.count(pFile->m_nNodeId) != 0; });
}

// Works in three stages: read everything into locals, return the old items' files and install the
// new items, then deal out the pool. A failed read throws in the first stage, which is why the
// reads must stay ahead of ReturnFiles.
void CChecklistAssignModel::Fill(int nChecklistId, bool bRestore)
{
    // The new rows are read before anything shown changes.
    CChecklist loaded;
    loaded.m_nChecklistId = nChecklistId;
    loaded.LoadItems();
    std::vector<std::string> descriptions;
    descriptions.reserve(loaded.m_items.size());
    for (const auto& pItem : loaded.m_items)
        descriptions.push_back(pItem->GetDescription(nChecklistId));

    std::unordered_map<int, std::string> stored;
    if (bRestore) {
        // The files held by the current items are looked up too, because they are back in the pool
        // by the time the stored assignments are applied.
        std::vector<CProjectDoc*> files = m_freeFiles;
        for (const auto& pItem : m_checklist.m_items)
            files.insert(files.end(), pItem->m_files.begin(), pItem->m_files.end());
        AccessTableOrThrow("ZU_ChecklistAssign", [&] {
            QueryByNodeIds("SELECT NODE_ID, ITEM_ID FROM ZU_ChecklistAssign WHERE NODE_ID IN", files,
                           [&](const CDbRow& row) {
                               // The first row of a file counts.
                               stored.emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText());
                           });
        });
    }

    // Has to happen before m_items is replaced: the old items hold the only record of their files,
    // which would otherwise drop out of the pool.
    for (const auto& pItem : m_checklist.m_items)
        ReturnFiles(*pItem);
    m_checklist.m_nChecklistId = nChecklistId;
    m_checklist.m_items = std::move(loaded.m_items);
    m_descriptions = std::move(descriptions);

    std::vector<CProjectDoc*> stillFree;
    stillFree.reserve(m_freeFiles.size());
    // True for a heading and for a single-file item that already has its file. An item that allows
    // several files can take more however many it holds.
    const auto cannotTake = [](const CChecklistItem& item) { return item.HasNoFileNames() || !TakesMore(item); };
    // Restore what was stored, then give each remaining file to the first item
    // that names it exactly.
    if (bRestore) {
        // A file whose stored item is not in this checklist, is already full or no longer accepts
        // the file's name is not lost: it goes on to the exact match below.
        for (CProjectDoc* pFile : m_freeFiles) {
            const auto it = stored.find(pFile->m_nNodeId);
            CChecklistItem* pItem = nullptr;
            if (it != stored.end() && !it->second.empty())
                for (const auto& p : m_checklist.m_items)
                    if (!p->HasNoFileNames() && EqualsNoCase(p->m_strItemId, it->second)) {
                        // Item ids are compared without case, so a stored "a1" finds the item
                        // "A1". Headings are passed over even if their id fits.
                        pItem = p.get();
                        break;
                    }
            if (pItem != nullptr && TakesMore(*pItem) && pItem->MatchesFile(pFile->m_strName, false))
                pItem->m_files.push_back(pFile);
            else
                stillFree.push_back(pFile);
        }
        // After the swap stillFree holds the old pool, including files just given to items.
        // Without the clear, the second pass would add to that list and those files would be free
        // and assigned at once.
        m_freeFiles.swap(stillFree);
        stillFree.clear();
    }
    // If two files bear the name of one single-file item, the first takes it and the second goes
    // to the next item that names it, or stays free. The pool keeps its order.
    for (CProjectDoc* pFile : m_freeFiles) {
        CChecklistItem* pItem = nullptr;
        for (const auto& p : m_checklist.m_items)
            if (!cannotTake(*p) && p->MatchesFile(pFile->m_strName, true)) {
                pItem = p.get();
                break;
            }
        if (pItem != nullptr)
            pItem->m_files.push_back(pFile);
        else
            stillFree.push_back(pFile);
    }
    m_freeFiles.swap(stillFree);
}

bool CChecklistAssignModel::ChooseChecklist(int nIndex)
{
    // Picking the entry already shown returns before the question, so it costs the user no
    // assignments.
    if (nIndex < 0 || nIndex >= static_cast<int>(m_choices.size()) || nIndex == m_nChoiceIndex)
        return false;
    if (ShowMessage(kChangeChecklistText, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    try {
        Fill(m_choices[nIndex].nChecklistId, false);
    } catch (const CDbException&) {
        // Reported by the table access; the rows shown stay.
        return false;
    } catch (const std::bad_alloc&) {
        ShowMessage(kMemoryErrorText, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Set only after Fill has succeeded, so that after a failure GetChoiceIndex still names the
    // checklist whose rows are shown.
    m_nChoiceIndex = nIndex;
    return true;
}

std::string CChecklistAssignModel::GetAssignedText(int nRow) const
{
    const CChecklistItem& item = GetItem(nRow);
    if (item.HasNoFileNames() || item.m_files.empty())
        return std::string();
    if (!item.m_bAllowMultiple)
        return item.m_files.front()->m_strName;
    std::string text;
    for (const CProjectDoc* pFile : item.m_files) {
        // The break goes before each further path, so two files give two lines and no empty third
        // one.
        if (!text.empty())
            text += '\n';
        text += pFile->GetNamePath(m_pFolder);
    }
    return text;
}

bool CChecklistAssignModel::IsShaded(int nRow) const
{
    const CChecklistItem& item = GetItem(nRow);
    return !item.HasNoFileNames() && item.m_bCompulsory && !item.HasFiles();
}

std::vector<CChecklistAssignModel::FileOption> CChecklistAssignModel::GetFileOptions(int nRow) const
{
    const CChecklistItem& item = GetItem(nRow);
    std::vector<const CProjectDoc*> files;
    if (!item.HasNoFileNames())
        for (const CProjectDoc* pFile : m_freeFiles)
            if (item.MatchesFile(pFile->m_strName, false))
                files.push_back(pFile);
    // The item's own file has left the pool, so it must be added here; without it the drop-down
    // could not show the current choice.
    if (item.HasFiles())
        files.push_back(item.m_files.front());
    // A name that another option shares would not say which file it is.
    std::unordered_map<std::string, int> nameCount;
    // Counted in lower case: "Plan.pdf" and "plan.pdf" make a count of 2, and both options then
    // show their paths.
    for (const CProjectDoc* pFile : files)
        ++nameCount[ToLower(pFile->m_strName)];
    std::vector<FileOption> options;
    options.reserve(files.size() + 1);
    for (const CProjectDoc* pFile : files) {
        const bool bShared = nameCount[ToLower(pFile->m_strName)] > 1;
        options.push_back({bShared ? pFile->GetNamePath(m_pFolder) : pFile->m_strName, pFile->m_nNodeId});
    }
    // With no file to offer, the list stays empty rather than holding "None" alone, and the cell's
    // drop-down does not open.
    if (!options.empty())
        options.push_back({kNoneText, 0});
    return options;
}

void CChecklistAssignModel::ChooseFile(int nRow, int nNodeId)
{
    CChecklistItem& item = *m_checklist.m_items.at(nRow);
    if (item.HasNoFileNames())
        return;
    if (nNodeId == 0) {
        ReturnFiles(item);
        return;
    }
    // The item's own file is not in the pool, but choosing it again is a valid request that must
    // leave the item as it is.
    const bool bOwn = item.HasFiles() && item.m_files.front()->m_nNodeId == nNodeId;
    const auto it = std::find_if(m_freeFiles.begin(), m_freeFiles.end(),
                                 [&](const CProjectDoc* p) { return p->m_nNodeId == nNodeId; });
    if (bOwn || it == m_freeFiles.end())
        return;
    // The pointer is copied out first because ReturnFiles inserts into m_freeFiles, which can
    // invalidate the iterator.
    CProjectDoc* pChosen = *it;
    ReturnFiles(item);
    TakeFreeFile(pChosen, item);
}

void CChecklistAssignModel::GetAssignFilesLists(int nRow, std::vector<CProjectDoc*>& available,
                                                std::vector<CProjectDoc*>& assigned) const
{
    const CChecklistItem& item = GetItem(nRow);
    available.clear();
    assigned = item.m_files;
    if (item.HasNoFileNames())
        return;
    for (CProjectDoc* pFile : m_freeFiles)
        if (item.MatchesFile(pFile->m_strName, false))
            available.push_back(pFile);
}

void CChecklistAssignModel::SetAssignedFiles(int nRow, const std::vector<CProjectDoc*>& assigned)
{
    CChecklistItem& item = *m_checklist.m_items.at(nRow);
    if (item.HasNoFileNames())
        return;
    // The new list may contain files the item already has, so they must be back in the pool before
    // the files are picked from it.
    ReturnFiles(item);
    // One pass over the free files, however many were checked.
    const std::unordered_set<const CProjectDoc*> wanted(assigned.begin(), assigned.end());
    // Holds the files really removed from the pool. The insert succeeds once per file, so if the
    // pool held a file twice, only one entry would be removed.
    std::unordered_set<const CProjectDoc*> taken;
    std::erase_if(m_freeFiles, [&](const CProjectDoc* pFile) {
        return wanted.count(pFile) != 0 && taken.insert(pFile).second;
    });
    // Going through the caller's list keeps its order, and erasing from taken lets each file join
    // once. If A and B are free and X is not, the list B, A, B, X gives the item B, A.
    for (CProjectDoc* pFile : assigned)
        if (taken.erase(pFile) != 0)
            item.m_files.push_back(pFile);
}

void CChecklistAssignModel::Reset()
{
    for (const auto& pItem : m_checklist.m_items)
        ReturnFiles(*pItem);
}

bool CChecklistAssignModel::CanClose() const
{
    // Unless the dialog is strict, it may close with compulsory items still empty.
    if (m_bStrict && !m_checklist.IsSatisfied()) {
        ShowMessage(kNotAssignedText, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CChecklistAssignModel::TakeChecklist(CChecklist& checklist)
{
    checklist.m_nChecklistId = m_checklist.m_nChecklistId;
    checklist.m_items = std::move(m_checklist.m_items);
    checklist.m_pFolder = m_pFolder;
    // A moved-from vector is valid but its content is unspecified; clearing it makes GetRowCount
    // 0, in step with the cleared descriptions.
    m_checklist.m_items.clear();
    m_descriptions.clear();
}

int CChecklistAssignModel::SelectAllState(int nChecked, int nRows)
{
    // Tested first so that an empty list counts as unchecked: 0 of 0 gives 0, while 3 of 3 gives 1
    // and 2 of 3 gives 2.
    if (nChecked == 0)
        return 0;
    return nChecked == nRows ? 1 : 2;
}

bool CChecklistAssignModel::TakeFreeFile(CProjectDoc* pFile, CChecklistItem& item)
{
    // Compares pointers, not node ids, so the caller must pass the node found in the pool.
    const auto it = std::find(m_freeFiles.begin(), m_freeFiles.end(), pFile);
    if (it == m_freeFiles.end())
        return false;
    m_freeFiles.erase(it);
    item.m_files.push_back(pFile);
    return true;
}

void CChecklistAssignModel::ReturnFiles(CChecklistItem& item)
{
    // Appends, so returned files come after those already free, also in the options built later.
    // Iterators into m_freeFiles must not be kept across this call.
    m_freeFiles.insert(m_freeFiles.end(), item.m_files.begin(), item.m_files.end());
    item.m_files.clear();
}
