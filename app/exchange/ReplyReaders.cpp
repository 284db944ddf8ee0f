#include "ReplyReaders.h"

#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "XmlUtility.h"

bool LoadReply(CXmlDocument& doc, const std::string& strReply, const std::string& strDocumentName)
{
    if (doc.Get() == nullptr) {
        ShowMessage("E8050 - Unable to create IXMLDOMDocument Instance!", MB_OK);
        return false;
    }
    // Blanks are kept: a value is the element's whole text, untrimmed. The
    // service's replies never declare a document type.
    if (!doc.LoadMemory(strReply, CXmlDocument::kKeepBlanks | CXmlDocument::kRefuseDocumentType)) {
        ShowMessage(StrFormat("E8053 - Failed to load %s !", strDocumentName.c_str()), MB_OK);
        return false;
    }
    return true;
}

bool WalkReply(const CXmlDocument& doc, std::initializer_list<const char*> path, CXmlNode& node)
{
    CXmlNode current = doc.DocumentNode();
    for (const char* step : path) {
        CXmlNode child;
        if (!FindXmlChild(current, child, step))
            return false;
        current = child;
    }
    node = current;
    return true;
}

bool SelectReply(CXmlDocument& doc, const char* pszPath, CXmlNode& node)
{
    const CXmlNode found = doc.SelectSingleNode(pszPath);
    if (!found)
        return false;
    node = found;
    return true;
}

bool ReplyFlag(const std::string& strText, const char* pszWord)
{
    return EqualsNoCase(strText, pszWord);
}

std::string ReadErrorReply(const std::string& strReply)
{
    CXmlDocument doc;
    if (!LoadReply(doc, strReply, ERROR_REPLY_DOC))
        return {};
    CXmlNode error;
    CXmlNode code;
    CXmlNode description;
    if (!WalkReply(doc, {"zuroot", "error"}, error) || !FindXmlChild(error, code, "code") ||
        !FindXmlChild(error, description, "description"))
        return {};
    return GetXmlNodeText(code) + " - " + GetXmlNodeText(description);
}

namespace {

// The text of the element at the end of the path in a reply of one element.
bool ReadReplyText(const std::string& strReply, const std::string& strDocumentName,
                   std::initializer_list<const char*> path, std::string& strText)
{
    CXmlDocument doc;
    if (!LoadReply(doc, strReply, strDocumentName))
        return false;
    CXmlNode node;
    if (!WalkReply(doc, path, node))
        return false;
    strText = GetXmlNodeText(node);
    return true;
}

}  // namespace

bool ReadProjectRefNoReply(const std::string& strReply, std::string& strProjectRef)
{
    std::string ref;
    if (!ReadReplyText(strReply, GENERATE_PROJECT_REF_DOC, {"zuroot", "project", "projectrefno"}, ref))
        return false;
    // The reference becomes the project's name and the name of its folders:
    // an empty one, or one that is not a plain name, is no reference at all.
    if (!IsSafePathComponent(ref))
        return false;
    strProjectRef = ref;
    return true;
}

bool ReadVerifyProjectRefNoReply(const std::string& strReply, bool& bExists)
{
    std::string text;
    if (!ReadReplyText(strReply, VERIFY_PROJECT_REF_DOC, {"zuroot", "project", "exists"}, text))
        return false;
    bExists = ReplyFlag(text, "Y");
    return true;
}

bool ReadRegisterProjectReply(const std::string& strReply, bool& bSuccess)
{
    std::string text;
    if (!ReadReplyText(strReply, REGISTER_PROJECT_DOC, {"zuroot", "project", "status"}, text))
        return false;
    bSuccess = ReplyFlag(text, "SUCCESS");
    return true;
}

bool ReadApplicationVersionReply(const std::string& strReply, bool& bCompatible, bool& bUpgrade)
{
    CXmlDocument doc;
    if (!LoadReply(doc, strReply, APPLICATION_VERSION_DOC))
        return false;
    CXmlNode node;
    if (!SelectReply(doc, "zuroot/compatibility", node)) {
        ShowMessage(StrFormat("Invalid %s", APPLICATION_VERSION_DOC), MB_OK);
        return false;
    }
    bCompatible = ReplyFlag(GetXmlNodeText(node), "Y");
    if (!SelectReply(doc, "zuroot/upgrade_flag", node)) {
        ShowMessage(StrFormat("Invalid %s", APPLICATION_VERSION_DOC), MB_OK);
        return false;
    }
    bUpgrade = ReplyFlag(GetXmlNodeText(node), "Y");
    return true;
}
