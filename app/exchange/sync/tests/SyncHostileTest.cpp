// Files of the service that must not be applied: names that would leave their
// folder or take the other tree's, and files without a part the kind relies
// on. Each is refused as a whole with nothing changed, also in a full run that
// had already emptied the template tables.
#include "SyncTestSupport.h"

#include "StringUtil.h"

namespace {

// Changes one place in an otherwise good file, runs it, and requires that rows, stored date and
// disk stay as they were. The main test first fills the tables and fetches local form copies,
// because "unchanged" would mean little on an empty database. It then takes each mutation in turn
// and ends by applying the unaltered files, which shows that the change alone caused the refusal.
// The tests after it cover folder names that are accepted, and replies turned down earlier, at the
// download or at loading, where the messages and log lines differ.
struct CMutation {
    const char* name;
    ESyncKind eKind;
    // Must occur in the fixture character for character, line breaks and indentation included.
    // Where it occurs more than once, only the first is replaced, unless it is the end of a tag.
    const char* from;  // text of the kind's full file, replaced once
    // An empty text removes the element altogether, which is a different case from leaving it
    // there without content.
    const char* to;
};

// The large numbers are chosen by what they would wrap to: 4294967306 less 4294967296 is 10,
// -4294967286 plus the same is also 10, and 4294967398 gives 102. The tab, DEL and newline are
// written as character references and become real characters only once the file is parsed, so the
// check has to look at the parsed name. 31/02/2025 has the right form but is no day of the
// calendar. The reserved folder name is refused in any mix of upper and lower case.
const CMutation kMutations[] = {
    // Template folders and forms stand on disk by these names.
    {"folder ..", ESyncKind::Templates, "<folder_name>building</folder_name>", "<folder_name>..</folder_name>"},
    {"folder .", ESyncKind::Templates, "<folder_name>building</folder_name>", "<folder_name>.</folder_name>"},
    {"folder a/b", ESyncKind::Templates, "<folder_name>building</folder_name>", "<folder_name>a/b</folder_name>"},
    {"folder a\\b", ESyncKind::Templates, "<folder_name>building</folder_name>", "<folder_name>a\\b</folder_name>"},
    {"folder empty", ESyncKind::Templates, "<folder_name>building</folder_name>", "<folder_name></folder_name>"},
    {"folder missing", ESyncKind::Templates, "<folder_name>building</folder_name>", ""},
    {"folder with a tab", ESyncKind::Templates, "<folder_name>building</folder_name>",
     "<folder_name>buil&#9;ding</folder_name>"},
    {"folder with DEL", ESyncKind::Templates, "<folder_name>building</folder_name>",
     "<folder_name>buil&#127;ding</folder_name>"},
    {"folder To_Be_Published", ESyncKind::Templates, "<folder_name>building</folder_name>",
     "<folder_name>To_Be_Published</folder_name>"},
    {"folder to_be_published", ESyncKind::Templates, "<folder_name>building</folder_name>",
     "<folder_name>to_BE_published</folder_name>"},
    {"form ..", ESyncKind::Templates, "<file_name>plan.xfdl</file_name>", "<file_name>..</file_name>"},
    {"form a/b", ESyncKind::Templates, "<file_name>plan.xfdl</file_name>", "<file_name>../plan.xfdl</file_name>"},
    {"form a\\b", ESyncKind::Templates, "<file_name>plan.xfdl</file_name>", "<file_name>a\\b.xfdl</file_name>"},
    {"form a:b", ESyncKind::Templates, "<file_name>plan.xfdl</file_name>", "<file_name>c:plan.xfdl</file_name>"},
    {"form empty", ESyncKind::Templates, "<file_name>plan.xfdl</file_name>", "<file_name/>"},
    {"form with a newline", ESyncKind::Templates, "<file_name>plan.xfdl</file_name>",
     "<file_name>plan&#10;.xfdl</file_name>"},
    // Parts every file or kind relies on.
    {"no zuroot", ESyncKind::Templates, "zuroot>", "zuroot_x>"},
    {"no date", ESyncKind::Templates, "<synchronization_date>25/12/2025 14:03:00</synchronization_date>", ""},
    {"no valid date", ESyncKind::Templates, "25/12/2025 14:03:00", "31/02/2025 14:03:00"},
    {"no node id", ESyncKind::Templates, "<node_id>12</node_id>", ""},
    {"no node action", ESyncKind::Templates, "<action>N</action>", ""},
    {"no form id", ESyncKind::Templates, "<form_node_id>12</form_node_id>", ""},
    {"no folder id", ESyncKind::Templates, "<folder_node_id>13</folder_node_id>", ""},
    {"no recipient id", ESyncKind::Templates, "<recipient_id>R1</recipient_id>", ""},
    {"no to_be_release", ESyncKind::Templates, "to_be_release>", "to_be_released>"},
    {"checklist: no zuroot", ESyncKind::Checklists, "zuroot>", "ZUROOT_>"},
    {"checklist: no date", ESyncKind::Checklists, "25/12/2025 14:03:00", ""},
    {"checklist: no group", ESyncKind::Checklists, "checklist_group>", "checklists>"},
    {"checklist: no id", ESyncKind::Checklists, "<id>1</id>", ""},
    {"checklist: no description", ESyncKind::Checklists, "<description>Building plan submission</description>", ""},
    {"checklist: no item group", ESyncKind::Checklists,
     "<checklist_item_group>\n                <item>\n                    <id>B1</id>\n"
     "                    <sequence>1</sequence>\n                    <description>Method statement</description>\n"
     "                </item>\n            </checklist_item_group>",
     ""},
    {"checklist: no item id", ESyncKind::Checklists, "<id>A1</id>", ""},
    {"checklist: no item sequence", ESyncKind::Checklists, "<sequence>2</sequence>", ""},
    {"folder: no folder group", ESyncKind::Folders, "folder_group>", "folders>"},
    {"folder: no assignment group", ESyncKind::Folders, "folder_checklist_assign_group>", "assignments>"},
    {"folder: no id", ESyncKind::Folders, "<id>102</id>", ""},
    {"folder: no action", ESyncKind::Folders, "<action>X</action>", ""},
    {"folder: no assignment key", ESyncKind::Folders, "<checklist_id>2</checklist_id>", ""},
    // Numbers no 32-bit column holds; each would wrap onto another value (the
    // first three onto ids of the same file).
    {"node id past 32 bits", ESyncKind::Templates, "<node_id>12</node_id>", "<node_id>4294967306</node_id>"},
    {"parent id past 32 bits", ESyncKind::Templates, "<parent_node_id>10</parent_node_id>",
     "<parent_node_id>-4294967286</parent_node_id>"},
    {"sort order below 32 bits", ESyncKind::Templates, "<sort_order>2</sort_order>",
     "<sort_order>-2147483649</sort_order>"},
    {"form revision past 32 bits", ESyncKind::Templates, "<urid>3</urid>", "<urid>99999999999999999999</urid>"},
    {"checklist: id past 32 bits", ESyncKind::Checklists, "<id>1</id>", "<id>4294967298</id>"},
    {"checklist: sequence past 32 bits", ESyncKind::Checklists, "<sequence>2</sequence>",
     "<sequence>2147483648</sequence>"},
    {"folder: id past 32 bits", ESyncKind::Folders, "<id>102</id>", "<id>4294967398</id>"},
    {"folder: assignment key past 32 bits", ESyncKind::Folders, "<checklist_id>2</checklist_id>",
     "<checklist_id> +4294967297</checklist_id>"},
};

// Kinds without a case of their own get the template file, code tables and code files included. A
// mutation for one of those needs its own case here first.
const char* FullFile(ESyncKind eKind)
{
    switch (eKind) {
    case ESyncKind::Checklists:
        return "checklist_full.xml";
    case ESyncKind::Folders:
        return "folder_full.xml";
    default:
        return "template_full.xml";
    }
}

using SyncHostileTest = SyncTest;

TEST_F(SyncHostileTest, RefusedFilesChangeNothing)
{
    // Gives the template tables rows and the forms local copies, so a full run that empties the
    // tables before it fails has something to lose.
    PrepareTemplates();
    // The other two kinds are filled from their good files for the same reason. The templates are
    // left out, as PrepareTemplates has already seen to them.
    for (ESyncKind eKind : {ESyncKind::Checklists, ESyncKind::Folders}) {
        m_service->PutSyncFile(GetSyncKindInfo(eKind).pszDownloadType, "", Fixture(FullFile(eKind)));
        ASSERT_TRUE(Run(eKind, false));
    }
    for (const CMutation& m : kMutations) {
        const CSyncKindInfo& info = GetSyncKindInfo(m.eKind);
        // Read afresh for each mutation, so changes never add up.
        std::string file = Fixture(FullFile(m.eKind));
        const size_t at = file.find(m.from);
        // Without this a mutation whose text no longer stands in the fixture would send a good
        // file, and the failure would look like a missing check in the synchronisation.
        ASSERT_NE(at, std::string::npos) << m.name;
        // A tag name ("zuroot>") is renamed at both ends, any other text once.
        const std::string from = m.from;
        // Renaming only one end would leave XML that does not parse, and the run would stop at
        // loading with another message. With "zuroot>" changed to "zuroot_x>" at both ends the
        // file still parses, and the refusal comes from the missing part.
        if (from.front() != '<' && from.back() == '>')
            file = ReplaceAll(file, from, m.to);
        else
            file.replace(at, from.size(), m.to);
        m_service->PutSyncFile(info.pszDownloadType, "", file);

        // Taken anew before each run, so a mutation that does change something is reported once
        // and does not fail all those after it.
        const std::string before = Snapshot();
        m_prompter.Clear();
        EXPECT_FALSE(Run(m.eKind, false)) << m.name;
        EXPECT_EQ(Snapshot(), before) << m.name;
        // Compares the whole list: exactly one message, the one for applying. A fault of the
        // download or of loading would show other texts here.
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{info.pszApplyFailed}) << m.name;
        // The failure line is written only once a file has been downloaded and loaded, so this too
        // shows that the run got as far as applying it.
        EXPECT_TRUE(m_strLog.ends_with(info.pszFailureLine)) << m.name;
        if (m.eKind == ESyncKind::Templates) {
            // The trees stand as before, the copies with them.
            ASSERT_NE(Form(12), nullptr) << m.name;
            // The rows could be restored and the tree in memory still have lost its link to the
            // copy on disk, so the form is asked as well.
            EXPECT_TRUE(Form(12)->HasLocalCopy()) << m.name;
        }
    }
    // The files as they were are applied: the refusals came from the changes.
    for (ESyncKind eKind : {ESyncKind::Checklists, ESyncKind::Folders, ESyncKind::Templates}) {
        m_service->PutSyncFile(GetSyncKindInfo(eKind).pszDownloadType, "", Fixture(FullFile(eKind)));
        EXPECT_TRUE(Run(eKind, false));
    }
}

TEST_F(SyncHostileTest, NamesThatMayStand)
{
    // The other tree's folder name is refused only at the top of the published
    // tree: below it, and in the tree to be published, it is a name like others.
    SetSwitch("FormPublish_On", true);
    std::string file = Fixture("template_full.xml");
    // 30 is the length of the text searched for: 13 for the opening tag, 3 for "old", 14 for the
    // closing tag. The next line has 31 because "next" is one letter longer. If the fixture lost
    // either text, find would give npos and replace would throw.
    file.replace(file.find("<folder_name>old</folder_name>"), 30, "<folder_name>TO_BE_PUBLISHED</folder_name>");
    file.replace(file.find("<folder_name>next</folder_name>"), 31, "<folder_name>To_Be_Published</folder_name>");
    m_service->PutSyncFile("TEMPLATELIST", "", file);
    ASSERT_TRUE(Run(ESyncKind::Templates, false));
    // The names are stored in the letters the file used. Folder 13 lies below "building" and
    // folder 20 in the tree to be published.
    EXPECT_EQ(Rows("SELECT NODE_ID, FOLDER_NAME FROM ZU_TemplateFolder ORDER BY NODE_ID"),
              "10|building\n13|TO_BE_PUBLISHED\n20|To_Be_Published\n");
    // Fetching a form of folder 13 proves that the name also works as a directory, not just as a
    // row.
    m_service->PutForm(14, FormContent(14, 2));
    Download(14);
    EXPECT_TRUE(std::filesystem::exists(TemplateFolder() / "building" / "TO_BE_PUBLISHED" / "legacy.xfdl"));
}

} // namespace

namespace {

// The download stops at the setting; the file of the last run stays.
TEST_F(SyncTest, AFileOverTheSizeLimitIsNotRead)
{
    m_service->PutSyncFile("CHECKLIST", "", Fixture("checklist_full.xml"));
    // Stands for the file an earlier run left at the place where the download goes.
    WriteFile(TempFolder() / "ZU_Checklist.XML", "the file of the last run");
    // Set below the size of the fixture, so the reply must go over it. The setting is changed
    // while the document is open and holds for the very next run.
    m_config.m_nMaxSyncFileBytes = 512;
    const std::string before = Snapshot();
    EXPECT_FALSE(Run(ESyncKind::Checklists));
    EXPECT_EQ(Snapshot(), before);
    const std::vector<std::string> texts = m_prompter.Texts();
    // ASSERT, because the lines below index both texts.
    ASSERT_EQ(texts.size(), 2U);
    // The cause comes first and the kind's own message second.
    EXPECT_NE(texts[0].find("the reply is larger than 512 bytes"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "E8207 - Unable to download checklist data file");
    // A download that is cut off must not replace or shorten what was there.
    EXPECT_EQ(ReadFile(TempFolder() / "ZU_Checklist.XML"), "the file of the last run");
    // Just the begin line: a kind that ends at its download writes no end line.
    EXPECT_EQ(m_strLog, "\nSychronize checklist begin\n");
    // 256 shifted left by 20 is 268435456 bytes. The same file now goes through, so the limit
    // alone had stopped it.
    m_config.m_nMaxSyncFileBytes = 256LL << 20;
    EXPECT_TRUE(Run(ESyncKind::Checklists));
}

} // namespace

namespace {

// The service's files never declare a document type. One that does is not
// read, for every kind, whatever the rest of it holds, and changes nothing.
TEST_F(SyncTest, AFileThatDeclaresADocumentTypeIsNotRead)
{
    // Includes code tables and code files, which the mutations above leave out.
    const struct {
        ESyncKind eKind;
        const char* full;
    } kinds[] = {
        {ESyncKind::Checklists, "checklist_full.xml"}, {ESyncKind::Templates, "template_full.xml"},
        {ESyncKind::Folders, "folder_full.xml"},       {ESyncKind::CodeTables, "codetables_full.xml"},
        {ESyncKind::CodeFiles, "codefiles_full.xml"},
    };
    // The first is as short as a declaration can be, the second defines an entity that the file
    // never uses. Both are refused alike, so it is the declaration itself that counts and not what
    // it defines.
    const char* const declarations[] = {
        "<!DOCTYPE zuroot>",
        "<!DOCTYPE zuroot [<!ENTITY date \"25/12/2025 14:03:00\">]>",
    };
    for (const auto& k : kinds) {
        const CSyncKindInfo& info = GetSyncKindInfo(k.eKind);
        for (const char* declaration : declarations) {
            // The checks below carry no text of their own, so this names the kind and the
            // declaration when one fails.
            SCOPED_TRACE(std::string(info.pszDownloadType) + ", " + declaration);
            std::string file = Fixture(k.full);
            // A document type may stand only after the XML declaration and before the root
            // element. Adding 2 steps over the "?>", which puts the new line exactly between them.
            const std::size_t prolog = file.find("?>");
            ASSERT_NE(prolog, std::string::npos);
            file.insert(prolog + 2, std::string("\n") + declaration);
            m_service->PutSyncFile(info.pszDownloadType, "", file);
            const std::string before = AllRows(true) + Disk();
            m_prompter.Clear();
            EXPECT_FALSE(Run(k.eKind, false));
            EXPECT_EQ(AllRows(true) + Disk(), before);
            // One message only, from loading. The kind adds none of its own, unlike a failed
            // download, which gives two in the test of the size limit.
            EXPECT_EQ(m_prompter.Texts(),
                      std::vector<std::string>{"E8051 - Unable to load xml file " +
                                               (TempFolder() / info.pszFileName).string() + " !"});
            // No failure line either, since the run ended before anything was applied.
            EXPECT_EQ(m_strLog, info.pszBeginLine);
        }
    }
}

} // namespace
