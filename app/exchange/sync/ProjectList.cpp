#include "ProjectList.h"

#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"

#include <libxml/parser.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// Encoding errors go to libxml2's generic channel, past the parser's own
// handler: kept off standard error for the length of a parse, as the
// document reader keeps them.
class CQuietGenericErrors {
public:
    CQuietGenericErrors() : m_handler(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, Ignore);
    }
    ~CQuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_handler); }
    CQuietGenericErrors(const CQuietGenericErrors&) = delete;
    CQuietGenericErrors& operator=(const CQuietGenericErrors&) = delete;

private:
    static void Ignore(void*, const char*, ...) {}

    xmlGenericErrorFunc m_handler;
    void* m_context;
};

// The list is read as it is parsed, element by element, and only the entries
// and the texts of their values are kept: what else the file holds, however
// many elements, costs the parse alone.
class CProjectListParse {
public:
    // Feeds the whole file to the parser. False when it could not be read, is
    // not well-formed, or carries a document type (the service never sends
    // one, and its declarations are not read).
    bool Parse(int fd)
    {
        const CQuietGenericErrors quiet;
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = StartElement;
        sax.endElementNs = EndElement;
        sax.characters = Characters;
        sax.ignorableWhitespace = Characters;
        sax.cdataBlock = Characters;
        sax.internalSubset = DocumentType;
        sax.serror = Quiet;
        struct CCtxtFree {
            void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
        };
        std::unique_ptr<xmlParserCtxt, CCtxtFree> ctxt(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr));
        if (!ctxt)
            return false;
        m_ctxt = ctxt.get();
        ctxt->_private = this;
        xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);

        char buffer[65536];
        bool bOk = true;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            // The parser's own result counts too: it can stop on bytes it
            // cannot convert without clearing its well-formed flag.
            bOk = xmlParseChunk(ctxt.get(), buffer, static_cast<int>(n), n == 0) == 0 && bOk;
            if (n == 0 || !bOk || m_bDocumentType)
                break;
        }
        return bOk && !m_bDocumentType && ctxt->wellFormed != 0;
    }

    // What the file held, once it parsed: false for a missing zuroot or
    // project_group, or an entry the list cannot take.
    bool Read(CProjectListArray& entries)
    {
        if (!m_bGroupSeen || m_bBadEntry)
            return false;
        entries = std::move(m_entries);
        return true;
    }

private:
    // The value whose text is being gathered, if any.
    enum class EValue { None, Ref, Code, Description };

    static CProjectListParse* Of(void* ctx)
    {
        return static_cast<CProjectListParse*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    static bool Named(const xmlChar* localname, const xmlChar* prefix, const char* pszName)
    {
        std::string name = reinterpret_cast<const char*>(localname);
        if (prefix != nullptr)
            name = reinterpret_cast<const char*>(prefix) + (":" + name);
        return EqualsNoCase(name, pszName);
    }

    static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                             const xmlChar**, int, int, const xmlChar**)
    {
        CProjectListParse* p = Of(ctx);
        ++p->m_nDepth;
        // The root is at depth 1, project_group at 2, an entry at 3, its
        // values (and project_type) at 4, the type's at 5. At each step the
        // first child of a name counts.
        switch (p->m_nDepth) {
        case 1:
            p->m_bInRoot = Named(localname, prefix, "zuroot");
            break;
        case 2:
            p->m_bInGroup = p->m_bInRoot && !p->m_bGroupSeen && Named(localname, prefix, "project_group");
            p->m_bGroupSeen = p->m_bGroupSeen || p->m_bInGroup;
            break;
        case 3:
            p->m_bInEntry = p->m_bInGroup;
            p->m_entry = CEntry();
            break;
        case 4:
            if (!p->m_bInEntry)
                break;
            if (!p->m_entry.bRef && Named(localname, prefix, "projectrefno")) {
                p->m_entry.bRef = true;
                p->m_eValue = EValue::Ref;
            } else if (!p->m_entry.bType && Named(localname, prefix, "project_type")) {
                p->m_entry.bType = true;
                p->m_bInType = true;
            }
            break;
        case 5:
            if (!p->m_bInType)
                break;
            if (!p->m_entry.bCode && Named(localname, prefix, "type_code")) {
                p->m_entry.bCode = true;
                p->m_eValue = EValue::Code;
            } else if (!p->m_entry.bDescription && Named(localname, prefix, "type_description")) {
                p->m_entry.bDescription = true;
                p->m_eValue = EValue::Description;
            }
            break;
        default:
            break;
        }
    }

    static void EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        CProjectListParse* p = Of(ctx);
        switch (p->m_nDepth) {
        case 1:
            p->m_bInRoot = false;
            break;
        case 2:
            p->m_bInGroup = false;
            break;
        case 3:
            if (p->m_bInEntry)
                p->TakeEntry();
            p->m_bInEntry = false;
            break;
        case 4:
            p->m_bInType = false;
            p->m_eValue = EValue::None;
            break;
        case 5:
            if (p->m_eValue != EValue::Ref)
                p->m_eValue = EValue::None;
            break;
        default:
            break;
        }
        --p->m_nDepth;
    }

    // A value is the whole text below its element.
    static void Characters(void* ctx, const xmlChar* ch, int len)
    {
        CProjectListParse* p = Of(ctx);
        std::string* text = nullptr;
        switch (p->m_eValue) {
        case EValue::Ref:
            text = &p->m_entry.entry.m_strProjectRef;
            break;
        case EValue::Code:
            text = &p->m_entry.strCode;
            break;
        case EValue::Description:
            text = &p->m_entry.entry.m_strProjectTypeDesc;
            break;
        case EValue::None:
            return;
        }
        text->append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    }

    // Stopped before the declarations inside it are read.
    static void DocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        CProjectListParse* p = Of(ctx);
        p->m_bDocumentType = true;
        xmlStopParser(p->m_ctxt);
    }

    static void Quiet(void*, xmlErrorPtr) {}

    void TakeEntry()
    {
        if (m_bBadEntry)
            return;
        // The reference names the project's folders once it is added.
        ProjectListEntry& entry = m_entry.entry;
        if (!m_entry.bRef || !m_entry.bType || !m_entry.bCode || !m_entry.bDescription ||
            !IsSafePathComponent(entry.m_strProjectRef) || entry.m_strProjectRef.size() > PROJECT_LIST_MAX_REF_BYTES) {
            m_bBadEntry = true;
            m_entries.clear();
            return;
        }
        entry.m_nProjectTypeCode = AtoI(m_entry.strCode);
        m_entries.push_back(std::move(entry));
    }

    struct CEntry {
        ProjectListEntry entry;
        std::string strCode;
        bool bRef = false;
        bool bType = false;
        bool bCode = false;
        bool bDescription = false;
    };

    xmlParserCtxtPtr m_ctxt = nullptr;
    int m_nDepth = 0;
    bool m_bDocumentType = false;
    bool m_bInRoot = false;
    bool m_bInGroup = false;
    bool m_bGroupSeen = false;
    bool m_bInEntry = false;
    bool m_bInType = false;
    bool m_bBadEntry = false;
    EValue m_eValue = EValue::None;
    CEntry m_entry;
    CProjectListArray m_entries;
};

} // namespace

bool ReadProjectListFile(const std::filesystem::path& path, CProjectListArray* pEntries)
{
    if (pEntries == nullptr)
        return false;
    xmlInitParser();
    CProjectListParse parse;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool bParsed = fd >= 0 && parse.Parse(fd);
    if (fd >= 0)
        ::close(fd);
    if (!bParsed) {
        ShowMessage(StrFormat("E8051 - Unable to load xml file %s !", path.string().c_str()), MB_OK);
        return false;
    }
    CProjectListArray read;
    if (!parse.Read(read))
        return false;
    pEntries->insert(pEntries->end(), read.begin(), read.end());
    return true;
}
