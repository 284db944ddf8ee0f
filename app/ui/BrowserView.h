#pragma once
// The browser view: a local HTML page shown in the program (help pages, the
// manual). Links between local pages are followed; nothing is fetched from
// the network.

#include <QTextBrowser>
#include <string>

class CBrowserView : public QTextBrowser {
    Q_OBJECT
public:
    explicit CBrowserView(QWidget* pParent = nullptr);

    // Shows the page; a page that is missing shows a line that says so.
    void Navigate(const std::string& path);
    const std::string& Page() const { return m_strPage; }

private:
    std::string m_strPage;
};

// The manual's window (one at a time, reused).
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* pParent = nullptr);
    CBrowserView* Browser() const { return m_pBrowser; }

private:
    CBrowserView* m_pBrowser;
};
