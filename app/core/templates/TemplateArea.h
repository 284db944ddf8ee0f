#pragma once
// The document's hold on the template area: the root of the published tree
// ("Template Area") and, with FormPublish_On, the root of the tree still to be
// published ("To_be_published"). It builds and clears the trees, refreshes or
// removes the local copies of their forms, and for the synchronisation of
// templates empties everything that was downloaded.

#include "TemplateNode.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CDateTime;
class CPalodinDoc;

// A form group of the template area: a leaf without a file of its own.
class CTemplateFormGroup : public CTemplateNode {
public:
    CTemplateFormGroup(int nNodeId, std::string strName, int nNodeType = TEMPLATE_NODE_GROUP);
};

// A local form file whose row has gone and which is to be deleted once the
// rows' transaction is committed: its disk path and the form's name (for the
// message when it stays).
struct CTemplateLocalFile {
    std::string strPath;
    std::string strFormName;
    bool operator==(const CTemplateLocalFile&) const = default;
};
using CTemplateLocalFileList = std::vector<CTemplateLocalFile>;

class CTemplateArea {
public:
    // The document the trees belong to (its template folder, views, database).
    explicit CTemplateArea(CPalodinDoc* pDoc);
    // Deletes both trees.
    ~CTemplateArea();
    CTemplateArea(const CTemplateArea&) = delete;
    CTemplateArea& operator=(const CTemplateArea&) = delete;

    // Makes the roots that do not exist yet and loads their children from the
    // tables (the tree to be published only with FormPublish_On). It adds to
    // what the roots hold. True.
    bool LoadTrees();
    // Deletes every child of each root; the roots stay.
    void ClearTrees();
    // UpdateLocalForms on the published tree, then on the tree to be published;
    // false at the first that fails.
    bool UpdateLocalForms(const CDateTime& lastUpdate);
    // RemoveLocalForms likewise.
    bool RemoveLocalForms();

    // Empties what the synchronisation of templates downloaded, inside the
    // caller's transaction and with rows only: the local-copy rows (each form's
    // mark cleared, hint 1426), both trees, the rows of ZU_TemplateArea,
    // ZU_TEMPLATEAREA_Publish (FormPublish_On), ZU_TemplateFolder, ZU_Form,
    // ZU_Form_RecipientAssign (Recipient_On) and, with CHECKLIST_ON, the template
    // folders' checklist assignments in use. Stops with false at the first step
    // that fails. filesToRemove receives the local files whose rows went: the
    // caller deletes them with RemoveLocalFiles after its commit, so a rollback
    // keeps the copies with their rows.
    bool ClearDownloadedTemplates(CTemplateLocalFileList& filesToRemove);
    // Deletes those files (read-only or not) where they still stand inside the
    // template folder; E8506 for each that stays. False when one stayed.
    bool RemoveLocalFiles(const CTemplateLocalFileList& files);

    CPalodinDoc* GetDocument() const;

    CTemplate* m_pTemplateRoot = nullptr;
    CTemplate* m_pPublishRoot = nullptr;

private:
    CTemplate* MakeRoot(const char* pszName, bool bPublish);

    CPalodinDoc* m_pDoc = nullptr;
};

// One look-up of the template forms by form name, built once for a check over
// many work files: for each tree, the revision of the first form of each name
// (without regard to case), depth first in child order as FindFormByName finds
// it, each form's row read once.
class CTemplateFormIndex {
public:
    explicit CTemplateFormIndex(const CTemplateArea& area);

    // False when the forms could not be read (E8075 shown): the index then
    // knows no form, and nobody should act on its answers.
    bool IsValid() const { return m_bValid; }

    // No form name, or a form of that name in the published tree (bPublishedOnly)
    // or in either tree with the revision nUri.
    bool IsCurrent(const std::string& strFormName, int nUri, bool bPublishedOnly) const;

private:
    using CRevisionMap = std::unordered_map<std::string, int>;
    bool m_bValid = false;
    CRevisionMap m_published;
    std::optional<CRevisionMap> m_toBePublished;
};
