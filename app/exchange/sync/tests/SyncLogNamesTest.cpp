// Names the service sends stay inside the sync log's line that shows them:
// a line feed, a line separator or a direction control in a name is written
// escaped, so the log (and the summary that shows it) holds no line the
// program did not write.
#include "SyncTestSupport.h"

#include "StringUtil.h"

namespace {

// A name of each kind's file, and what the service puts there instead.
struct CNamedRecord {
    const char* name;
    ESyncKind eKind;
    std::string file;      // the kind's file with the name as it stands
    std::string original;  // the name's element as it stands
    std::string hostile;   // the element with the service's name
    std::string logged;    // that name as the log shows it
};

std::string OneCodeFile(const std::string& name)
{
    return "<?xml version=\"1.0\"?><zuroot><synchronization_date>25/12/2025 14:03:00</synchronization_date>"
           "<code_file_group><code_file><id>1</id><action>N</action><name>" +
           name +
           "</name><location>BIN</location><last_update>20/12/2025 09:00:00</last_update></code_file>"
           "</code_file_group></zuroot>";
}

using SyncLogNames = SyncTest;

TEST_F(SyncLogNames, ANameCannotAddALineToTheLog)
{
    const CNamedRecord records[] = {
        {"a code file's made-up line", ESyncKind::CodeFiles, OneCodeFile("help.htm"), "<name>help.htm</name>",
         "<name>x&#10;    Insert/Update code file :libifs99.so&#10;</name>",
         "x\\n    Insert/Update code file :libifs99.so\\n"},
        {"a code file's name turned by U+202E", ESyncKind::CodeFiles, OneCodeFile("help.htm"),
         "<name>help.htm</name>", "<name>&#x202E;os.99sfiibil</name>", "\\u202eos.99sfiibil"},
        {"a checklist's description over lines", ESyncKind::Checklists, Fixture("checklist_full.xml"),
         "<description>Building plan submission</description>",
         "<description>Building&#13;&#10;    Delete checklist: ID=2&#x2028;plan</description>",
         "Building\\r\\n    Delete checklist: ID=2\\u2028plan"},
        {"a folder's name with a line feed at its end", ESyncKind::Folders, Fixture("folder_full.xml"),
         "<name>Drawings</name>", "<name>Drawings&#10;&#10;</name>", "Drawings\\n\\n"},
    };
    for (const CNamedRecord& r : records) {
        SCOPED_TRACE(r.name);
        const CSyncKindInfo& info = GetSyncKindInfo(r.eKind);
        // The log of the file as it stands, for comparison.
        m_service->PutSyncFile(info.pszDownloadType, "", r.file);
        Run(r.eKind, false);
        const std::string plain = m_strLog;
        const std::string shown = r.original.substr(r.original.find('>') + 1,
                                                    r.original.rfind('<') - r.original.find('>') - 1);
        ASSERT_NE(plain.find(shown), std::string::npos) << plain;

        std::string file = r.file;
        ASSERT_NE(file.find(r.original), std::string::npos);
        file.replace(file.find(r.original), r.original.size(), r.hostile);
        m_service->PutSyncFile(info.pszDownloadType, "", file);
        Run(r.eKind, false);
        // The same lines, the name in its line escaped.
        std::string expected = plain;
        expected.replace(expected.find(shown), shown.size(), r.logged);
        EXPECT_EQ(m_strLog, expected);
    }
}

}  // namespace
