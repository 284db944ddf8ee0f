#pragma once
// "Digital Signature" (dialog 158): the work files a signing or an extraction
// will handle, for the user to confirm. In extract mode it is retitled and
// asks whether each signed file goes once its original is out.

#include <QDialog>

#include <vector>

class CProjectDoc;
class QCheckBox;
class QTreeWidget;

class CDigitalSignatureDlg : public QDialog {
    Q_OBJECT
public:
    enum { MODE_SIGN = 0, MODE_EXTRACT = 1 };

    // The rows are made here from the nodes, which are not kept.
    CDigitalSignatureDlg(int nMode, const std::vector<CProjectDoc*>& files, QWidget* pParent = nullptr);

    int Mode() const { return m_nMode; }
    // The check box after OK; always false in sign mode.
    bool RemoveSigned() const { return m_bRemoveSigned; }
    QTreeWidget* List() const { return m_pList; }

    void accept() override;

private:
    int m_nMode;
    bool m_bRemoveSigned = false;
    QTreeWidget* m_pList;
    QCheckBox* m_pRemove;
};
