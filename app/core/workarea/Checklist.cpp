/*
 * Keeps checklists whose items name the files a folder should hold, and tests whether the assigned
 * files fulfil them. Items come either from the database through LoadItems or from an export
 * through ReadXml; descriptions are not kept but read from the tables when needed. There are two
 * XML forms: WriteXml uses child elements and database texts, while WriteExportXml uses
 * attributes, reads no table and is the form ReadXml understands. Files are plain pointers to
 * nodes of the project tree, whereas the checklist owns its items.
 */
#include "Checklist.h"

#include "DbAccess.h"
#include "ProjectDoc.h"
#include "ProjectFolder.h"
#include "Recordsets.h"
#include "StringUtil.h"
#include "Utility.h"
#include "XmlUtility.h"

namespace {

const char* const kItemTable = "ZU_CHECKLIST_ITEM";
const char* const kChecklistTable = "ZU_CHECKLIST";

// The path of a file below the owner folder as the XML forms write it: folder
// names and the disk file name joined with "\", as every installation reads it.
std::string RelativeDiskPath(const CProjectDoc* pFile, const CNode* pOwnerFolder)
{
    std::string path = pFile->GetPath(true);
    const std::string folder = pOwnerFolder != nullptr ? pOwnerFolder->GetPath(true) : std::string();
    // The character after the prefix must be '/', or a sibling with a longer name would match. For
    // folder "/w/a", "/w/a/b/x.pdf" becomes "b\x.pdf", but "/w/ab/x.pdf" keeps its full path and
    // only has its separators changed.
    if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/')
        path.erase(0, folder.size() + 1);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Returns the attached element so that callers can nest further ones in it; an empty text makes a
// plain container such as "file_group".
CXmlNode AppendTextElement(CXmlDocument& doc, CXmlNode parent, const char* name, const std::string& text)
{
    CXmlNode element = CreateXmlNode(doc, 1, name);
    element.SetText(text);
    return parent.AppendChild(element);
}

} // namespace

// ---- CChecklistItem ---------------------------------------------------------

void CChecklistItem::SaveAssignments()
{
    // Marks the files now in the item. A file taken out of it earlier is not reset here.
    for (CProjectDoc* pFile : m_files)
        pFile->SetChecklistItemId(m_strItemId);
}

// Reads the current row on each call. No row gives an empty text, while a database error leaves as
// an exception that the caller must expect.
std::string CChecklistItem::GetDescription(int nChecklistId) const
{
    return AccessTableOrThrow(kItemTable, [&] {
        CChecklistItemDaoRecordset rs(&DocDatabase());
        rs.SetFilter("CHECKLIST_ID=? and Item_ID=? and SYNC_STATUS=0", nChecklistId, m_strItemId);
        rs.Open();
        return rs.IsEOF() ? std::string() : rs.m_DESCRIPTION;
    });
}

std::string CChecklistItem::GetCustomInformation(int nChecklistId) const
{
    return AccessTableOrThrow(kItemTable, [&] {
        CChecklistItemDaoRecordset rs(&DocDatabase());
        rs.SetFilter("CHECKLIST_ID=? and Item_ID=? and SYNC_STATUS=0", nChecklistId, m_strItemId);
        rs.Open();
        return rs.IsEOF() ? std::string() : rs.m_CUSTOM_INFORM;
    });
}

bool CChecklistItem::MatchesFile(const std::string& strFileName, bool bExactOnly) const
{
    // Walks the list split at ';' and stops at the first match. "a.pdf; b*.doc;" is tried as
    // "a.pdf", then "b*.doc", then an empty piece that is passed over.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = m_strFileNames.find(';', start);
        const std::string pattern = Trim(m_strFileNames.substr(start, end == std::string::npos ? end : end - start));
        // An empty piece (";;" or a trailing ';') names no file.
        if (!pattern.empty() && MatchFileNamePattern(strFileName, pattern, bExactOnly))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

bool CChecklistItem::IsSatisfied() const
{
    // The order of the tests matters: an item without file names asks for nothing, so it is
    // fulfilled whatever files or flags it has. Next, an item without files fails only if it is
    // compulsory.
    if (HasNoFileNames())
        return true;
    if (m_files.empty())
        return !m_bCompulsory;
    if (!m_bAllowMultiple && m_files.size() != 1)
        return false;
    // Each assigned file must match some pattern, but not each pattern needs a file: with
    // "a.pdf;b.pdf", a.pdf alone is enough.
    for (const CProjectDoc* pFile : m_files)
        if (!MatchesFile(pFile->m_strName, false))
            return false;
    return true;
}

bool CChecklistItem::WriteXml(int nChecklistId, CXmlDocument& doc, CXmlNode& out, const CNode* pOwnerFolder,
                              int nMode) const
{
    const bool bFull = nMode == CHECKLIST_XML_FULL;
    try {
        // The element is built apart and given to the caller only when complete, so a failure part
        // way leaves "out" as it was.
        CXmlNode item = CreateXmlNode(doc, 1, "checklist_item");
        if (!item)
            return false;
        AppendTextElement(doc, item, "item_id", m_strItemId);
        AppendTextElement(doc, item, "descr", GetDescription(nChecklistId));
        AppendTextElement(doc, item, "type", HasNoFileNames() ? CHECKLIST_TYPE_LABEL : CHECKLIST_TYPE_ITEM);
        AppendTextElement(doc, item, "customized_information", GetCustomInformation(nChecklistId));
        if (bFull)
            AppendTextElement(doc, item, "filename", m_strFileNames);
        CXmlNode group = AppendTextElement(doc, item, "file_group", std::string());
        for (const CProjectDoc* pFile : m_files) {
            CXmlNode file = AppendTextElement(doc, group, "file", std::string());
            AppendTextElement(doc, file, "file_id", StrFormat("%ld", static_cast<long>(pFile->m_nNodeId)));
            // The short form identifies files by their id alone; names and paths are added in the
            // full form.
            if (bFull) {
                AppendTextElement(doc, file, "file_name", pFile->m_strName);
                AppendTextElement(doc, file, "file_path", pFile->GetNamePath(pOwnerFolder));
            }
        }
        out = item;
        return true;
    } catch (const std::exception&) {
        // The table's message has been shown; the caller reports nothing more.
        return false;
    }
}

bool CChecklistItem::WriteExportXml(CXmlDocument& doc, CXmlNode& out, const CNode* pOwnerFolder) const
{
    CXmlNode item = CreateXmlNode(doc, 1, "checklist_item");
    if (!item)
        return false;
    SetXmlAttribute(item, "item_id", m_strItemId);
    for (const CProjectDoc* pFile : m_files) {
        CXmlNode file = item.AppendChild(CreateXmlNode(doc, 1, "file"));
        SetXmlAttributeLong(file, "file_id", pFile->m_nNodeId);
        // This relative path is what ReadXml later uses to find the file again. The id is written
        // too, but ReadXml does not look at it.
        SetXmlAttribute(file, "file_name", RelativeDiskPath(pFile, pOwnerFolder));
    }
    out = item;
    return true;
}

bool CChecklistItem::ReadXml(CXmlNode element, CNode* pOwnerFolder)
{
    if (!GetXmlAttribute(element, "item_id", m_strItemId))
        return false;
    // If the owner is no project folder, the cast gives null and the item is read without files;
    // that is not an error.
    auto* pFolder = dynamic_cast<CProjectFolder*>(pOwnerFolder);
    for (CXmlNode child : element.ChildElements()) {
        CProjectDoc* pFile =
            pFolder != nullptr ? pFolder->FindFileByPath(GetXmlAttribute(child, "file_name")) : nullptr;
        // A path that leads to no file is passed over silently, so an item can come back with
        // fewer files than were exported. Just a missing item_id makes the read fail.
        if (pFile != nullptr)
            m_files.push_back(pFile);
    }
    return true;
}

// ---- CChecklist -------------------------------------------------------------

void CChecklist::LoadItems()
{
    // Rows are added to what m_items already holds, so this is meant for a checklist that has no
    // items yet.
    AccessTableOrThrow(kItemTable, [&] {
        CChecklistItemDaoRecordset rs(&DocDatabase());
        rs.SetFilter("CHECKLIST_ID=? and SYNC_STATUS=0", m_nChecklistId);
        // The order set here is also the order in which the items are checked and written to XML.
        rs.m_strSort = "Sequence";
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext()) {
            auto pItem = std::make_unique<CChecklistItem>();
            pItem->m_strItemId = rs.m_ITEM_ID;
            pItem->m_strFileNames = Trim(rs.m_FILENAME);
            pItem->m_bCompulsory = rs.m_COMPULSORY;
            pItem->m_bAllowMultiple = rs.m_ALLOW_MULTIPLE;
            m_items.push_back(std::move(pItem));
        }
        return 0;
    });
}

std::string CChecklist::GetDescription() const
{
    return AccessTableOrThrow(kChecklistTable, [&] {
        CChecklistDaoRecordset rs(&DocDatabase());
        rs.SetFilter("CHECKLIST_ID=? and SYNC_STATUS=0", m_nChecklistId);
        rs.Open();
        return rs.IsEOF() ? std::string() : rs.m_DESCRIPTION;
    });
}

// The pointer belongs to m_items and is valid as long as the item stays there. If ids differ only
// in case, the first item wins.
CChecklistItem* CChecklist::FindItem(const std::string& strItemId) const
{
    for (const auto& pItem : m_items)
        if (EqualsNoCase(pItem->m_strItemId, strItemId))
            return pItem.get();
    return nullptr;
}

void CChecklist::SaveAssignments()
{
    for (const auto& pItem : m_items)
        pItem->SaveAssignments();
}

// A checklist without items counts as satisfied, since nothing in it can fail.
bool CChecklist::IsSatisfied() const
{
    for (const auto& pItem : m_items)
        if (!pItem->IsSatisfied())
            return false;
    return true;
}

bool CChecklist::DeleteFromDb(int nChecklistId)
{
    // The parameter is auto because the two recordsets are different classes that share the same
    // calls.
    const auto deleteRows = [nChecklistId](auto& rs) {
        rs.SetFilter("CHECKLIST_ID=? and SYNC_STATUS=0", nChecklistId);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        return true;
    };
    // Items go first, and if that fails the checklist row is left, so no items remain without
    // their checklist and the deletion can be tried again.
    if (!AccessTable(kItemTable, false, [&] {
            CChecklistItemDaoRecordset rs(&DocDatabase());
            return deleteRows(rs);
        }))
        return false;
    return AccessTable(kChecklistTable, false, [&] {
        CChecklistDaoRecordset rs(&DocDatabase());
        return deleteRows(rs);
    });
}

bool CChecklist::WriteXml(CXmlDocument& doc, CXmlNode& out, int nMode) const
{
    try {
        CXmlNode checklist = CreateXmlNode(doc, 1, "checklist");
        if (!checklist)
            return false;
        AppendTextElement(doc, checklist, "checklist_id", StrFormat("%ld", static_cast<long>(m_nChecklistId)));
        if (nMode == CHECKLIST_XML_FULL)
            AppendTextElement(doc, checklist, "descr", GetDescription());
        CXmlNode group = AppendTextElement(doc, checklist, "checklist_item_group", std::string());
        for (const auto& pItem : m_items) {
            CXmlNode item;
            // One failed item fails the whole checklist: "out" is not set, so the caller does not
            // get a partial list.
            if (!pItem->WriteXml(m_nChecklistId, doc, item, m_pFolder, nMode))
                return false;
            group.AppendChild(item);
        }
        out = checklist;
        return true;
    } catch (const std::exception&) {
        // Reached when GetDescription throws in the full form; the caller sees a plain false, as
        // for an item that could not be written.
        return false;
    }
}

bool CChecklist::WriteExportXml(CXmlDocument& doc, CXmlNode& out) const
{
    CXmlNode checklist = CreateXmlNode(doc, 1, "checklist");
    if (!checklist)
        return false;
    SetXmlAttributeLong(checklist, "checklist_id", m_nChecklistId);
    for (const auto& pItem : m_items) {
        CXmlNode item;
        if (!pItem->WriteExportXml(doc, item, m_pFolder))
            return false;
        checklist.AppendChild(item);
    }
    out = checklist;
    return true;
}

bool CChecklist::ReadXml(CXmlNode element)
{
    // A missing id reads as 0 and does not stop the import, unlike a missing item_id below.
    m_nChecklistId = GetXmlAttributeInt(element, "checklist_id");
    for (CXmlNode child : element.ChildElements()) {
        auto pItem = std::make_unique<CChecklistItem>();
        // m_pFolder must be set before this call, because the files are looked up below it. File
        // patterns and the compulsory and multiple flags are not in this form, so they keep their
        // initial values. On failure, the items read so far stay in m_items.
        if (!pItem->ReadXml(child, m_pFolder))
            return false;
        m_items.push_back(std::move(pItem));
    }
    return true;
}
