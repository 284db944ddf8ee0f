#pragma once
// The login dialog: the service's address, the user id and the password. It
// ends with OK only after the service accepted the login.

#include <QDialog>
#include <QLabel>
#include <QString>

class QLineEdit;
class QPushButton;

// A static text in a colour and font of its own on the dialog's background.
// As a link it is underlined and takes the mouse; the login dialog uses it as
// plain blue text that takes no clicks.
class CHyperLinkStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHyperLinkStatic(QWidget* parent = nullptr);

    void SetLinkColor(const QColor& color);
    // Whether the control takes clicks and mouse tracking.
    void SetNotify(bool notify);
    void SetUnderline(bool underline);
};

class CServerLoginDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's objectName is its id.
    enum {
        IDD = 201,
        IDC_SERVER = 1296,
        IDC_CONNECT_NOTE = 1260,
        IDC_USERID = 1194,
        IDC_PASSWORD = 1190,
    };

    explicit CServerLoginDlg(QWidget* parent = nullptr);

    CHyperLinkStatic* m_pctlServer = nullptr;
    QString m_strPassword;
    QString m_strUserID;
    QString m_strServer;
    bool m_bEditUserID = true;

    // Converts dialog units to pixels with the dialog font's metrics.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

protected:
    void showEvent(QShowEvent* event) override;
    // Copies the controls into the members (bSave) or the members into the controls.
    void UpdateData(bool bSave);
    virtual bool OnInitDialog();

protected slots:
    void OnChangeUserId();
    void OnOK();

private:
    QLineEdit* m_pedUserID = nullptr;
    QLineEdit* m_pedPassword = nullptr;
    bool m_bInitialised = false;
    int m_nBaseUnitX = 0;
    int m_nBaseUnitY = 0;
};
