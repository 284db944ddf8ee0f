#pragma once
// Internals shared by the XML layer's sources; not for other modules.

#include "XmlDocument.h"

#include <libxml/xmlerror.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace xmlinternal {

void EnsureInitialised();

// Gathers the messages libxml2 and libxslt report during one call, instead of
// letting them print to the standard error stream.
class CErrorCollector {
public:
    void Add(const xmlError& err);
    void AddText(const std::string& text);
    // An error of the layer's own, reported as the parser's would be.
    void AddError(const CXmlError& error);
    // The first error (with its place), else the processor's text, else the fallback.
    CXmlError Result(const std::string& fallback) const;
    bool HasText() const { return !m_text.empty(); }

private:
    CXmlError m_first;
    CXmlError m_firstWarning;
    std::string m_text;
};

// Routes libxml2's errors of this thread to a collector while it lives.
class CErrorScope {
public:
    explicit CErrorScope(CErrorCollector& collector);
    ~CErrorScope();
    CErrorScope(const CErrorScope&) = delete;
    CErrorScope& operator=(const CErrorScope&) = delete;

private:
    void* m_previousContext;
    void* m_previousHandler;
    CErrorCollector* m_previousCollector;
};

// The collector of the innermost scope on this thread, or null.
CErrorCollector* ActiveCollector();

// A pseudo-attribute (name="value") of a processing instruction's data.
std::optional<std::string> ReadPseudoAttribute(std::string_view data, std::string_view name);

// Parses bytes with the given options (the dictionary, when given, is shared).
// With refuseDocumentType a document that declares one is not parsed further.
xmlDocPtr ParseBytes(std::string_view bytes, const std::string& url, int options, xmlDictPtr dict,
                     CErrorCollector& collector, bool refuseDocumentType = false);

} // namespace xmlinternal
