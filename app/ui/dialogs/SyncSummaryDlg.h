#pragma once
// "Synchronisation Summary" (dialog 296): the sync log of a finished
// synchronisation in a read-only edit (1299) that scrolls vertically, and a
// Close button (IDOK). Laid out in dialog units of the dialog's font.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

class CSyncSummaryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSyncSummaryDlg(QWidget* pParent = nullptr);

    // The log, its lines ended by "\r\n"; set before the dialog runs.
    QString m_strLog;

    QPlainTextEdit* LogEdit() const { return m_pLog; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_pLog;
};
