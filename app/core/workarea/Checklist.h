#pragma once
// A checklist of the service in memory: its items, in the order of their
// sequence, and the work files of one folder assigned to each item. The
// folder fills it (from the tables and its files); the assignment dialog, the
// submission and the import work on it; it writes itself into the submission
// manifest, the checklist file and the export file.

#include "XmlDocument.h"

#include <memory>
#include <string>
#include <vector>

class CNode;
class CProjectDoc;

// The form of CChecklist::WriteXml that the checklist file ("ZU_Checklist.XML")
// uses; any other mode writes the short form of the submission manifest.
inline constexpr int CHECKLIST_XML_FULL = 2;

// The type texts of an item in the XML forms (the service reads them as they stand).
inline constexpr char CHECKLIST_TYPE_LABEL[] = "LABLE";
inline constexpr char CHECKLIST_TYPE_ITEM[] = "ITEM";

class CChecklistItem {
public:
    CChecklistItem() = default;
    CChecklistItem(const CChecklistItem&) = delete;
    CChecklistItem& operator=(const CChecklistItem&) = delete;
    virtual ~CChecklistItem() = default;

    bool HasFiles() const { return !m_files.empty(); }
    // An item without file names is a label.
    bool HasNoFileNames() const { return m_strFileNames.empty(); }
    // Stores this item's id as the checklist item of every assigned file.
    void SaveAssignments();
    // DESCRIPTION / CUSTOM_INFORM of the item's row in use; "" when there is none.
    // A failed table access shows E8075 and throws the database error on.
    std::string GetDescription(int nChecklistId) const;
    std::string GetCustomInformation(int nChecklistId) const;
    // TRUE when the name matches one of the item's ';'-separated patterns.
    bool MatchesFile(const std::string& strFileName, bool bExactOnly) const;
    // Labels always; no file: when not compulsory; one file unless multiple are
    // allowed; and every file's name must match.
    bool IsSatisfied() const;

    // A "checklist_item" element of the manifest / checklist file (not attached).
    bool WriteXml(int nChecklistId, CXmlDocument& doc, CXmlNode& out, const CNode* pOwnerFolder, int nMode) const;
    // A "checklist_item" element of the export file (not attached).
    bool WriteExportXml(CXmlDocument& doc, CXmlNode& out, const CNode* pOwnerFolder) const;
    // Reads an export "checklist_item": the id and the files found below the folder.
    bool ReadXml(CXmlNode element, CNode* pOwnerFolder);

    std::string m_strItemId;
    bool m_bAllowMultiple = false;
    bool m_bCompulsory = false;
    std::string m_strFileNames;
    // Points into the Work Area tree; owns nothing.
    std::vector<CProjectDoc*> m_files;
};

class CChecklist {
public:
    CChecklist() = default;
    CChecklist(const CChecklist&) = delete;
    CChecklist& operator=(const CChecklist&) = delete;
    virtual ~CChecklist() = default;

    // Appends the items in use of the checklist, by their sequence. A failed
    // table access shows E8075 and throws the database error on.
    void LoadItems();
    // DESCRIPTION of the checklist in use; "" when there is none (throws like LoadItems).
    std::string GetDescription() const;
    // The first item of that id, compared without regard to case; nullptr when none.
    CChecklistItem* FindItem(const std::string& strItemId) const;
    bool HasItem(const std::string& strItemId) const { return FindItem(strItemId) != nullptr; }
    void SaveAssignments();
    // TRUE when every item is satisfied (an empty checklist is).
    bool IsSatisfied() const;
    void RemoveAll() { m_items.clear(); }

    // Removes the checklist in use and its items from the tables. FALSE (E8075
    // shown) on a database error; rows already deleted stay deleted.
    static bool DeleteFromDb(int nChecklistId);

    // The "checklist" element (not attached): CHECKLIST_XML_FULL for the
    // checklist file, any other mode for the submission manifest.
    bool WriteXml(CXmlDocument& doc, CXmlNode& out, int nMode) const;
    // The "checklist" element of the export file (not attached).
    bool WriteExportXml(CXmlDocument& doc, CXmlNode& out) const;
    // Reads the export form; the owner folder is set first. FALSE when an item
    // has no "item_id" (the items read before it stay).
    bool ReadXml(CXmlNode element);

    int m_nChecklistId = 0;
    std::vector<std::unique_ptr<CChecklistItem>> m_items;
    // The folder whose checklist this is; paths in the XML forms are relative to it.
    CNode* m_pFolder = nullptr;
};
