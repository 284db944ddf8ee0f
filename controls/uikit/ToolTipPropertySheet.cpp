/*
 * Runs the pages of a tab sheet as small dialogs: each is set up before its first activation,
 * checked when it is left and refreshed when it is returned to. Changes of tab, by click or
 * through SetActivePage, arrive in OnCurrentChanged, which compares the new page with m_pActive,
 * the last page accepted, and goes back when the old page refuses. Until the sheet itself is set
 * up, changes are only recorded; AfterInitDialog then activates the current page.
 */
#include "ToolTipPropertySheet.h"

#include "ToolTipDialog.h"
#include "UikitModule.h"

#include <QTabBar>

CToolTipPropertyPage::CToolTipPropertyPage(CToolTipProvider* pProvider, int nIDTemplate, QWidget* parent)
    : QWidget(parent), CDialogCore(this), m_pToolTipProvider(pProvider)
{
    if (nIDTemplate != 0)
        SetDlgCtrlID(this, nIDTemplate);
}

CToolTipPropertyPage::~CToolTipPropertyPage() = default;

bool CToolTipPropertyPage::OnInitDialog()
{
    const bool result = CDialogCore::OnInitDialog();
    if (m_pToolTipProvider != nullptr)
        m_pToolTipProvider->AddTools(this);
    return result;
}

bool CToolTipPropertyPage::OnSetActive()
{
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool CToolTipPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

CToolTipPropertySheet* CToolTipPropertyPage::GetSheet() const
{
    // The direct parent is not the sheet, because QTabWidget keeps its pages in an inner stacked
    // widget. A window is tested before the walk stops at it, since the sheet can be a window
    // itself.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<CToolTipPropertySheet*>(w))
            return sheet;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void CToolTipPropertyPage::showEvent(QShowEvent* event)
{
    EnsureInitialised();
    QWidget::showEvent(event);
}

CToolTipPropertySheet::CToolTipPropertySheet(CToolTipProvider* pProvider, QWidget* parent)
    : QTabWidget(parent), CDialogCore(this), m_pToolTipProvider(pProvider)
{
    connect(this, &QTabWidget::currentChanged, this, &CToolTipPropertySheet::OnCurrentChanged);
}

CToolTipPropertySheet::~CToolTipPropertySheet()
{
    // The pages belong to their owner, not to the sheet.
    disconnect(this, &QTabWidget::currentChanged, this, &CToolTipPropertySheet::OnCurrentChanged);
    // removeTab neither deletes the page nor clears its parent, so without setParent(nullptr) the
    // base destructor would delete it. The signal is cut beforehand because a removal can change
    // the current tab and would activate pages during the teardown.
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        page->setParent(nullptr);
    }
}

bool CToolTipPropertySheet::OnInitDialog()
{
    const bool result = CDialogCore::OnInitDialog();
    if (m_pToolTipProvider != nullptr)
        m_pToolTipProvider->AddTools(this);
    return result;
}

void CToolTipPropertySheet::AfterInitDialog()
{
    m_pActive = GetActivePage();
    if (m_pActive != nullptr) {
        m_pActive->EnsureInitialised();
        m_pActive->OnSetActive();
    }
}

void CToolTipPropertySheet::showEvent(QShowEvent* event)
{
    EnsureInitialised();
    QTabWidget::showEvent(event);
}

void CToolTipPropertySheet::AddPage(CToolTipPropertyPage* pPage)
{
    // The caption is read once, here, so it has to be set before the page is added.
    if (pPage != nullptr)
        addTab(pPage, pPage->windowTitle());
}

CToolTipPropertyPage* CToolTipPropertySheet::GetPage(int nPage) const
{
    return qobject_cast<CToolTipPropertyPage*>(widget(nPage));
}

int CToolTipPropertySheet::GetPageIndex(const CToolTipPropertyPage* pPage) const
{
    return indexOf(const_cast<CToolTipPropertyPage*>(pPage));
}

CToolTipPropertyPage* CToolTipPropertySheet::GetActivePage() const
{
    return GetPage(currentIndex());
}

bool CToolTipPropertySheet::SetActivePage(int nPage)
{
    // An index out of range, or the -1 found for a page that is not in the sheet, ends here.
    if (GetPage(nPage) == nullptr)
        return false;
    setCurrentIndex(nPage);
    // A refusal is undone inside setCurrentIndex: when page 0 refuses a change to 1, the index is
    // 0 again by now and the result is false.
    return currentIndex() == nPage;
}

bool CToolTipPropertySheet::SetActivePage(CToolTipPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

void CToolTipPropertySheet::HighlightItem(int nItem, bool bHighlight)
{
    if (nItem < 0 || nItem >= count())
        return;
    // An invalid colour gives the tab its default text colour back. IsItemHighlighted tests that
    // same validity, so no separate flag is kept.
    tabBar()->setTabTextColor(nItem, bHighlight ? palette().color(QPalette::Highlight) : QColor());
}

bool CToolTipPropertySheet::IsItemHighlighted(int nItem) const
{
    return nItem >= 0 && nItem < count() && tabBar()->tabTextColor(nItem).isValid();
}

void CToolTipPropertySheet::OnCurrentChanged(int nIndex)
{
    if (m_bReverting)
        return;
    CToolTipPropertyPage* page = GetPage(nIndex);
    if (!IsWindowCreated()) {
        m_pActive = page;
        return;
    }
    CToolTipPropertyPage* old = m_pActive;
    if (old != nullptr && old != page && old->IsWindowCreated() && !old->OnKillActive()) {
        // The page being left keeps the sheet (its check failed and holds the focus).
        m_bReverting = true;
        // This emits currentChanged again. Without m_bReverting the inner call would run
        // OnSetActive on the old page, whose UpdateData(false) would overwrite the input that was
        // just refused.
        setCurrentWidget(old);
        m_bReverting = false;
        return;
    }
    m_pActive = page;
    if (page != nullptr) {
        page->EnsureInitialised();
        page->OnSetActive();
    }
}
