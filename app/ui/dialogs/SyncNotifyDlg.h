#pragma once
// "Synchronisation Notification" (dialog 267): a synchronisation is due; the
// user starts it now, is reminded after a chosen time, or dismisses the
// reminders for this run.

#include <QDialog>

class QComboBox;

// What the dialog's ways out decide, apart from the window.
class CSyncNotifyChoice {
public:
    enum { START_SYNC = 0, REMIND_LATER = 1, DISMISS = 2 };
    static constexpr int kSpanCount = 10;

    // The list's items and their spans in minutes ("1 week" is 7 days); an
    // index outside the list gives the first.
    static const char* SpanText(int nIndex);
    static int SpanMinutes(int nIndex);

    void StartSync() { m_nResult = START_SYNC; }
    void Dismiss() { m_nResult = DISMISS; }
    // "Remind me later", Escape and the close box: the span of the item
    // selected; without a selection (-1) the span stays.
    void RemindLater(int nSelected);

    int Result() const { return m_nResult; }
    int SpanIndex() const { return m_nSpan; }

private:
    int m_nResult = START_SYNC;
    int m_nSpan = 0;
};

class CSyncNotifyDlg : public QDialog {
    Q_OBJECT
public:
    enum { START_SYNC = CSyncNotifyChoice::START_SYNC, REMIND_LATER = CSyncNotifyChoice::REMIND_LATER,
           DISMISS = CSyncNotifyChoice::DISMISS };
    explicit CSyncNotifyDlg(QWidget* pParent = nullptr);

    // After the dialog ends: the way out and the index of the reminder span. A
    // dialog that ended by none of its own ways counts as closed.
    int GetChoice() const { return m_choice.Result(); }
    int GetSpan() const { return m_choice.SpanIndex(); }
    bool HasEnded() const { return m_bEnded; }
    static int SpanMinutes(int nIndex) { return CSyncNotifyChoice::SpanMinutes(nIndex); }

public slots:
    // Every way of cancelling (Remind me later, Escape, the close box).
    void reject() override;

private:
    void End(int nChoice);

    CSyncNotifyChoice m_choice;
    QComboBox* m_pSpan;
    bool m_bEnded = false;
};
