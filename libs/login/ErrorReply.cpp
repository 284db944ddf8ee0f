#include "LoginRequest.h"

#include "Prompter.h"
#include "StringUtil.h"
#include "XmlDocument.h"

CXmlNode FindChildElement(const CXmlNode& node, const std::string& name)
{
    for (CXmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        // A document type carries the root element's name ("<!DOCTYPE zuroot>");
        // it is never the element looked for.
        if (child.GetType() == XmlNodeType::DocumentType)
            continue;
        if (EqualsNoCase(child.GetName(), name))
            return child;
    }
    return CXmlNode();
}

std::string GetElementText(const CXmlNode& node)
{
    return node.GetText();
}

std::string ReadLoginErrorReply(const std::string& strReply)
{
    CXmlDocument doc;
    if (doc.Get() == nullptr) {
        ShowMessage("E8050 - Unable to create IXMLDOMDocument Instance!", MB_OK);
        return {};
    }
    // The service's replies never declare a document type.
    if (!doc.LoadMemory(strReply, CXmlDocument::kRefuseDocumentType)) {
        ShowMessage(StrFormat("E8053 - Failed to load %s !", kErrorReplyDocument), MB_OK);
        return {};
    }
    const CXmlNode root = FindChildElement(doc.DocumentNode(), "zuroot");
    const CXmlNode error = root ? FindChildElement(root, "error") : CXmlNode();
    const CXmlNode code = error ? FindChildElement(error, "code") : CXmlNode();
    const CXmlNode description = error ? FindChildElement(error, "description") : CXmlNode();
    // A reply without its parts says nothing the user could act on.
    if (!code || !description)
        return {};
    return GetElementText(code) + " - " + GetElementText(description);
}
