#pragma once
// A modal sheet of property pages: the pages as tabs over "OK" (1), "Cancel"
// (2) and "Apply" (12321). A page sets itself up the first time it is shown,
// and only a page that has been shown takes part in OK.

#include <QDialog>
#include <QWidget>

#include <vector>

class QPushButton;
class QTabWidget;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    // The page's dialog id (its objectName) and its tab's title.
    CPropertyPage(const char* pszId, const QString& title, QWidget* pParent = nullptr);

    QString Title() const { return m_title; }
    bool WasShown() const { return m_bShown; }
    // Reads the controls back into the node; only for a page that was shown.
    virtual void OnOK() {}

protected:
    virtual void OnInitPage() {}
    void showEvent(QShowEvent* pEvent) override;

private:
    QString m_title;
    bool m_bShown = false;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, QWidget* pParent = nullptr, int nStartPage = 0);

    // The sheet takes the page.
    void AddPage(CPropertyPage* pPage);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* Page(int nIndex) const { return m_pages.at(static_cast<std::size_t>(nIndex)); }
    QTabWidget* Tabs() const { return m_pTabs; }
    // 1 OK, 2 Cancel, 12321 Apply.
    QPushButton* Button(int nId) const;

protected:
    void showEvent(QShowEvent* pEvent) override;
    virtual void OnInitSheet() {}

private:
    void OnOK();

    QTabWidget* m_pTabs;
    std::vector<CPropertyPage*> m_pages;
    QPushButton* m_pOK;
    QPushButton* m_pCancel;
    QPushButton* m_pApply;
    int m_nStartPage;
    bool m_bInitialised = false;
};
