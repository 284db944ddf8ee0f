#pragma once
// The browser view: a local HTML page shown in the program (help pages, the
// manual, the properties pane). Links between local pages are followed;
// nothing is fetched from the network.
//
// With a page folder set (the properties pane's XML folder), the view reads
// nothing outside that folder, and a page "X.html" is shown as "X.xml"
// transformed when that file names as its stylesheet a bare file name that
// stands in the folder; otherwise "X.html" itself is shown. A stylesheet named
// by a path or an address is never followed.

#include <QTextBrowser>
#include <string>

class CBrowserView : public QTextBrowser {
    Q_OBJECT
public:
    explicit CBrowserView(QWidget* pParent = nullptr);

    // Shows the page; a page that is missing shows a line that says so.
    void Navigate(const std::string& path);
    const std::string& Page() const { return m_strPage; }

    // The only folder pages, stylesheets and pictures are read from.
    void SetPageFolder(const std::string& folder);
    // True when the page shown is an XML file transformed by its stylesheet.
    bool ShowsTransformedXml() const { return m_bTransformed; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    bool ShowTransformed(const std::string& path);

    std::string m_strPage;
    std::string m_strPageFolder;
    bool m_bTransformed = false;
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
