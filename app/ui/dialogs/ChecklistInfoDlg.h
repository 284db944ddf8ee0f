#pragma once
// "Checklist Information" (dialog 304): the checklist of a submitted folder.
// The Submitted Area's Checklist command copies the folder's checklist file
// into the XML folder as "ZU_SubmChklst.XML" and sets the folder text. The
// file may come from another person's import, so it is read by the XML layer
// (no DTD, no entities, no network) and shown through the XML folder's own
// "ZU_SubmChklst.xslt", never through a stylesheet the file names.

#include <QDialog>
#include <QString>

#include <string>

class CBrowserView;
class QLineEdit;

inline constexpr char SUBMCHKLST_PAGE[] = "ZU_SubmChklst.html";
inline constexpr char SUBMCHKLST_FILE[] = "ZU_SubmChklst.XML";
inline constexpr char SUBMCHKLST_STYLESHEET[] = "ZU_SubmChklst.xslt";

class CChecklistInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CChecklistInfoDlg(QWidget* pParent = nullptr);

    // Set by the caller before the dialog runs.
    QString m_strFolder;
    // The document's XML folder, where the page and the checklist lie.
    std::string m_strXmlFolder;

    CBrowserView* Browser() const { return m_pBrowser; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    bool m_bInitialised = false;
    CBrowserView* m_pBrowser;
    QLineEdit* m_pFolder;
};
