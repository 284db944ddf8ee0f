#pragma once
// CToolTipPropertySheet and CToolTipPropertyPage: a tab sheet and its pages
// whose controls get their tooltips from an owning CToolTipDialog (through the
// provider given at construction).
//
// A page is set up (OnInitDialog) when it is first activated; on every change
// of tab the page being left is asked first (OnKillActive: the base takes the
// controls into the members and refuses the change when a check fails) and the
// new one is told (OnSetActive: the base moves the members into the controls,
// except at its first activation). The sheet never owns its pages: their owner
// keeps them, as members, and may destroy them before or after the sheet.

#include "DialogBase.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

class CToolTipProvider;
class CToolTipPropertySheet;

class CToolTipPropertyPage : public QWidget, public CDialogCore {
    Q_OBJECT
public:
    // The template id becomes the page's objectName, its caption the tab text.
    explicit CToolTipPropertyPage(CToolTipProvider* pProvider, int nIDTemplate = 0, QWidget* parent = nullptr);
    ~CToolTipPropertyPage() override;

    // Base set-up, then the provider's tooltips for the page's controls.
    bool OnInitDialog() override;
    virtual bool OnSetActive();
    virtual bool OnKillActive();

    // The sheet that holds the page, or nullptr.
    CToolTipPropertySheet* GetSheet() const;

    CToolTipProvider* m_pToolTipProvider;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bFirstSetActive = true;
};

class CToolTipPropertySheet : public QTabWidget, public CDialogCore {
    Q_OBJECT
public:
    explicit CToolTipPropertySheet(CToolTipProvider* pProvider = nullptr, QWidget* parent = nullptr);
    ~CToolTipPropertySheet() override;

    // Base set-up, then the provider's tooltips for the sheet's own controls.
    bool OnInitDialog() override;

    void AddPage(CToolTipPropertyPage* pPage);
    int GetPageCount() const { return count(); }
    CToolTipPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CToolTipPropertyPage* pPage) const;
    CToolTipPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return currentIndex(); }
    // False when the page does not exist or the page being left refused.
    bool SetActivePage(int nPage);
    bool SetActivePage(CToolTipPropertyPage* pPage);

    QTabBar* GetTabControl() const { return tabBar(); }
    // The highlight of a tab (the page being edited), shown in the highlight
    // colour of the tab's text.
    void HighlightItem(int nItem, bool bHighlight);
    bool IsItemHighlighted(int nItem) const;

    CToolTipProvider* m_pToolTipProvider;

protected:
    void AfterInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void OnCurrentChanged(int nIndex);

    QPointer<CToolTipPropertyPage> m_pActive;
    bool m_bReverting = false;
};
