#pragma once
// "Add Existing Project" (dialog 156): the projects of the service that are
// not yet in the Work Area, one row each, for the user to tick those whose
// profiles are to be downloaded. OK marks the ticked entries.

#include <QDialog>

#include <vector>

struct ProjectListEntry;
class QTableWidget;

inline constexpr char ADD_PROJECT_NONE_TICKED_TEXT[] = "Please select projects to import!";

class CAddExistingProjectDlg : public QDialog {
    Q_OBJECT
public:
    // The entries stay the caller's; OK sets their selected flags.
    explicit CAddExistingProjectDlg(std::vector<ProjectListEntry>& entries, QWidget* pParent = nullptr);

    QTableWidget* Grid() const { return m_pGrid; }

    // With no row ticked: the message, and the dialog stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void SizeColumns();

    std::vector<ProjectListEntry>& m_entries;
    QTableWidget* m_pGrid;
};
