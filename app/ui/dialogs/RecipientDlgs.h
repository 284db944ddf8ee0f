#pragma once
// The recipient and correspondence dialogs: "Set Recipients" (151) over the
// chosen work files, "Set File Recipient" (229) for the files of a dependency
// group, and "Set Correspondence" (297) before a correspondence goes out.
// Each takes its members in, gives its answers out and runs through the
// dialog runner; the rules of the rows are CRecipientStates'.

#include "Recipient.h"
#include "RecipientStates.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class CProjectNode;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

inline constexpr char RECIPIENT_E8131_TEXT[] = "E8131 - Please select a submission number.";
inline constexpr char FILE_RECIPIENT_TEXT[] =
    "Dependent files should have the same recipients.\nPlease assign recipients for all dependent files.";
// The longest number either correspondence field takes.
inline constexpr int CORRESPONDENCE_MAX_CHARS = 25;


class CSetRecipientsDlg : public QDialog {
    Q_OBJECT
public:
    // Reads every active recipient; every byte 0.
    explicit CSetRecipientsDlg(QWidget* pParent = nullptr);
    ~CSetRecipientsDlg() override;

    // The active recipients' ids, in the rows' order.
    const std::vector<std::string>& RecipientIds() const { return m_ids; }
    // One byte per recipient: the caller's states before the dialog runs
    // (0 none, 1 some, 2 all), the answers after OK (0 keep, 1 add, 2 remove).
    std::vector<unsigned char> m_bytes;

    QListWidget* List() const { return m_pList; }

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnClickRow(int nRow);
    void OnOK();

    std::vector<std::string> m_ids;
    std::unique_ptr<CRecipientStates> m_pStates;
    QListWidget* m_pList;
    bool m_bInitialised = false;
};

class CSetFileRecipientDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetFileRecipientDlg(QWidget* pParent = nullptr);

    // Filled by the caller; after OK it holds the recipients left ticked (the
    // others are deleted). Not owned.
    ::CRecipientList* m_pRecipients = nullptr;

    QListWidget* List() const { return m_pList; }

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnClickRow(int nRow);
    void OnOK();

    std::unique_ptr<CFileRecipientTicks> m_pTicks;
    QListWidget* m_pList;
    bool m_bInitialised = false;
};

class CSetCorrespondenceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetCorrespondenceDlg(QWidget* pParent = nullptr);

    // The caller's chosen work nodes (not owned); the first names the project.
    std::vector<CProjectNode*> m_nodes;
    // After OK: the reply-to number (may be empty) and the submission number.
    std::string m_strReplyTo;
    std::string m_strSubmissionNo;

    QComboBox* Combo() const { return m_pCombo; }
    QLineEdit* ReplyTo() const { return m_pReplyTo; }

    // The submission numbers offered for the nodes: those of the Submitted
    // Area's submissions (not resubmissions nor correspondence) below the
    // project of the first node's name, or below the root without projects.
    static std::vector<std::string> OfferedNumbers(const std::vector<CProjectNode*>& nodes);

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnOK();

    QComboBox* m_pCombo;
    QLineEdit* m_pReplyTo;
    bool m_bInitialised = false;
};
