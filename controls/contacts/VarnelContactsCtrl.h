#pragma once
// CVarnelContactsCtrl: the contacts control, the one class libVarnelContacts.so
// exports. A host creates it in its window, where it looks like a push button
// captioned "Address Book"; pressing it opens the contacts dialog over the
// user's contacts book. The host drives the dialog through the methods below
// and hears from it through the two signals.
//
// A contact document handed out by GetSelectedContactDoc belongs to the
// caller, who frees it with XLVSdk's SaveXMLAndReleaseDoc(doc, "", 1).

#include <QPointer>
#include <QWidget>

class CXmlDocument;
namespace contacts {
class CPropPageMemberInfo;
}

class __attribute__((visibility("default"))) CVarnelContactsCtrl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ExpandOnSelection READ GetExpandOnSelection WRITE SetExpandOnSelection)
    Q_PROPERTY(bool PLQCHILD READ GetPLQCHILD WRITE SetPLQCHILD)
public:
    explicit CVarnelContactsCtrl(QWidget* parent = nullptr);
    ~CVarnelContactsCtrl() override;

    // Shows the dialog expanded when a contact is chosen (default true).
    bool GetExpandOnSelection() const { return m_bExpandOnSelection; }
    void SetExpandOnSelection(bool bExpand);
    // The dialog is a child of the control's parent window instead of a window
    // of its own (default false); read when the dialog is first opened.
    bool GetPLQCHILD() const { return m_bPLQCHILD; }
    void SetPLQCHILD(bool bChild);
    // Set by a change of either property.
    bool IsModified() const { return m_bModified; }

    // The contact document of the dialog's current record, or nullptr.
    CXmlDocument* GetSelectedContactDoc();
    // Hides the dialog when it is showing; no signal.
    void CloseContacts();
    // Collapses the dialog to its list and the Expand, Cancel and Copy buttons.
    void CollapseContacts();
    // Opens the dialog (made and filled from the contacts book the first time);
    // always 0.
    long OpenContacts();
    // The about box, modally.
    void AboutBox();

    QSize sizeHint() const override;

signals:
    // The dialog's Copy button was pressed or a row double-clicked.
    void OnContactSelected();
    // The dialog's OK saved the contacts book, or its Cancel closed it.
    void OnContactsClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class contacts::CPropPageMemberInfo;
    void FireContactSelected();
    void FireContactsClosed();

    QPointer<contacts::CPropPageMemberInfo> m_pDialog;
    bool m_bDialogCreated = false;
    int m_bPressed = 0;
    int m_bHover = 0;
    bool m_bExpandOnSelection = true;
    bool m_bPLQCHILD = false;
    bool m_bModified = false;
};
