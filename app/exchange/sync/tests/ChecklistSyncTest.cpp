// The checklist kind against the service double: a full run, then a run of
// the changes since it, each against hand-written golden files.
#include "SyncTestSupport.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kChecklistTables = {
    {"ZU_Checklist", "SELECT CHECKLIST_ID, DESCRIPTION, SYNC_STATUS FROM ZU_Checklist ORDER BY CHECKLIST_ID, SYNC_STATUS"},
    {"ZU_Checklist_Item",
     "SELECT CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, ALLOW_MULTIPLE, CUSTOM_INFORM, "
     "SYNC_STATUS FROM ZU_Checklist_Item ORDER BY CHECKLIST_ID, SEQUENCE, SYNC_STATUS"},
    {"ZU_Last_Syn_Date", "SELECT SYN_TYPE, LAST_SYN_DATE FROM ZU_Last_Syn_Date ORDER BY SYN_TYPE"},
};

using ChecklistSyncTest = SyncTest;

TEST_F(ChecklistSyncTest, FullThenIncrementalRunMatchTheGoldenFiles)
{
    // An earlier checklist in use, and rows an interrupted run left staged.
    Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (9, 'Old', 0), (8, 'Half', 1)");
    Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, SYNC_STATUS) VALUES (9, 1, 'Z', 0), "
         "(8, 1, 'Y', 1)");
    m_service->PutSyncFile("CHECKLIST", "", Fixture("checklist_full.xml"));
    m_service->PutSyncFile("CHECKLIST", "25/12/2025 14:03:00", Fixture("checklist_incremental.xml"));

    ASSERT_TRUE(Run(ESyncKind::Checklists));
    EXPECT_TRUE(MatchesGolden(Outcome(kChecklistTables), Golden("checklist_full.txt")));
    EXPECT_EQ(m_frame.m_events,
              (std::vector<std::string>{"wait: Synchronising check list.\nPlease wait...", "wait hidden",
                                        "wait: Updating checklist information to database.\nPlease wait...",
                                        "wait hidden"}));

    ASSERT_TRUE(Run(ESyncKind::Checklists));
    EXPECT_TRUE(MatchesGolden(Outcome(kChecklistTables), Golden("checklist_incremental.txt")));
    EXPECT_TRUE(m_prompter.Messages().empty());

    // The first run asked for everything, the second for what changed since
    // the file's own date.
    std::vector<std::string> targets;
    for (const CRequestRecord& r : m_service->Requests())
        if (r.servlet == "QoChecklistSyncServlet")
            targets.push_back(r.target.substr(0, r.target.find("&ALICE_")));
    EXPECT_EQ(targets, (std::vector<std::string>{
                           "/QoChecklistSyncServlet?VERSION=2.4.1.0",
                           "/QoChecklistSyncServlet?LASTSYNCDATE=25%2F12%2F2025%2014%3A03%3A00&VERSION=2.4.1.0"}));

    // Without the since-last-sync flag the run is full again, whatever is stored.
    ASSERT_TRUE(Run(ESyncKind::Checklists, false));
    EXPECT_TRUE(MatchesGolden(Outcome(kChecklistTables), Golden("checklist_full.txt")));
}

} // namespace
