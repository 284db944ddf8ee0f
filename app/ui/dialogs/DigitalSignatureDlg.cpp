/*
 * Lists the given files for confirmation, with a mode that selects the title and whether the check
 * box is shown. On OK, accept() copies the check box into a member before the dialog closes.
 * RunDigitalSignatureDlg wraps the whole exchange: it builds the dialog, runs it, turns the result
 * into IDOK or IDCANCEL and hands the flag to the caller.
 */
#include "DigitalSignatureDlg.h"

#include "DialogRunner.h"
#include "Dialogs.h"
#include "Prompter.h"
#include "workarea/ProjectDoc.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CDigitalSignatureDlg::CDigitalSignatureDlg(int nMode, const std::vector<CProjectDoc*>& files, QWidget* pParent)
    : QDialog(pParent), m_nMode(nMode)
{
    setObjectName("158");
    const bool bExtract = nMode == MODE_EXTRACT;
    setWindowTitle(bExtract ? QStringLiteral("Extract Original File") : QStringLiteral("Digital Signature"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pLabel = new QLabel(QStringLiteral("Selected files"), this);
    pLayout->addWidget(pLabel);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName("1051");
    m_pList->setRootIsDecorated(false);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("File Location")});
    m_pList->header()->setStretchLastSection(false);
    m_pList->setColumnWidth(0, 150);
    m_pList->setColumnWidth(1, 300);
    // Each row takes copies of the name and path. A null entry gets no row, so three entries with
    // one null among them give two rows.
    for (CProjectDoc* pFile : files) {
        if (pFile == nullptr)
            continue;
        auto* pItem = new QTreeWidgetItem(m_pList);
        pItem->setText(0, QString::fromStdString(pFile->m_strName));
        pItem->setText(1, QString::fromStdString(pFile->GetPath(true)));
    }
    // Both columns in view, with the frame and a scroll bar.
    m_pList->setMinimumSize(150 + 300 + 2 * m_pList->frameWidth() + 20, 160);
    pLayout->addWidget(m_pList);

    m_pRemove = new QCheckBox(QStringLiteral("Remove signed file after extraction of orignal file"), this);
    m_pRemove->setObjectName("1236");
    m_pRemove->setChecked(false);
    // The box is created in both modes and merely hidden when signing, so m_pRemove is a valid
    // pointer in either.
    m_pRemove->setVisible(bExtract);
    pLayout->addWidget(m_pRemove);

    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pOk = pButtons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    QPushButton* pCancel = pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    pCancel->setObjectName("2");
    // The button box emits these signals by the role given to each button above; the object names
    // play no part in it.
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

void CDigitalSignatureDlg::accept()
{
    // Runs only when the dialog is accepted, so after Cancel the member keeps its initial false
    // even if the box was ticked. The mode is tested too, which keeps the answer false for signing
    // whatever the hidden box holds.
    m_bRemoveSigned = m_nMode == MODE_EXTRACT && m_pRemove->isChecked();
    QDialog::accept();
}

int CQtWorkspaceDialogs::RunDigitalSignatureDlg(int nMode, const std::vector<CProjectDoc*>& files,
                                                bool* pbRemoveSigned)
{
    CDigitalSignatureDlg dlg(nMode, files);
    // Any result other than Accepted, such as Escape or closing the window, counts as IDCANCEL.
    const int nAnswer = RunDialog(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
    // The pointer may be null when the caller has no use for the flag. Otherwise it is written on
    // Cancel too, as false, so the caller's variable never keeps an old value.
    if (pbRemoveSigned != nullptr)
        *pbRemoveSigned = nAnswer == IDOK && dlg.RemoveSigned();
    return nAnswer;
}
