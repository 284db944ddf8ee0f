/*
 * Shows local HTML pages in a text browser and, once a page folder is set, prefers an XML file of
 * the same base name rendered through its stylesheet. Navigate is the way in: it tries
 * ShowTransformed and falls back to the HTML file when a check there fails. The transformed page
 * goes in by setHtml; the fallback goes through setSource and so through loadResource, which
 * applies the folder limit itself. SetPageFolder affects a page only when called before it is
 * loaded.
 */
#include "BrowserView.h"

#include "SafePath.h"
#include "XmlDocument.h"
#include "XmlTransform.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

// The href of the document's xml-stylesheet instruction, as written.
std::string StylesheetHref(const CXmlDocument& doc)
{
    // Only the top level is walked, and the first xml-stylesheet instruction decides: if it has no
    // href the result is empty, even when a later instruction has one.
    for (xmlNodePtr p = doc.Get() != nullptr ? doc.Get()->children : nullptr; p != nullptr; p = p->next) {
        if (p->type != XML_PI_NODE || p->name == nullptr ||
            std::string(reinterpret_cast<const char*>(p->name)) != "xml-stylesheet")
            continue;
        const std::string data = p->content != nullptr ? reinterpret_cast<const char*>(p->content) : "";
        // The start or a blank before href keeps a longer name such as xhref from matching; group
        // 1 holds a double-quoted value, group 2 a single-quoted one.
        static const std::regex href(R"re((?:^|\s)href\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
        std::smatch match;
        if (std::regex_search(data, match, href))
            return match[1].matched ? match[1].str() : match[2].str();
        return std::string();
    }
    return std::string();
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

CBrowserView::CBrowserView(QWidget* pParent) : QTextBrowser(pParent)
{
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

void CBrowserView::SetPageFolder(const std::string& folder)
{
    m_strPageFolder = folder;
}

// The view stays untouched until the checks and the transformation have passed, so after false
// Navigate can still show the HTML page. For /p/a.html the file tried is /p/a.xml.
bool CBrowserView::ShowTransformed(const std::string& path)
{
    const fs::path page(path);
    if (m_strPageFolder.empty() || page.extension() != ".html" || !EndsWith(path, ".html"))
        return false;
    const fs::path xml = fs::path(page).replace_extension(".xml");
    std::error_code ec;
    if (!IsUnderRoot(m_strPageFolder, page) || !fs::is_regular_file(xml, ec) || !IsUnderRoot(m_strPageFolder, xml))
        return false;
    CXmlDocument doc;
    if (!doc.LoadFile(xml, CXmlDocument::kKeepBlanks))
        return false;
    // Only a bare name of a stylesheet of our own folder.
    const std::string href = StylesheetHref(doc);
    // The name is used undecoded as a file name, so an href with an escape, such as "a%20b.xsl",
    // is refused rather than looked up literally.
    if (!IsSafePathComponent(href) || href.find('%') != std::string::npos)
        return false;
    const fs::path sheet = fs::path(m_strPageFolder) / href;
    if (!fs::is_regular_file(sheet, ec) || !IsUnderRoot(m_strPageFolder, sheet))
        return false;
    std::string output;
    if (!TransformXml(doc, sheet, {fs::path(m_strPageFolder)}, output))
        return false;
    document()->setMetaInformation(QTextDocument::DocumentUrl, QUrl::fromLocalFile(QString::fromStdString(path)).toString());
    setHtml(QString::fromUtf8(output.data(), static_cast<qsizetype>(output.size())));
    m_bTransformed = true;
    return true;
}

QVariant CBrowserView::loadResource(int type, const QUrl& name)
{
    if (m_strPageFolder.empty())
        return QTextBrowser::loadResource(type, name);
    // Only local files of the page folder.
    const QUrl url = source().isValid() ? source().resolved(name) : name;
    if (!url.isLocalFile() && !url.isRelative())
        return QVariant();
    // With /p as folder, "pic/a.png" becomes /p/pic/a.png, but joining an absolute path such as
    // "/x/a.png" drops the folder, so the result still has to pass IsUnderRoot.
    const std::string file = url.isLocalFile() ? url.toLocalFile().toStdString()
                                               : (fs::path(m_strPageFolder) / url.path().toStdString()).string();
    if (!IsUnderRoot(m_strPageFolder, file))
        return QVariant();
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        return QVariant();
    const QByteArray bytes = f.readAll();
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(bytes);
    return bytes;
}

void CBrowserView::Navigate(const std::string& path)
{
    m_strPage = path;
    m_bTransformed = false;
    // Tried before the test for the HTML file, which ShowTransformed does not make itself.
    if (ShowTransformed(path))
        return;
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) {
        setHtml(QStringLiteral("<p>The page cannot be found:</p><p>%1</p>").arg(file.toHtmlEscaped()));
        return;
    }
    setSource(QUrl::fromLocalFile(file));
}

CHelpWindow::CHelpWindow(QWidget* pParent) : QWidget(pParent, Qt::Window)
{
    setObjectName("HelpWindow");
    setWindowTitle(QStringLiteral("Varnel User Manual"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pBrowser = new CBrowserView(this);
    pLayout->addWidget(m_pBrowser);
    resize(720, 560);
}
