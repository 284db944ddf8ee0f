#pragma once
// "Create Folders" (dialog 280): the tree of the published folder definitions,
// where the user ticks the folders to make below the start definition. The
// caller sets the start id, runs the dialog and, after OK, reads the ticks
// from the loaded root before the dialog goes.

#include "FolderDefNode.h"
#include "FolderDefTicks.h"

#include <QDialog>
#include <memory>

class CFolderCheckTree;

class CCreateFoldersDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCreateFoldersDlg(QWidget* pParent = nullptr);
    ~CCreateFoldersDlg() override;

    // The definition to start from; 0 the whole hierarchy.
    int m_nStartId = 0;

    // The loaded definitions with the user's ticks; nullptr before the dialog
    // was shown.
    CFolderDefNode* GetRoot() const { return m_pRoot.get(); }
    CFolderDefTicks* GetTicks() const { return m_pTicks.get(); }
    CFolderCheckTree* Tree() const { return m_pTree; }

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();

    std::unique_ptr<CFolderDefNode> m_pRoot;
    std::unique_ptr<CFolderDefTicks> m_pTicks;
    CFolderCheckTree* m_pTree;
};
