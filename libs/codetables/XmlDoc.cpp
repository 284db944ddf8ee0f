// XLVSdk's XML document functions over the suite's XML layer.

#include "XmlDoc.h"

#include "ClientConnect.h"
#include "LogText.h"
#include "Prompter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndentUnit = "    ";
constexpr std::string_view kWebPrefix = "http:";

std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

void ShowXmlError(const char* what)
{
    ShowMessage(std::string("XML Error: ") + what, MB_OK);
}

bool IsBlankText(CXmlNode node)
{
    if (node.GetType() != XmlNodeType::Text)
        return false;
    for (char c : node.GetText())
        if (c != '\n' && c != ' ')
            return false;
    return true;
}

// The indentation of a child of `parent`: one unit for every ancestor of the
// parent, the document node included. Nodes created but not yet attached hang
// under the layer's private holder element, which is no ancestor of theirs.
std::string IndentFor(CXmlNode parent)
{
    std::string indent;
    for (CXmlNode n = parent.Parent(); n; n = n.Parent()) {
        if (n.GetType() == XmlNodeType::Document) {
            indent += kIndentUnit;
            break;
        }
        if (!n.Parent())
            break;
        indent += kIndentUnit;
    }
    return indent;
}

// "http://host:port/path?query" split into the server part and the URL that
// the server connection joins to it.
void SplitWebAddress(const std::string& address, std::string& server, std::string& url)
{
    const std::size_t scheme = address.find("//");
    const std::size_t start = scheme == std::string::npos ? kWebPrefix.size() : scheme + 2;
    const std::size_t slash = address.find_first_of("/?", start);
    if (slash == std::string::npos) {
        server = address;
        url = "/";
        return;
    }
    server = address.substr(0, slash);
    url = address.substr(slash);
    if (url.front() == '?')
        url.insert(0, "/");
}

// Fetches a web document through the server connection into a private
// temporary folder and reads it back; the parser itself never goes online.
bool FetchWebDocument(const std::string& address, std::string& bytes, CXmlError& error)
{
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "XLVSdk-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        error.message = "cannot make a temporary folder for the download";
        return false;
    }
    const fs::path folder(pattern);
    const fs::path target = folder / "document.xml";
    std::string server;
    std::string url;
    SplitWebAddress(address, server, url);
    CClientConnect::DownloadFileEx(target.string(), server, url);
    bool ok = CClientConnect::m_bStatus && !CClientConnect::m_bZUError;
    if (ok)
        ok = ReadXmlFileBytes(target, bytes, error);
    else
        error.message = CClientConnect::m_bZUError ? "the service answered with an error"
                                                   : CClientConnect::m_strErrorMessage;
    fs::remove_all(folder, ec);
    return ok;
}

// Appends the text of a line break and indentation to parent for
// AddXMLAppendChild; false, with the message shown, when that fails.
bool AppendLineBreak(CXmlDocument& doc, CXmlNode parent, const std::string& text)
{
    const CXmlNode lineBreak = doc.CreateText(text);
    if (!lineBreak) {
        ShowXmlError("Unable to createTextNode for AddXMLAppendChild.");
        return false;
    }
    if (!parent.AppendChild(lineBreak)) {
        ShowXmlError("Unable to appendChild for AddXMLAppendChild.");
        return false;
    }
    return true;
}

} // namespace

XLVSDK_API CXmlDocument* CreateXMLDoc(void)
{
    try {
        return new CXmlDocument();
    } catch (...) {
        return nullptr;
    }
}

XLVSDK_API CXmlDocument* LoadXMLDoc(const char* path)
{
    const std::string source = Text(path);
    CXmlDocument* doc = CreateXMLDoc();
    if (!doc)
        return nullptr;

    std::string bytes;
    CXmlError error;
    bool opened = false;
    if (source.compare(0, kWebPrefix.size(), kWebPrefix) == 0) {
        opened = FetchWebDocument(source, bytes, error);
    } else if (!source.empty()) {
        std::error_code ec;
        const fs::path full = fs::absolute(fs::path(source), ec);
        opened = !ec && ReadXmlFileBytes(full, bytes, error);
    }

    bool loaded = false;
    if (opened) {
        // The layout of the file is kept, so that elements appended to it
        // later line up with what is there and the saved file stays one
        // element per line. A document that declares a document type is
        // refused: its entities' text would be read as nothing, and saved so.
        loaded = doc->LoadMemory(bytes, CXmlDocument::kKeepBlanks | CXmlDocument::kRefuseDocumentType, source);
        if (!loaded)
            ReportError(&doc->LastError());
    }
    if (!loaded) {
        delete doc;
        ShowMessage(source + "  ----  file not found / parse error.", MB_OK);
        return nullptr;
    }
    return doc;
}

XLVSDK_API long SaveXMLAndReleaseDoc(CXmlDocument* doc, const char* path, int bRelease)
{
    long result = -1;
    const std::string target = Text(path);
    if (doc && !target.empty()) {
        result = S_OK;
        if (!doc->SaveFile(fs::path(target), true)) {
            ShowXmlError("Unable to save document.");
            result = E_FAIL;
        }
    }
    if (bRelease && doc)
        delete doc;
    return result;
}

XLVSDK_API long AddXMLAppendChild(CXmlDocument* doc, CXmlNode parent, CXmlNode child, CXmlNode* appended,
                                  int bIndent)
{
    if (appended)
        *appended = CXmlNode();
    if (!doc || !child)
        return -1;
    if (!parent)
        parent = doc->DocumentNode();
    // A node of another document is brought over as a copy; the original
    // stays where it is (its document may still be walked by the caller).
    if (child.Get()->doc != doc->Get()) {
        child = doc->ImportNode(child, true);
        if (!child) {
            ShowXmlError("Unable to appendChild for AddXMLAppendChild.");
            return E_FAIL;
        }
    }
    const bool indent = bIndent != 0 && parent.GetType() != XmlNodeType::Document;

    std::string indentText;
    if (indent) {
        while (parent.LastChild() && IsBlankText(parent.LastChild()))
            parent.LastChild().Delete();
        indentText = IndentFor(parent);
        if (!AppendLineBreak(*doc, parent, "\n" + indentText))
            return E_FAIL;
    }

    const CXmlNode result = parent.AppendChild(child);
    if (!result) {
        ShowXmlError("Unable to appendChild for AddXMLAppendChild.");
        return E_FAIL;
    }
    if (appended)
        *appended = result;

    if (indent) {
        // The parent's closing tag goes under its opening tag.
        const std::string closing =
            "\n" + indentText.substr(0, indentText.size() >= kIndentUnit.size() ? indentText.size() - kIndentUnit.size() : 0);
        if (!AppendLineBreak(*doc, parent, closing))
            return E_FAIL;
    }
    return S_OK;
}

XLVSDK_API CXmlNode AddXMLLeafNode(CXmlDocument* doc, CXmlNode parent, const char* name, const char* text)
{
    if (!doc)
        return {};
    CXmlNode element = doc->CreateNode(XmlNodeType::Element, Text(name));
    if (!element) {
        ShowXmlError("Unable to createNode for AddXMLLeafNode.");
        return {};
    }
    if (!element.SetText(Text(text))) {
        ShowXmlError("Unable to put_text for AddXMLLeafNode.");
        return {};
    }
    CXmlNode appended;
    if (AddXMLAppendChild(doc, parent, element, &appended, 1) != S_OK)
        return {};
    return appended;
}

XLVSDK_API CXmlNode GetNode(CXmlDocument* doc, CXmlNode parent, const char* path, int bCreate, const char* text)
{
    CXmlNode found;
    if (doc && parent && path && *path)
        found = doc->SelectSingleNode(path, parent);
    if (!found && bCreate)
        return AddXMLLeafNode(doc, parent, path, text);
    return found;
}

XLVSDK_API std::string GetNodeText(CXmlNode node)
{
    return node.GetText();
}

XLVSDK_API long SetNodeText(CXmlNode node, const char* text)
{
    if (!node)
        return -1;
    if (!node.SetText(Text(text))) {
        ShowXmlError("Unable to put_text for SetNodeText.");
        return E_FAIL;
    }
    return S_OK;
}

XLVSDK_API std::string GetNodeName(CXmlNode node)
{
    return node.GetName();
}

XLVSDK_API long ReportError(const CXmlError* error)
{
    if (!error)
        return E_FAIL;
    // The reason quotes the document and the place names a file from
    // outside: each stays one line, escaped as the logs escape.
    std::string_view reason = error->message;
    if (!reason.empty() && reason.back() == '\n')
        reason.remove_suffix(1);
    std::fprintf(stderr, "%s\n", EscapeLogText(reason).c_str());
    if (error->line > 0)
        std::fprintf(stderr, "Error on line %d, position %d in \"%s\".\n", error->line, error->column,
                     EscapeLogText(error->file).c_str());
    return E_FAIL;
}

XLVSDK_API CXmlNode AddAttribute(CXmlDocument* doc, CXmlNode element, const char* name, const char* value)
{
    if (!doc)
        return {};
    CXmlNode attribute = doc->CreateAttribute(Text(name));
    if (!attribute) {
        ShowXmlError("Unable to createAttribute for AddAttribute.");
        return {};
    }
    if (!attribute.SetText(Text(value))) {
        ShowXmlError("Unable to put_value attribute for AddAttribute.");
        return {};
    }
    CXmlNode appended = element.AppendChild(attribute);
    if (!appended) {
        ShowXmlError("Unable to appendChild attribute for AddAttribute.");
        return {};
    }
    return appended;
}

XLVSDK_API CXmlNode AddProcessingInstruction(CXmlDocument* doc, const char* target, const char* data)
{
    if (!doc)
        return {};
    const std::string name = Text(target);
    // The "xml" instruction is the declaration, which is no node of the tree.
    if (name == "xml") {
        CXmlNode declared = doc->AddProcessingInstruction(name, Text(data));
        if (!declared)
            ShowXmlError("Unable to createProcessingInstruction for AddProcessingInstruction.");
        return declared;
    }
    CXmlNode pi = doc->CreateProcessingInstruction(name, Text(data));
    if (!pi) {
        ShowXmlError("Unable to createProcessingInstruction for AddProcessingInstruction.");
        return {};
    }
    CXmlNode appended = doc->DocumentNode().AppendChild(pi);
    if (!appended) {
        ShowXmlError("Unable to appendChild for AddProcessingInstruction.");
        return {};
    }
    return appended;
}

XLVSDK_API std::string GetNodeTextXPath(CXmlDocument* doc, CXmlNode context, const char* path,
                                        const char* defaultText)
{
    if (!doc || !context)
        return {};
    const CXmlNode node = GetNode(doc, context, path, 0, "");
    return node ? node.GetText() : Text(defaultText);
}
