#pragma once
// CHtmlCtrl: the browser of the preview page, a rich-text view used as an
// ordinary child control. It loads nothing by itself (no file, no network:
// every resource answers empty) and follows no link; a link to "app:" (in any
// case) runs one of the control's commands instead.

#include <QPointer>
#include <QTextBrowser>

class CHtmlCtrl : public QTextBrowser {
    Q_OBJECT
public:
    explicit CHtmlCtrl(QWidget* parent = nullptr);
    ~CHtmlCtrl() override;

    // Takes the place of the parent's static control with that id (its
    // rectangle and id); false when there is none.
    bool CreateFromStatic(int nID, QWidget* pParent);
    // The command after "app:": "Minimise" minimises the host's main window,
    // "Beep" beeps, anything else is shown captioned "Unexpected Command".
    virtual void OnAppCmd(const QString& command);
    // The control of the host: the host's main window is the window it sits
    // in (not the contacts dialog that holds this browser).
    void SetHost(QWidget* pHost) { m_pHost = pHost; }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    // The address of a link the user activated.
    virtual void OnBeforeNavigate(const QUrl& url);

private:
    QPointer<QWidget> m_pHost;
};
