/*
 * Looks up attributes and child nodes by name and turns their text into strings, integers or a
 * date. Attribute reads go through FindAttribute and the date lookup through FindXmlChild, so one
 * case-insensitive rule decides the match. The overloads with an output parameter tell a missing
 * attribute from an empty one; those that return the value give "" or 0 for both.
 */
#include "XmlUtility.h"

#include "DateText.h"
#include "StringUtil.h"

CXmlNode CreateXmlNode(CXmlDocument& doc, int nodeType, const std::string& name)
{
    // The cast checks nothing, so a number outside the enumeration reaches CreateNode as it is.
    return doc.CreateNode(static_cast<XmlNodeType>(nodeType), name);
}

namespace {

// A default-constructed node stands for "not found"; callers must test it before reading text.
CXmlNode FindAttribute(CXmlNode node, const std::string& name)
{
    for (const CXmlNode& attribute : node.Attributes())
        if (EqualsNoCase(attribute.GetName(), name))
            return attribute;
    return {};
}

} // namespace

bool GetXmlAttribute(CXmlNode node, const std::string& name, std::string& value)
{
    const CXmlNode attribute = FindAttribute(node, name);
    if (!attribute)
        return false;
    // An attribute that is present but empty still counts as found: the result is true and the
    // value "".
    value = attribute.GetText();
    return true;
}

bool GetXmlAttributeInt(CXmlNode node, const std::string& name, int& value)
{
    const CXmlNode attribute = FindAttribute(node, name);
    if (!attribute)
        return false;
    value = AtoI(attribute.GetText());
    return true;
}

std::string GetXmlAttribute(CXmlNode node, const std::string& name)
{
    const CXmlNode attribute = FindAttribute(node, name);
    return attribute ? attribute.GetText() : std::string();
}

int GetXmlAttributeInt(CXmlNode node, const std::string& name)
{
    return AtoI(GetXmlAttribute(node, name));
}

void SetXmlAttribute(CXmlNode node, const std::string& name, const std::string& value)
{
    if (node.IsElement())
        node.SetAttribute(name, value);
}

void SetXmlAttributeLong(CXmlNode node, const std::string& name, std::int32_t value)
{
    SetXmlAttribute(node, name, std::to_string(value));
}

std::string GetXmlNodeName(CXmlNode node)
{
    return node.GetName();
}

std::string GetXmlNodeText(CXmlNode node)
{
    return node.GetText();
}

int GetXmlNodeInt(CXmlNode node)
{
    return AtoI(node.GetText());
}

bool SaveXmlDocument(CXmlDocument& doc, const std::filesystem::path& path)
{
    return doc.SaveFile(path);
}

bool LoadXmlDocument(CXmlDocument& doc, const std::filesystem::path& path)
{
    // A file that cannot be read or parsed leaves the document empty; that is
    // how every caller finds out, by looking for its root element.
    doc.LoadFile(path);
    return true;
}

bool FindXmlChild(CXmlNode node, CXmlNode& child, const std::string& name)
{
    // The first match in document order wins, and without one `child` keeps what the caller had in
    // it.
    for (CXmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
        // A document type carries the root element's name; it is never the
        // child a caller looks for.
        if (c.GetType() == XmlNodeType::DocumentType)
            continue;
        if (EqualsNoCase(c.GetName(), name)) {
            child = c;
            return true;
        }
    }
    return false;
}

bool FindXmlChildByName(CXmlNode node, const std::string& name, CXmlNode& child)
{
    for (CXmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
        CXmlNode nameElement;
        // Only the first "name" child of each candidate is compared: searching "Alpha" accepts an
        // element whose "name" holds "alpha".
        if (FindXmlChild(c, nameElement, "name") && EqualsNoCase(nameElement.GetText(), name)) {
            child = c;
            return true;
        }
    }
    return false;
}

CDateTime GetXmlSyncDate(const CXmlDocument& doc)
{
    CXmlNode root;
    CXmlNode date;
    // The second lookup needs the root set by the first; && skips it when there is no "zuroot".
    if (FindXmlChild(doc.DocumentNode(), root, "zuroot") && FindXmlChild(root, date, "synchronization_date"))
        return ParseNumericDateTime(date.GetText());
    return ParseNumericDateTime("");
}
