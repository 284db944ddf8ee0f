#pragma once
// What the submission manifest reads of the tables, read once for the work
// nodes of the manifest rather than once per file: marks, template columns,
// recipients, bills and folder attributes. A table that cannot be read fails
// the whole manifest (E8075 shown, CDbException passed on), so no manifest is
// ever written with values that were not there.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CProjectNode;

class CManifestData {
public:
    // Reads the rows of the nodes and of everything below them.
    explicit CManifestData(const std::vector<CProjectNode*>& tops);
    CManifestData(const CManifestData&) = delete;
    CManifestData& operator=(const CManifestData&) = delete;

    // The data of the manifest being written, nullptr outside one.
    static CManifestData* Current();

    int CurrentSub(int nNodeId) const;
    // ORG_FILENAME and ORG_FORM_TYPE; "" when the file has no row.
    const std::string& OrgFileName(int nNodeId) const;
    const std::string& OrgFormType(int nNodeId) const;
    // RCPT_ID of the file's recipients, in row order.
    const std::vector<std::string>& Recipients(int nNodeId) const;
    // The bill of the file; false when it has none.
    bool Bill(int nNodeId, double& dAmount, std::string& strModeCode) const;
    // ORIGINAL_NAME and CHECKLIST_ID of a folder; "" and 0 without a row.
    const std::string& OriginalName(int nNodeId) const;
    int ChecklistId(int nNodeId) const;

    // The switches the writers ask, read once for the manifest.
    bool m_bCheckboxOn = false;
    bool m_bBillingOn = false;
    bool m_bChecklistOn = false;

private:
    friend class CManifestScope;

    std::unordered_map<int, int> m_currentSub;
    std::unordered_map<int, std::pair<std::string, std::string>> m_templates;
    std::unordered_map<int, std::vector<std::string>> m_recipients;
    std::unordered_map<int, std::pair<double, std::string>> m_bills;
    std::unordered_map<int, std::pair<std::string, int>> m_folders;
};

// Makes the data current while it lives; the innermost scope wins.
class CManifestScope {
public:
    explicit CManifestScope(CManifestData& data);
    ~CManifestScope();
    CManifestScope(const CManifestScope&) = delete;
    CManifestScope& operator=(const CManifestScope&) = delete;

private:
    CManifestData* m_pPrevious;
};
