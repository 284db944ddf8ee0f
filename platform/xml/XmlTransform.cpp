/*
 * Runs XSLT stylesheets through libxslt and finds the stylesheet a document names for itself.
 * TransformXml publishes the allowed folders and an error collector for the current thread, then
 * compiles the sheet, applies it and serialises the result. While libxslt works it calls back into
 * SafeLoader and the security checks, which look up those folders through a thread-local pointer
 * and can stop the transform by setting its state. That is why both scopes must be in place before
 * the sheet is parsed and stay until the result is saved.
 */
#include "XmlTransform.h"

#include "SafePath.h"
#include "XmlInternal.h"

#include <libexslt/exslt.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>

namespace fs = std::filesystem;
using namespace xmlinternal;

namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// The folders the running transform may read from; set only for the length
// of one TransformXml call on this thread. With none set every read is refused.
thread_local const std::vector<fs::path>* g_allowedRoots = nullptr;

// Stores a pointer, not a copy, so the vector must outlive the scope. The former pointer comes
// back at the end, which lets scopes nest on one thread.
class CRootsScope {
public:
    explicit CRootsScope(const std::vector<fs::path>& roots) : m_previous(g_allowedRoots) { g_allowedRoots = &roots; }
    ~CRootsScope() { g_allowedRoots = m_previous; }
    CRootsScope(const CRootsScope&) = delete;
    CRootsScope& operator=(const CRootsScope&) = delete;

private:
    const std::vector<fs::path>* m_previous;
};

// A relative path is refused outright, since its meaning would depend on the current directory. An
// empty list of roots allows nothing.
bool IsAllowedPath(const fs::path& path)
{
    if (!g_allowedRoots || !path.is_absolute())
        return false;
    for (const fs::path& root : *g_allowedRoots)
        if (IsUnderRoot(root, path))
            return true;
    return false;
}

void Report(const std::string& text)
{
    if (CErrorCollector* collector = ActiveCollector())
        collector->AddText(text + "\n");
}

// Formats one libxslt message, cut to 2047 characters. TransformXml passes its collector as the
// context; the process-wide handler passes null, so the thread's active collector is used, and
// stderr when there is none.
void VReport(void* context, const char* format, va_list args)
{
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    auto* collector = static_cast<CErrorCollector*>(context);
    if (!collector)
        collector = ActiveCollector();
    if (collector)
        collector->AddText(buffer);
    else
        std::fputs(buffer, stderr);
}

void ErrorHandler(void* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VReport(context, format, args);
    va_end(args);
}

// A refused action stops the transform: a stylesheet that tries one fails.
void Refuse(xsltTransformContextPtr ctxt, const std::string& text)
{
    Report(text);
    if (ctxt)
        ctxt->state = XSLT_STATE_STOPPED;
}

// As in the other handlers here, returning 0 tells libxslt the action is forbidden and 1 that it
// may go on.
int ForbidWriteFile(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* value)
{
    Refuse(ctxt, std::string("writing \"") + (value ? value : "") + "\" is not allowed");
    return 0;
}

int ForbidCreateDirectory(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* value)
{
    Refuse(ctxt, std::string("creating the folder \"") + (value ? value : "") + "\" is not allowed");
    return 0;
}

int ForbidNetwork(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* value)
{
    Refuse(ctxt, std::string("network access to \"") + (value ? value : "") + "\" is not allowed");
    return 0;
}

int CheckReadFile(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* value)
{
    if (value && IsAllowedPath(fs::path(value)))
        return 1;
    Refuse(ctxt, std::string("reading \"") + (value ? value : "") + "\" is not allowed");
    return 0;
}

// A local path for a file URI or plain path; nullopt for any other scheme.
std::optional<fs::path> UriToPath(const xmlChar* uriText)
{
    if (!uriText)
        return std::nullopt;
    xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char*>(uriText));
    if (!uri)
        return std::nullopt;
    std::optional<fs::path> path;
    const bool local = uri->scheme == nullptr || std::string(uri->scheme) == "file";
    const bool noServer = uri->server == nullptr || *uri->server == '\0' || std::string(uri->server) == "localhost";
    if (local && noServer && uri->path)
        path = fs::path(uri->path);
    xmlFreeURI(uri);
    return path;
}

// Replaces libxslt's loader for xsl:import, xsl:include and document(): only
// files under the allowed folders, parsed with the suite's safe options.
xmlDocPtr SafeLoader(const xmlChar* uri, xmlDictPtr dict, int options, void* ctxt, xsltLoadType type)
{
    // For imports and includes libxslt passes the stylesheet being compiled as ctxt, not a
    // transform context. There is no transform to stop then, and Refuse gets null.
    xsltTransformContextPtr tctxt = type == XSLT_LOAD_DOCUMENT ? static_cast<xsltTransformContextPtr>(ctxt) : nullptr;
    const std::string uriText = uri ? reinterpret_cast<const char*>(uri) : "";
    const std::optional<fs::path> path = UriToPath(uri);
    if (!path || !IsAllowedPath(*path)) {
        Refuse(tctxt, "reading \"" + uriText + "\" is not allowed");
        return nullptr;
    }
    CErrorCollector fallback;
    CErrorCollector* collector = ActiveCollector() ? ActiveCollector() : &fallback;
    std::string bytes;
    CXmlError error;
    if (!ReadXmlFileBytes(*path, bytes, error)) {
        collector->AddText(error.message + "\n");
        return nullptr;
    }
    // Of the options libxslt asks for, just the CDATA merging flag is honoured; the rest come from
    // the suite's own set.
    const int safe = SafeXmlParseOptions(CXmlDocument::kKeepBlanks) | (options & XML_PARSE_NOCDATA);
    xmlDocPtr doc = ParseBytes(bytes, path->string(), safe, dict, *collector);
    if (!doc)
        collector->AddText(collector->Result("cannot parse \"" + path->string() + "\"").ToString() + "\n");
    return doc;
}

xsltSecurityPrefsPtr SecurityPrefs()
{
    // Built once, on first use, and kept for the life of the process, as the library defaults and
    // each transform context point to it.
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, CheckReadFile);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, ForbidWriteFile);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, ForbidCreateDirectory);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, ForbidNetwork);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, ForbidNetwork);
        return p;
    }();
    return prefs;
}

// The loader and default preferences are process-wide, so they also govern other libxslt use in
// the process. Outside a TransformXml call no roots are set, and SafeLoader refuses each load.
void EnsureXsltInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EnsureInitialised();
        exsltRegisterAll();
        xsltSetLoaderFunc(SafeLoader);
        // The defaults also govern xsl:import and xsl:include at compile time.
        xsltSetDefaultSecurityPrefs(SecurityPrefs());
        xsltSetGenericErrorFunc(nullptr, ErrorHandler);
    });
}

} // namespace

bool TransformXml(CXmlDocument& source, const fs::path& stylesheet, const std::vector<fs::path>& allowedRoots,
                  std::string& output, const XmlValues& parameters, CXmlError* error)
{
    EnsureXsltInitialised();
    output.clear();
    // Names the stylesheet as the place when the error has none, and returns false so that callers
    // can return its result directly.
    auto fail = [&](CXmlError e) {
        if (e.file.empty())
            e.file = stylesheet.string();
        if (error)
            *error = std::move(e);
        return false;
    };
    if (!source.Get())
        return fail({"no source document", {}});

    std::error_code ec;
    std::vector<fs::path> roots;
    for (const fs::path& root : allowedRoots) {
        if (root.empty())
            continue;
        // A root that cannot be made absolute is left out, which narrows access rather than
        // widening it.
        const fs::path absolute = fs::absolute(root, ec);
        if (!ec)
            roots.push_back(absolute);
    }
    // This call resets ec, so the test below concerns the stylesheet path and not an earlier root.
    const fs::path sheet = fs::absolute(stylesheet, ec);
    CRootsScope rootsScope(roots);
    if (ec || !IsAllowedPath(sheet))
        return fail({"the stylesheet \"" + stylesheet.string() + "\" is outside the allowed folders", {}});

    std::string bytes;
    CXmlError readError;
    if (!ReadXmlFileBytes(sheet, bytes, readError))
        return fail(readError);

    CErrorCollector collector;
    CErrorScope scope(collector);
    // Blanks are kept because libxslt applies its own white-space stripping rules, and CDATA is
    // merged because it expects plain text nodes.
    xmlDocPtr sheetDoc = ParseBytes(bytes, sheet.string(), SafeXmlParseOptions(CXmlDocument::kKeepBlanks) | XML_PARSE_NOCDATA,
                                    nullptr, collector);
    if (!sheetDoc)
        return fail(collector.Result("the stylesheet is not well-formed XML"));
    xsltStylesheetPtr style = xsltParseStylesheetDoc(sheetDoc);
    if (!style) {
        xmlFreeDoc(sheetDoc); // not taken over when compiling fails
        return fail(collector.Result("the stylesheet could not be compiled"));
    }

    bool ok = false;
    xsltTransformContextPtr tctxt = xsltNewTransformContext(style, source.Get());
    if (tctxt) {
        xsltSetCtxtSecurityPrefs(SecurityPrefs(), tctxt);
        xsltSetTransformErrorFunc(tctxt, &collector, ErrorHandler);
        bool paramsOk = true;
        // The call stands before "&& paramsOk" so that each parameter is tried, even after one has
        // failed, and each bad one can report its message.
        for (const auto& [name, value] : parameters)
            paramsOk = xsltQuoteOneUserParam(tctxt, X(name), X(value)) == 0 && paramsOk;
        xmlDocPtr result =
            paramsOk ? xsltApplyStylesheetUser(style, source.Get(), nullptr, nullptr, nullptr, tctxt) : nullptr;
        // A stopped transform can still hand back a partial tree, so the state decides as well as
        // the pointer.
        ok = result && tctxt->state == XSLT_STATE_OK;
        if (ok) {
            xmlChar* text = nullptr;
            int length = 0;
            ok = xsltSaveResultToString(&text, &length, result, style) == 0;
            // An empty result can succeed with a null text; output then stays empty.
            if (ok && text)
                output.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
            xmlFree(text);
        }
        if (result)
            xmlFreeDoc(result);
        xsltFreeTransformContext(tctxt);
    }
    // Also frees sheetDoc, which the compiled stylesheet took over. The context refers to the
    // stylesheet and so is freed before it.
    xsltFreeStylesheet(style);
    if (!ok) {
        output.clear();
        return fail(collector.Result("the transform failed"));
    }
    if (error)
        *error = {};
    return true;
}

// Looks at the document's top-level nodes and lets the first instruction with a fitting type and
// an href decide: if that href is not local, later ones are not tried. Nothing checks that the
// file exists or is allowed; TransformXml does that.
std::optional<fs::path> FindDocumentStylesheet(const CXmlDocument& document, const fs::path& documentPath)
{
    for (CXmlNode node = document.DocumentNode().FirstChild(); node; node = node.NextSibling()) {
        if (node.GetType() != XmlNodeType::ProcessingInstruction || node.GetName() != "xml-stylesheet")
            continue;
        const std::string data = node.GetText();
        const std::string type = ReadPseudoAttribute(data, "type").value_or("");
        if (!type.empty() && type != "text/xsl" && type != "text/xml" && type != "application/xml" &&
            type != "application/xslt+xml")
            continue;
        const std::optional<std::string> href = ReadPseudoAttribute(data, "href");
        if (!href || href->empty())
            continue;
        const std::optional<fs::path> path = UriToPath(X(*href));
        if (!path)
            return std::nullopt;
        if (path->is_absolute())
            return path->lexically_normal();
        // With the document at /data/in/a.xml, "../xsl/v.xsl" gives /data/xsl/v.xsl. The dots are
        // removed from the text alone, without following links.
        return (documentPath.parent_path() / *path).lexically_normal();
    }
    return std::nullopt;
}
