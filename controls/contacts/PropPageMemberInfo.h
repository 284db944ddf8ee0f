#pragma once
// contacts::CPropPageMemberInfo: the contacts dialog that the contacts control
// opens for its host: the list of contacts, the member pages of one contact
// with its preview, and the buttons that add, change, delete, import, export,
// copy and save contacts. It lives inside the control; closing it only hides
// it.
//
// The contacts book is one XML file in the user's data folder. A file that
// cannot be read is never written over unseen: the book opens empty and the
// first save moves the file aside first.

#include "MemberFields.h"
#include "MemberSheet.h"
#include "PropPageMemberAddress.h"
#include "PropPageMemberContact.h"
#include "PropPageMemberGeneral.h"
#include "PropPageMemberPreview.h"
#include "RecordTable.h"
#include "ToolTipDialog.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

class CHoverIconButton;
class CSortListCtrl;
class CToolTipPropertySheet;
class CVarnelContactsCtrl;
class QPushButton;
class QTreeWidgetItem;

namespace contacts {

inline constexpr int kColumns = MemberColumnCount(EMemberVariant::Contacts);

class CPropPageMemberInfo : public CToolTipDialog, public CXmlExchange, public CPreviewOwner {
    Q_OBJECT
public:
    explicit CPropPageMemberInfo(CVarnelContactsCtrl* pOwner);
    ~CPropPageMemberInfo() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void AddTools(QWidget* pWnd) override;
    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode parent) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode node) override;
    QString GetPreviewText() const override { return m_strPreview; }

    void LoadContactsFile(const std::filesystem::path& path);
    bool SaveContactsFile(const std::filesystem::path& path);
    CXmlDocument* GetSelectedContactDoc();
    void Collapse(bool bCollapse);
    bool IsCollapsed() const;
    // Reset, Delete, Cancel, Update and saving: with bCheck, whether the pages
    // hold an edit (asked about with bReset); with bReset, the pages are
    // cleared. False when an edit is kept.
    bool LeaveRecord(bool bCheck, bool bReset);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnReset();
    void OnDelete();
    void OnUpdate();
    void OnSaveAsNew();
    void OnImport();
    void OnExport();
    void OnCopy();
    void OnOK();
    void OnCancel();
    void OnCollapseButton();
    void OnItemClicked(QTreeWidgetItem* item, int column);
    void OnItemDoubleClicked(QTreeWidgetItem* item, int column);
    void OnHeaderClicked(int column);

    void ToggleCollapse();
    bool PagesChanged(int nCurrent) const;
    void WriteMember(CXmlDocument* pDoc, CXmlNode parent, int nRow, bool bRoadName);
    void RebuildMembers();
    void ShowPreviewOfCurrent();
    void ReleaseDocument();
    bool MoveBadFileAside();

    CRecordTable m_table{kColumns};
    CToolTipPropertySheet* m_pSheet = nullptr;
    CPropPageMemberGeneral m_general;
    CPropPageMemberAddress m_address;
    CPropPageMemberContact m_contact;
    CPropPageMemberPreview m_preview;
    QString m_strPreview;
    CVarnelContactsCtrl* m_pOwner;
    CSortListCtrl* m_pList = nullptr;
    CHoverIconButton* m_pCollapse = nullptr;
    CHoverIconButton* m_pImport = nullptr;
    CHoverIconButton* m_pExport = nullptr;
    CHoverIconButton* m_pDelete = nullptr;
    CHoverIconButton* m_pUpdate = nullptr;
    CHoverIconButton* m_pSaveAsNew = nullptr;
    CHoverIconButton* m_pReset = nullptr;
    CHoverIconButton* m_pCopy = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bInitialized = false;
    std::filesystem::path m_contactsPath;
    CXmlDocument* m_pDoc = nullptr;
    CXmlNode m_members;
    // The stylesheet beside the library; none when it is missing.
    std::optional<std::filesystem::path> m_stylesheet;
    // Set when the contacts file could not be read: it is moved aside before
    // the first save.
    bool m_bBadFile = false;
    // Rows stored or deleted since the book was last read or saved.
    bool m_bDirty = false;
    // Lookups of one load or save.
    CMemberLookups m_lookups;
};

}  // namespace contacts
