// What the "Submission Summary" dialog lists and says, by its rules: the
// columns with and without checklists, the recipients with and without
// Recipient_On, the checklist item of each file, the total and the text.
#include "Golden.h"
#include "PreparationTestSupport.h"
#include "submission/SubmissionSummary.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Adds recipients and a checklist to the prepared Work Area. Each table is filled in full here,
// and the tests choose by switches how much of it the summary shows.
class SummaryTest : public PreparationTest {
protected:
    void SetUp() override
    {
        PreparationTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so without this check the
        // inserts would go on against a half-built fixture.
        if (HasFatalFailure())
            return;
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Alice Tan','A'), ('R2','Bob Lim','A'), "
             "('R3','Gone','I')");
        // form.xfdl gets no recipient on purpose: that is what drops it from the rows of the
        // "recipients" case. one.txt (4) gets two, to show how they are joined.
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (3,'R1',0), (4,'R1',0), (4,'R2',0), "
             "(5,'R2',0), (7,'R1',0)");
        // Checklist 7 on Plans: the text files under "Plan files", big.bin under "Data".
        Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=7 WHERE NODE_ID=2");
        // deep.txt and form.xfdl are given no item, so their item column is expected to be empty.
        Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('I1',3), ('I1',4), ('I2',5)");
    }
};

TEST_F(SummaryTest, ColumnsRowsAndTotal)
{
    const std::string kAll = "Alice Tan; Bob Lim";
    // The total is kept apart from the rows because the two can differ: the "recipients" case
    // lists 4 rows and still says 5 files.
    struct CCase {
        const char* pszName;
        bool bChecklistOn;
        bool bRecipientOn;
        int nType;
        std::vector<std::string> headings;
        Rows rows;
        std::string strTotal;
    };
    // Within Plans the subfolder's file comes before the folder's own files, so deep.txt leads
    // each list although its node id is higher than theirs.
    const CCase cases[] = {
        {"plain",
         false,
         false,
         SUBMISSION_TYPE_SUBMISSION,
         {"File Name", "Folder", "Recipients"},
         {{"deep.txt", "P1/Plans/Sub", kAll},
          {"big.bin", "P1/Plans", kAll},
          {"empty.txt", "P1/Plans", kAll},
          {"one.txt", "P1/Plans", kAll},
          {"form.xfdl", "P1/Forms", kAll}},
         "Total 5 files"},
        // The files' own recipients; a file without any is not submittable,
        // but its mark still counts.
        {"recipients",
         false,
         true,
         SUBMISSION_TYPE_SUBMISSION,
         {"File Name", "Folder", "Recipients"},
         {{"deep.txt", "P1/Plans/Sub", "Alice Tan"},
          {"big.bin", "P1/Plans", "Bob Lim"},
          {"empty.txt", "P1/Plans", "Alice Tan"},
          {"one.txt", "P1/Plans", "Alice Tan; Bob Lim"}},
         "Total 5 files"},
        {"checklist",
         true,
         false,
         SUBMISSION_TYPE_SUBMISSION,
         {"File Name", "Folder", "Recipients", "Check List Item"},
         {{"deep.txt", "P1/Plans/Sub", kAll, ""},
          {"big.bin", "P1/Plans", kAll, "Data"},
          {"empty.txt", "P1/Plans", kAll, "Plan files"},
          {"one.txt", "P1/Plans", kAll, "Plan files"},
          {"form.xfdl", "P1/Forms", kAll, ""}},
         "Total 5 files"},
        // A correspondence has the column, but no checklist.
        {"checklist, correspondence",
         true,
         false,
         SUBMISSION_TYPE_CORRESPONDENCE,
         {"File Name", "Folder", "Recipients", "Check List Item"},
         {{"deep.txt", "P1/Plans/Sub", kAll, ""},
          {"big.bin", "P1/Plans", kAll, ""},
          {"empty.txt", "P1/Plans", kAll, ""},
          {"one.txt", "P1/Plans", kAll, ""},
          {"form.xfdl", "P1/Forms", kAll, ""}},
         "Total 5 files"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Both switches are written for each case, also when they are off, so that no case
        // inherits the setting of the one before.
        SetSwitch("CHECKLIST_ON", c.bChecklistOn);
        SetSwitch("Recipient_On", c.bRecipientOn);
        std::unique_ptr<CSubmission> pSubmission(c.nType == SUBMISSION_TYPE_CORRESPONDENCE ? new CCorrespondence
                                                                                           : new CSubmission);
        // The type is set by hand since no run prepares this submission. The object belongs to the
        // test and does not enter the document's tree.
        pSubmission->m_nSubType = c.nType;
        CSubmissionSummary summary;
        ASSERT_TRUE(summary.Build(*m_pDoc, {Folder(2), Folder(8)}, *pSubmission));
        std::vector<std::string> headings;
        for (const CSummaryColumn& column : summary.m_columns)
            headings.push_back(column.strHeading);
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(summary.m_rows, c.rows);
        EXPECT_EQ(summary.m_strTotal, c.strTotal);
    }

    // The rows come in the tree's order; the widths as the list is laid out.
    std::vector<int> widths;
    for (const CSummaryColumn& column : CSubmissionSummary::Columns(true))
        widths.push_back(column.nWidth);
    // The item column takes its room from the others: with it the folder column shrinks from 200
    // to 140 and the recipients from 400 to 100.
    EXPECT_EQ(widths, (std::vector<int>{120, 140, 100, 200}));
    widths.clear();
    for (const CSummaryColumn& column : CSubmissionSummary::Columns(false))
        widths.push_back(column.nWidth);
    EXPECT_EQ(widths, (std::vector<int>{120, 200, 400}));
}

TEST_F(SummaryTest, TotalsOfNothing)
{
    CSubmission submission;
    CSubmissionSummary summary;
    // Folders without marked files: formatted with 0.
    for (CProjectFolder* pFolder : {Folder(2), Folder(8)}) {
        // The marks are cleared on the nodes in memory and not in the database, so the result also
        // shows that Build goes by the nodes. deep.txt in the subfolder has to be reached as well,
        // or the total would not be 0.
        CWorkFileList files;
        pFolder->GetFiles(files, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : files)
            pFile->m_bSelected = false;
    }
    ASSERT_TRUE(summary.Build(*m_pDoc, {Folder(2), Folder(8)}, submission));
    EXPECT_TRUE(summary.m_rows.empty());
    EXPECT_EQ(summary.m_strTotal, "Total 0 files");
    // No folder at all: the text the dialog starts with.
    ASSERT_TRUE(summary.Build(*m_pDoc, {}, submission));
    // The same summary object is built a second time, so Build must replace the earlier text. The
    // two zero texts differ by the colon.
    EXPECT_EQ(summary.m_strTotal, "Total: 0 files");
}

TEST_F(SummaryTest, TheLaterItemOfAFileShows)
{
    CChecklist checklist;
    checklist.m_nChecklistId = 7;
    checklist.LoadItems();
    ASSERT_EQ(checklist.m_items.size(), 2U);
    // These lists replace whatever LoadItems found. File 4 stands under both items, and the second
    // one wins: its description is "Data", while file 3, which is only under the first, keeps
    // "Plan files".
    checklist.m_items[0]->m_files = {File(4), File(3)};
    checklist.m_items[1]->m_files = {File(4)};
    const auto descriptions = CSubmissionSummary::ItemDescriptions(checklist);
    EXPECT_EQ(descriptions.at(File(4)), "Data");
    EXPECT_EQ(descriptions.at(File(3)), "Plan files");
}

TEST_F(SummaryTest, SummaryText)
{
    CCorrespondence correspondence;
    // Both numbers are filled so that the golden text covers a correspondence with a base
    // submission and one it replies to.
    correspondence.m_strBaseRef = "SUB000001";
    correspondence.m_strReplyToNo = "COR000002";
    EXPECT_TRUE(MatchesGolden(CSubmissionSummary::SummaryText(correspondence, "ALICE"),
                              SourcePath("app/exchange/submission/tests/golden/SummaryCorrespondence.txt")));
    CSubmission resubmission;
    resubmission.m_nSubType = SUBMISSION_TYPE_RESUBMISSION;
    // A resubmission is shown with the plain type SUBMISSION and has no lines for reference
    // numbers. The closing rule is 61 dashes without a line end.
    EXPECT_EQ(CSubmissionSummary::SummaryText(resubmission, "ALICE"),
              "-------------Submission Summary---------------\r\nSubmission Type:\tSUBMISSION\r\n"
              "Submit by:\tALICE\r\n" +
                  std::string(61, '-'));
}

}  // namespace
