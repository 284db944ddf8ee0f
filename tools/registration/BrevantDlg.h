#pragma once
// CBrevantDlg: the registration program's one window (template 102, "PROJECT
// Registration Information"): a sheet with the project information and member
// information pages, Ok (1055) and Cancel (1056). It owns the profile document
// from LoadOrCreateProfile until it closes; Ok checks the pages, rebuilds the
// project element, saves the file and creates or renames the project through
// LVSDK by the edit verb (CProfileCommit). No save releases the document: it
// goes with the dialog, and the pages get it only during a load or a save.
//
// Qt has no title-bar menu: About and "LOG Window" are on the dialog's
// context menu. There is no close button; Esc and a close request run Cancel.
// A profile file dropped on the dialog replaces it (the dialog ends with
// kDropResult and the application runs a new one on the file).

#include "BrevantOkChecks.h"
#include "ProfileFile.h"
#include "PropPageMemberInfo.h"
#include "PropPageProjectInfo.h"
#include "RecordTable.h"
#include "ToolTipDialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class CXmlDocument;
class CToolTipPropertySheet;
class QLabel;
class QMenu;
class QPushButton;

class CBrevantDlg : public CToolTipDialog, public CXmlExchange {
    Q_OBJECT
public:
    // The result of a dialog that a dropped profile file replaces.
    static constexpr int kDropResult = 1055;
    // The largest profile file read: what the service takes as a profile. A
    // larger one is refused before it is parsed, as one that cannot be read.
    static constexpr long long kMaxProfileBytes = kMaxProfileFileBytes;
    // Commands of the context menu (those of the original system menu).
    static constexpr int kCmdAbout = 16;
    static constexpr int kCmdLogWindow = 32;

    explicit CBrevantDlg(QWidget* parent = nullptr);
    ~CBrevantDlg() override;

    void SetEditType(const QString& strEditType);
    const QString& GetEditType() const { return m_strEditType; }
    void LoadOrCreateProfile(const QString& strPath);
    const QString& GetProfilePath() const { return m_strProfilePath; }
    // The document while the dialog holds one.
    CXmlDocument* GetDocument() const { return m_pDoc.get(); }
    // True when the profile file existed but could not be read as a profile
    // (or was too large to be read).
    bool IsProfileUnparsable() const { return m_bUnparsable; }

    std::string SaveToXml(CXmlDocument* pDoc, CXmlNode project) override;
    std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode project) override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The buttons and the commands. OnOK answers whether the dialog closed.
    bool OnOK();
    void OnCancel();
    void OnSysCommand(int nCommand);
    // Files dropped on the dialog (local paths).
    void OnDropFiles(const QStringList& files);
    // The menu of the dialog's own commands (About, "LOG Window"), made anew
    // for each right-click; the caller owns it.
    QMenu* CreateSystemMenu();
    // The profile to open after a drop ended the dialog.
    const QString& GetDroppedPath() const { return m_strDroppedPath; }

    // The start-up's requests: close as Cancel once shown; run a function
    // once shown (the headless seam).
    void SetCloseWhenShown(bool bClose) { m_bCloseWhenShown = bClose; }
    void SetOnShown(std::function<void()> onShown) { m_onShown = std::move(onShown); }

    CToolTipPropertySheet* GetSheet() const { return m_pSheet; }
    // Shows the page (and nested page) of a check and focuses its control.
    void ShowFocus(const CBrevantFocus& focus);

    CPropPageProjectInfo m_projectInfo;
    CPropPageMemberInfo m_memberInfo;

public slots:
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class CSubject;

    void LayOut();
    void Close(int nResult);
    bool IsViewProject() const;
    // Moves the pages' controls into their members; false when a page refused.
    bool TakePages();
    void RebuildProject();
    bool ChooseFile();

    std::unique_ptr<CXmlDocument> m_pDoc;
    QString m_strProfilePath;
    QString m_strEditType = QStringLiteral("LOCAL_PROJ");
    QString m_strDroppedPath;
    bool m_bUnparsable = false;
    bool m_bCloseWhenShown = false;
    std::function<void()> m_onShown;

    CToolTipPropertySheet* m_pSheet = nullptr;
    QLabel* m_pMandatory = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
