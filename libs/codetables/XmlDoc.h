#pragma once
// XLVSdk's XML document functions: the suite's programs create, load, edit and
// save their XML files (the project profile, the contacts file) through these.
//
// Documents and nodes cross the library boundary as the XML layer's handles
// (XmlDocument.h): a document is a CXmlDocument*, a node a CXmlNode. Callers
// link the XML layer (varnel_xml) as well.
//
// Ownership: a document handed out by CreateXMLDoc or LoadXMLDoc belongs to the
// caller. Give it back with SaveXMLAndReleaseDoc(doc, path, 1) (an empty path
// releases without saving) or with `delete doc`. A node handle stays valid while
// its node is in (or was created by) a document that lives; it needs no release.
//
// Failures of the DOM are shown in message boxes whose texts begin
// "XML Error: " (through the prompter). Elements appended through these
// functions are indented by four blanks per level so that saved files read well.

#include "XLVSdkApi.h"
#include "XmlDocument.h"

#include <string>

// Result codes: 0 success, negative failure (the general failure code below, or
// -1 where a function says so).
#ifndef S_OK
#define S_OK 0L
#endif
#ifndef E_FAIL
#define E_FAIL (static_cast<long>(static_cast<int>(0x80004005u)))
#endif

// A new empty document (no root element, declaration version 1.0), or nullptr.
XLVSDK_API CXmlDocument* CreateXMLDoc(void);

// Loads a file (a relative name is taken from the current folder) or, for a
// path beginning "http:", the document at that web address, fetched through
// the server connection. The parser reads no DTD, substitutes no entity and
// never reaches the network; a document that declares a document type is
// refused as one that does not parse. Blanks between elements are kept, so a file
// keeps its layout when elements are appended to it. On failure nothing is
// handed out: the path is shown followed by "  ----  file not found / parse
// error." (a parse error is also written to standard error); nullptr.
XLVSDK_API CXmlDocument* LoadXMLDoc(const char* path);

// Saves the document to the path (written beside it and renamed into place):
// 0, or E_FAIL after "XML Error: Unable to save document."; -1 with nothing
// written when the document is missing or the path is empty. With bRelease set
// the document is then deleted, whatever the save gave.
XLVSDK_API long SaveXMLAndReleaseDoc(CXmlDocument* doc, const char* path, int bRelease);

// Appends the child to the parent (a null parent: the document itself). With
// bIndent set and a parent that is not the document, blank-only text at the end
// of the parent is dropped and the child is put on a line of its own, indented
// by four blanks for every ancestor of the parent (the document included), with
// the parent's closing tag lined up under its opening tag. The appended node
// goes to *appended when that is given. A child of another document is
// appended as a copy (the original stays in its document). 0 success; -1 document or child missing;
// E_FAIL after an "XML Error: " message.
XLVSDK_API long AddXMLAppendChild(CXmlDocument* doc, CXmlNode parent, CXmlNode child, CXmlNode* appended,
                                  int bIndent);

// Creates an element (no namespace) with the text and appends it, indented,
// under the parent (null: the document). The appended element, or null.
XLVSDK_API CXmlNode AddXMLLeafNode(CXmlDocument* doc, CXmlNode parent, const char* name, const char* text);

// The first node that the XPath expression selects under the parent (the
// document itself is doc->DocumentNode()). When there is none and bCreate is
// set, a leaf element of that name holding `text` is appended to the parent (a
// plain name only: a path of several steps selects but cannot create). Null
// when nothing is found or made.
XLVSDK_API CXmlNode GetNode(CXmlDocument* doc, CXmlNode parent, const char* path, int bCreate, const char* text);

// The node's text (its own and its descendants'), "" for a null node.
XLVSDK_API std::string GetNodeText(CXmlNode node);
// Replaces the node's text: 0, E_FAIL after "XML Error: Unable to put_text for
// SetNodeText.", or -1 for a null node.
XLVSDK_API long SetNodeText(CXmlNode node, const char* text);
// The node's name, "" for a null node.
XLVSDK_API std::string GetNodeName(CXmlNode node);

// Writes a parse error to standard error: its reason and, when its line is
// known, "Error on line L, position P in "URL".". Always E_FAIL.
XLVSDK_API long ReportError(const CXmlError* error);

// Sets an attribute of the element: the attribute node, or null after an
// "XML Error: " message.
XLVSDK_API CXmlNode AddAttribute(CXmlDocument* doc, CXmlNode element, const char* name, const char* value);

// Appends a processing instruction to the document, after what it holds. The
// target "xml" is the document's declaration: its version (and encoding) are
// set from the data and the result is the document node, so that a saved file
// has one declaration. Null after an "XML Error: " message.
XLVSDK_API CXmlNode AddProcessingInstruction(CXmlDocument* doc, const char* target, const char* data);

// The text of the first node that the expression selects under the context
// node; `defaultText` when nothing is selected; "" when the document or the
// context node is missing.
XLVSDK_API std::string GetNodeTextXPath(CXmlDocument* doc, CXmlNode context, const char* path,
                                        const char* defaultText);
