#pragma once
// The main program's thin functions over its XML documents. Names of
// attributes and children are compared without regard to case, as the
// program's files and the service's replies have always been read.

#include "DateTime.h"
#include "XmlDocument.h"

#include <cstdint>
#include <filesystem>
#include <string>

// A new node of the DOM type number (1 element, 2 attribute, 3 text,
// 4 CDATA, 7 processing instruction, 8 comment) with the name, not attached
// anywhere; null for another type or a name the DOM refuses.
CXmlNode CreateXmlNode(CXmlDocument& doc, int nodeType, const std::string& name);

// The first attribute (in document order) whose name matches without regard
// to case: its value goes to `value` and the result is true. False, with
// `value` untouched, when there is none.
bool GetXmlAttribute(CXmlNode node, const std::string& name, std::string& value);
// The same, the value read with the atoi rule (leading digits, 0 when none).
bool GetXmlAttributeInt(CXmlNode node, const std::string& name, int& value);
// The value of the attribute, "" (or 0) when there is none.
std::string GetXmlAttribute(CXmlNode node, const std::string& name);
int GetXmlAttributeInt(CXmlNode node, const std::string& name);

// Sets the attribute of an element; nothing happens for any other node.
void SetXmlAttribute(CXmlNode node, const std::string& name, const std::string& value);
void SetXmlAttributeLong(CXmlNode node, const std::string& name, std::int32_t value);

std::string GetXmlNodeName(CXmlNode node);
// The node's text with that of its descendants; "" when it has none.
std::string GetXmlNodeText(CXmlNode node);
// The node's text read with the atoi rule.
int GetXmlNodeInt(CXmlNode node);

// Saves the document (written beside the file and renamed into place).
bool SaveXmlDocument(CXmlDocument& doc, const std::filesystem::path& path);
// Loads the file. True even when the file is missing or malformed: the
// document is then empty, and callers look for their root element.
bool LoadXmlDocument(CXmlDocument& doc, const std::filesystem::path& path);

// The first direct child whose DOM name ("#text" and "#comment" for text and
// comments) matches without regard to case.
bool FindXmlChild(CXmlNode node, CXmlNode& child, const std::string& name);
// The first direct child that has a child element "name" whose text equals
// `name` without regard to case.
bool FindXmlChildByName(CXmlNode node, const std::string& name, CXmlNode& child);

// The "synchronization_date" of a synchronisation reply's "zuroot", read as a
// numeric date; the invalid date when it is missing.
CDateTime GetXmlSyncDate(const CXmlDocument& doc);
