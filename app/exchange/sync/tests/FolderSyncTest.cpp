// The folder-definition kind against the service double: its file is asked for
// whole every time and replaces the folder table, against golden files.
#include "SyncTestSupport.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kFolderTables = {
    {"ZU_Folder",
     "SELECT FOLDER_NODEID, PARENT_NODEID, NAME, CHECKABLE, AUTO_CREATABLE, SORT_ORDER, ORG_TEMPLATEFOLDER_ID, STATUS, "
     "SYNC_STATUS FROM ZU_Folder ORDER BY FOLDER_NODEID, SYNC_STATUS"},
    {"ZU_Folder_ChecklistAssign",
     "SELECT CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, LAST_UPDATE, SYNC_STATUS FROM ZU_Folder_ChecklistAssign "
     "ORDER BY TYPE, FOLDER_NODEID, CHECKLIST_ID, SYNC_STATUS"},
    {"ZU_Last_Syn_Date", "SELECT SYN_TYPE, LAST_SYN_DATE FROM ZU_Last_Syn_Date ORDER BY SYN_TYPE"},
};

using FolderSyncTest = SyncTest;

TEST_F(FolderSyncTest, EachRunReplacesTheTableAndNeverAsksForChangesOnly)
{
    SetSwitch("CHECKLIST_ON", true);
    Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, NAME, SYNC_STATUS) VALUES (90, 'Old folder', 0)");
    Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, SYNC_STATUS) VALUES "
         "(9, 90, 0, 0), (5, 10, 1, 0)");
    m_service->PutSyncFile("ZUFOLDER", "", Fixture("folder_full.xml"));
    // A file of changes that would leave only one folder if it were asked for.
    m_service->PutSyncFile("ZUFOLDER", "25/12/2025 14:03:00", Fixture("folder_second.xml"));

    ASSERT_TRUE(Run(ESyncKind::Folders));
    EXPECT_TRUE(MatchesGolden(Outcome(kFolderTables), Golden("folder_full.txt")));
    EXPECT_EQ(m_frame.m_events,
              (std::vector<std::string>{"wait: Downloading ZU_FOLDER information.\nPlease wait...",
                                        "wait: Downloading ZU_Folder information.\nPlease wait...", "wait hidden",
                                        "wait: Updating ZU_Folder information to database.\nPlease wait...",
                                        "wait hidden"}));
    // Asked again with a date stored: still the whole file.
    ASSERT_TRUE(Run(ESyncKind::Folders));
    EXPECT_TRUE(MatchesGolden(Outcome(kFolderTables), Golden("folder_full.txt")));

    m_service->PutSyncFile("ZUFOLDER", "", Fixture("folder_second.xml"));
    ASSERT_TRUE(Run(ESyncKind::Folders));
    EXPECT_TRUE(MatchesGolden(Outcome(kFolderTables), Golden("folder_second.txt")));
    EXPECT_TRUE(m_prompter.Messages().empty());

    int nRequests = 0;
    for (const CRequestRecord& r : m_service->Requests()) {
        if (r.servlet != "QoFolderSyncServlet")
            continue;
        ++nRequests;
        EXPECT_EQ(r.target.find("LASTSYNCDATE"), std::string::npos) << r.target;
    }
    EXPECT_EQ(nRequests, 3);
}

} // namespace
