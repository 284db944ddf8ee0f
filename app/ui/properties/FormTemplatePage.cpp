#include "FormTemplatePage.h"

#include "DialogRunner.h"
#include "PalodinDoc.h"
#include "WaitDlg.h"
#include "templates/TemplateForm.h"
#include "templates/TemplateTree.h"
#include "widgets/IconButton.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QRect Dlu(const QWidget* pWidget, int x, int y, int cx, int cy)
{
    return DialogUnitsToPixels(pWidget->font(), x, y, cx, cy);
}

// The page (dialog units): its template's size, and the smallest size at
// which every control is whole: the label at its full width, a tree a few
// lines high and the Download button below it.
constexpr int kPageWidth = 282;
constexpr int kPageHeight = 266;
constexpr int kSmallestWidth = 7 + 120 + 7;
constexpr int kSmallestTreeHeight = 40;
constexpr int kSmallestHeight = kPageHeight - 218 + kSmallestTreeHeight;

} // namespace

CDownloadTemplatesDlg::CDownloadTemplatesDlg(const std::vector<CTemplateForm*>& forms, QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName("157");
    setWindowTitle(QStringLiteral("Download Templates"));
    auto* pLabel = new QLabel(QStringLiteral("The following templates will be downloaded"), this);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setGeometry(Dlu(this, 7, 7, 200, 8));
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName("1192");
    m_pList->setGeometry(Dlu(this, 7, 18, 287, 122));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({QStringLiteral("Template")});
    m_pList->setColumnWidth(0, 400);
    for (CTemplateForm* pForm : forms)
        m_pList->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(pForm->m_strName)}));
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    pOk->setGeometry(Dlu(this, 190, 148, 50, 14));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName("2");
    pCancel->setGeometry(Dlu(this, 244, 148, 50, 14));
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(Dlu(this, 0, 0, 301, 169).size());
}

CFormTemplatePage::CFormTemplatePage(CPalodinDoc& doc, QWidget* pParent)
    : QWidget(pParent), m_doc(doc), m_commands(doc)
{
    setObjectName("129");
    resize(Dlu(this, 0, 0, kPageWidth, kPageHeight).size());
    // The pane lays its pages out to its own size, down to this; below it the
    // pane scrolls.
    setMinimumSize(Dlu(this, 0, 0, kSmallestWidth, kSmallestHeight).size());
    m_commands.SetConfirm([this](const std::vector<CTemplateForm*>& forms) {
        CDownloadTemplatesDlg dialog(forms, this);
        return RunDialog(dialog) == QDialog::Accepted;
    });
    m_commands.SetRefresh([this](CTemplateForm* pForm) { OnDocumentUpdate(HINT_TEMPLATE_FORM_CHANGED, pForm); });
}

void CFormTemplatePage::Build()
{
    if (m_pTree != nullptr)
        return;
    // The layout takes the page's design size and the controls' places in it
    // as they stand when it starts; the page may have been sized since. The
    // design is the page's smallest size, from which the tree grows and the
    // button follows the bottom-right corner: at the template's size they
    // stand where the template places them, and in a narrower pane the
    // button is still inside the page.
    const QSize size = this->size();
    const int dx = kPageWidth - kSmallestWidth;
    const int dy = kPageHeight - kSmallestHeight;
    resize(Dlu(this, 0, 0, kSmallestWidth, kSmallestHeight).size());
    auto* pLabel = new QLabel(QStringLiteral("Local Form Template:"), this);
    pLabel->setObjectName("-1");
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setGeometry(Dlu(this, 7, 7, 120, 8));
    m_pTree = new CTemplateTree(m_doc, this);
    m_pTree->setGeometry(Dlu(this, 7, 18, 268 - dx, 218 - dy));
    auto* pButton = new QPushButton(QStringLiteral("Download"), this);
    pButton->setObjectName("1049");
    pButton->setGeometry(Dlu(this, 200 - dx, 240 - dy, 75, 20));
    // Shown with the page, also when it is shown already.
    for (QWidget* pChild : {static_cast<QWidget*>(pLabel), static_cast<QWidget*>(m_pTree),
                            static_cast<QWidget*>(pButton)})
        pChild->setVisible(true);

    // Page start: the tree fills the page, the button keeps to the corner.
    m_pGeometry = new CGeometry(this, GeometryHost::Page);
    m_pGeometry->InitGeometry();
    m_pGeometry->SetGeometry(1007, ParseGeometryCodes("CX+CY"), this);
    m_pDownload = CIconButton::Replace(pButton);
    m_pGeometry->SetGeometry(1049, ParseGeometryCodes("X+Y"), this);
    m_pDownload->SetIcon(191, 191, 32, 32);
    m_pDownload->SetFlat(false);
    connect(m_pDownload, &QPushButton::clicked, this, &CFormTemplatePage::OnDownload);
    resize(size);
    m_pGeometry->OnSize(size);
    emit Built();
}

CTemplateTree* CFormTemplatePage::Tree() const
{
    const_cast<CFormTemplatePage*>(this)->Build();
    return m_pTree;
}

CIconButton* CFormTemplatePage::DownloadButton() const
{
    const_cast<CFormTemplatePage*>(this)->Build();
    return m_pDownload;
}

CGeometry& CFormTemplatePage::Geometry() const
{
    const_cast<CFormTemplatePage*>(this)->Build();
    return *m_pGeometry;
}

void CFormTemplatePage::showEvent(QShowEvent* pEvent)
{
    Build();
    QWidget::showEvent(pEvent);
}

CFormTemplatePage::~CFormTemplatePage() = default;

void CFormTemplatePage::OnDocumentUpdate(int nHint, CNode* pNode)
{
    Build();
    if (nHint == HINT_TEMPLATE_FORM_CHANGED)
        m_pTree->RefreshNode(pNode);
    else
        m_pTree->Rebuild();
    m_bStale = false;
}

void CFormTemplatePage::OnSetActive()
{
    Build();
    if (m_bStale) {
        m_pTree->Rebuild();
        m_bStale = false;
    }
}

void CFormTemplatePage::OnDownload()
{
    m_commands.Download();
}
