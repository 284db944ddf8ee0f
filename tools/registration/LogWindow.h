#pragma once
// CLogWindow: the registration program's log window (template 138, "LOG
// Messages"): one read-only multi-line edit (1065) that receives every log
// line. It is made hidden at start-up and shown or hidden from the main
// dialog's menu; it is not modal and closing it only hides it.

#include <QDialog>

class QPlainTextEdit;

class CLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit CLogWindow(QWidget* parent = nullptr);
    ~CLogWindow() override;

    // Appends a log line (its line end is the edit's own).
    void AppendLine(const QString& line);
    QString GetText() const;

private:
    QPlainTextEdit* m_pEdit;
};
