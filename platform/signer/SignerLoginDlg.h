#pragma once
// The signer's login: a Netrust profile file and its password, or the
// smart-card token and its PIN.

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CSignerLoginDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's objectName is its id.
    enum {
        IDD = 1101,
        IDC_PROFILE_MODE = 1201,
        IDC_TOKEN_MODE = 1202,
        IDC_PROFILE = 1203,
        IDC_BROWSE = 1204,
        IDC_PASSWORD = 1205,
        IDC_PASSWORD_LABEL = 1206,
    };
    enum { MODE_PROFILE = 0, MODE_TOKEN = 1 };

    explicit CSignerLoginDlg(QWidget* parent = nullptr);

    // After OK: the mode and the profile chosen (the profile is empty for the token).
    int m_nMode = MODE_PROFILE;
    QString m_strProfile;

    // Moves the password (or PIN) into `out`, ended by a NUL, and wipes what
    // the dialog held of it.
    void TakePassword(std::vector<char>& out);

    // Converts dialog units to pixels with the dialog font's metrics.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

protected slots:
    void OnModeChanged();
    void OnBrowse();
    void OnOK();

private:
    QRadioButton* m_pProfileMode = nullptr;
    QRadioButton* m_pTokenMode = nullptr;
    QLineEdit* m_pedProfile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLabel* m_pPasswordLabel = nullptr;
    QLineEdit* m_pedPassword = nullptr;
    int m_nBaseUnitX = 0;
    int m_nBaseUnitY = 0;
};
