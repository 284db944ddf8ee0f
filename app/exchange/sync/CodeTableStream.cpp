// The code-table file read as a stream: a table of many thousand rows is
// written record by record while the file is read, and no more than one
// record is held at a time. What the stream finds is what the document reader
// would find: the first "synchronization_date" and the first
// "code_table_group" of "zuroot" (names without regard to case), every child
// element of the group a table, the first "name" and "table_record_group" of
// a table, every child element of that group a record. The whole file is read
// even after a refusal, so that a file that is not well-formed is always
// reported as such.
#include "CodeTableSync.h"

#include "DateText.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "SyncLog.h"
#include "XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

struct CReaderFree {
    void operator()(xmlTextReader* p) const { xmlFreeTextReader(p); }
};
struct CDocFree {
    void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};

// A fatal error is a file that is not well-formed, also where the reader
// itself would go on (content after the root, for one).
void NoteError(void* pBroken, xmlErrorPtr error)
{
    if (error != nullptr && error->level == XML_ERR_FATAL)
        *static_cast<bool*>(pBroken) = true;
}

// The reader with a step that can stay on the node a skip arrived at.
class CStream {
public:
    explicit CStream(const std::string& strFile)
    {
        xmlInitParser();
        // As the document reader: no network, no DTD, no entities replaced,
        // and a file that declares a document type is not read at all (the
        // reader would parse an entity's text again at each reference).
        if (XmlDeclaresDocumentType(std::filesystem::path(strFile)))
            return;
        m_pReader.reset(xmlReaderForFile(strFile.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
        if (m_pReader)
            xmlTextReaderSetStructuredErrorHandler(m_pReader.get(), NoteError, &m_bBroken);
    }
    bool IsOpen() const { return m_pReader != nullptr; }
    // 1 at a node, 0 at the end, -1 when the file is not well-formed.
    int Step()
    {
        if (m_bHeld) {
            m_bHeld = false;
            return 1;
        }
        const int nResult = xmlTextReaderRead(m_pReader.get());
        return m_bBroken ? -1 : nResult;
    }
    // Past the current node's subtree, onto what follows it.
    int SkipSubtree()
    {
        int nResult = xmlTextReaderNext(m_pReader.get());
        if (m_bBroken)
            nResult = -1;
        m_bHeld = nResult == 1;
        return nResult;
    }
    bool IsBroken() const { return m_bBroken; }
    int Type() { return xmlTextReaderNodeType(m_pReader.get()); }
    int Depth() { return xmlTextReaderDepth(m_pReader.get()); }
    bool IsEmptyElement() { return xmlTextReaderIsEmptyElement(m_pReader.get()) == 1; }
    bool NameIs(const char* pszName)
    {
        const xmlChar* name = xmlTextReaderConstName(m_pReader.get());
        return name != nullptr && EqualsNoCase(reinterpret_cast<const char*>(name), pszName);
    }
    // The current element with everything below it, until the next step.
    // A null node when the element does not end well.
    CXmlNode Expand()
    {
        xmlNodePtr node = xmlTextReaderExpand(m_pReader.get());
        return CXmlNode(m_bBroken ? nullptr : node);
    }

private:
    std::unique_ptr<xmlTextReader, CReaderFree> m_pReader;
    bool m_bHeld = false;
    bool m_bBroken = false;
};

// One table of the file as it is read.
struct CStreamTable {
    std::optional<std::string> name;
    bool bGroup = false;           // its first record group has begun
    bool bGroupEnded = false;
    std::unique_ptr<CCodeTableWriter> pWriter;  // its records are being written
    // Records that came before the table's name, copied aside.
    std::unique_ptr<xmlDoc, CDocFree> pHeld;
    std::vector<xmlNodePtr> held;
};

} // namespace

ECodeTableStream ApplyCodeTableStream(CPalodinDoc& doc, const std::string& strFile, CSyncLog& log,
                                      bool bIncremental, CCodeTableRun& run, CDateTime& syncDate)
{
    CStream stream(strFile);
    if (!stream.IsOpen())
        return ECodeTableStream::Unreadable;

    bool bRoot = false;
    bool bDate = false;
    bool bGroup = false;
    bool bRefused = false;
    CStreamTable table;

    // The table's records are written once both its name and its group are known.
    const auto beginRecords = [&] {
        const CCodeTableInfo* pInfo = PrepareCodeTable(doc, *table.name, log, bIncremental, run);
        if (pInfo == nullptr)
            return false;
        log.Write("    Update table :%s\n", table.name->c_str());
        table.pWriter = std::make_unique<CCodeTableWriter>(run, *pInfo);
        return true;
    };

    int nResult = 0;
    while ((nResult = stream.Step()) == 1) {
        const int nType = stream.Type();
        const int nDepth = stream.Depth();
        try {
            if (bRefused) {
                // Only the rest of the file's form is of interest now.
                continue;
            }
            if (nType == XML_READER_TYPE_ELEMENT) {
                const bool bEmpty = stream.IsEmptyElement();
                if (nDepth == 0) {
                    bRoot = stream.NameIs("zuroot");
                    if (!bRoot && (nResult = stream.SkipSubtree()) != 1)
                        break;
                } else if (nDepth == 1) {
                    if (stream.NameIs("synchronization_date") && !bDate) {
                        bDate = true;
                        syncDate = ParseNumericDateTime(stream.Expand().GetText());
                        if ((nResult = stream.SkipSubtree()) != 1)
                            break;
                    } else if (stream.NameIs("code_table_group") && !bGroup) {
                        bGroup = true;
                    } else if ((nResult = stream.SkipSubtree()) != 1) {
                        break;
                    }
                } else if (nDepth == 2) {
                    // A table of the group.
                    table = CStreamTable();
                    if (bEmpty)
                        throw CCodeTableError("a table without its name or rows");
                } else if (nDepth == 3) {
                    if (stream.NameIs("name") && !table.name) {
                        table.name = stream.Expand().GetText();
                        if ((nResult = stream.SkipSubtree()) != 1)
                            break;
                        // Its records came first: they are written now.
                        if (table.bGroup && beginRecords()) {
                            for (xmlNodePtr record : table.held)
                                table.pWriter->Apply(CXmlNode(record), log);
                            table.pWriter->End(log);
                        }
                        table.held.clear();
                        table.pHeld.reset();
                    } else if (stream.NameIs("table_record_group") && !table.bGroup) {
                        table.bGroup = true;
                        if (table.name && !beginRecords()) {
                            // A refused table: its records are passed over.
                            table.bGroupEnded = true;
                            if ((nResult = stream.SkipSubtree()) != 1)
                                break;
                        } else if (bEmpty) {
                            table.bGroupEnded = true;
                            if (table.pWriter)
                                table.pWriter->End(log);
                        }
                    } else if ((nResult = stream.SkipSubtree()) != 1) {
                        break;
                    }
                } else if (nDepth == 4) {
                    // A record.
                    const CXmlNode record = stream.Expand();
                    if (!record) {
                        nResult = -1;
                        break;
                    }
                    if (table.pWriter) {
                        table.pWriter->Apply(record, log);
                    } else {
                        if (!table.pHeld) {
                            table.pHeld.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
                            xmlNodePtr holder = table.pHeld ? xmlNewDocNode(table.pHeld.get(), nullptr,
                                                                            reinterpret_cast<const xmlChar*>("held"),
                                                                            nullptr)
                                                            : nullptr;
                            if (holder == nullptr)
                                throw CCodeTableError("no memory for a record");
                            xmlDocSetRootElement(table.pHeld.get(), holder);
                        }
                        xmlNodePtr copy = xmlDocCopyNode(record.Get(), table.pHeld.get(), 1);
                        if (copy == nullptr || xmlAddChild(xmlDocGetRootElement(table.pHeld.get()), copy) == nullptr) {
                            xmlFreeNode(copy);
                            throw CCodeTableError("no memory for a record");
                        }
                        table.held.push_back(copy);
                    }
                    if ((nResult = stream.SkipSubtree()) != 1)
                        break;
                }
            } else if (nType == XML_READER_TYPE_END_ELEMENT) {
                if (nDepth == 3 && table.bGroup && !table.bGroupEnded) {
                    table.bGroupEnded = true;
                    if (table.pWriter)
                        table.pWriter->End(log);
                } else if (nDepth == 2) {
                    if (!table.name || !table.bGroup)
                        throw CCodeTableError("a table without its name or rows");
                    table = CStreamTable();
                }
            }
        } catch (const CCodeTableError&) {
            bRefused = true;
        }
    }
    if (nResult < 0 || stream.IsBroken())
        return ECodeTableStream::Unreadable;
    if (bRefused || !bRoot || !bGroup)
        return ECodeTableStream::Refused;
    return ECodeTableStream::Applied;
}
