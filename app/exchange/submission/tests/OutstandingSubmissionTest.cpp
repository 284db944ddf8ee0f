// The outstanding-submission runner and its two actions against the service
// double: none found, resumed (under its own user, or with the id editable
// when it has none), removed or not, cancelled, and a submission whose work
// folders no longer carry its marks.
#include "PreparationTestSupport.h"

namespace {

// Compared whole against the prompter's texts, so a change of wording or punctuation in the
// program breaks these tests.
constexpr char kRemoved[] = "Outstanding submission has been removed.";
constexpr char kRemoveQuestion[] = "Do you want to remove the outstanding submission?";

class OutstandingTest : public PreparationTest {
protected:
    // A run that stopped at its first upload; its number.
    std::string LeaveOutstanding()
    {
        // The observer returns false at the first file step numbered 3, the uploads. By then the
        // number has been given and the submission is kept, so it stays outstanding.
        const CRunOutcome outcome = RunNew(SUBMISSION_TYPE_SUBMISSION, {2, 8}, [](const CRunEvent& event) {
            return !(event.eKind == ERunEvent::FileStep && event.nStep == 3);
        });
        EXPECT_FALSE(outcome.bCompleted);
        // The failed run reports its own messages; without this they would mix with those the test
        // compares.
        m_prompter.Clear();
        return outcome.strNumber;
    }
    // The login dialog: whether its user id could be edited, then the login.
    void ExpectLoginSeen(bool* pbEditable, std::string* pUser)
    {
        // The lambda runs later, when the dialog opens, so both pointers must stay valid until the
        // call under test returns. State and text are read before the fields are filled, otherwise
        // the offered id would be lost.
        m_runner.Then([pbEditable, pUser](QDialog& dlg) {
            QLineEdit* pUserEdit = dlg.findChild<QLineEdit*>("1194");
            *pbEditable = pUserEdit->isEnabled();
            *pUser = pUserEdit->text().toStdString();
            pUserEdit->setText(kRunUser);
            dlg.findChild<QLineEdit*>("1190")->setText(kRunPassword);
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    }
};

TEST_F(OutstandingTest, NoneFoundAsksNothing)
{
    // Both flags start as true, so finding false proves that the call wrote them.
    bool bFound = true;
    bool bResumed = true;
    EXPECT_TRUE(m_pDoc->RunOutstandingSubmission(&bFound, &bResumed));
    EXPECT_FALSE(bFound);
    EXPECT_FALSE(bResumed);
    EXPECT_TRUE(m_dialogs.m_calls.empty());
    EXPECT_TRUE(m_prompter.Texts().empty());
}

TEST_F(OutstandingTest, ChoicesOfTheDialog)
{
    struct CCase {
        const char* pszName;
        int nAnswer;
        bool bRemove;
        int nQuestionAnswer;  // 0: no question expected
        bool bResult;
        bool bResumed;
        bool bStillOutstanding;
        std::vector<std::string> messages;
    };
    // The order saves work: the first two cases leave the submission in place for the next one,
    // "remove, Yes" takes it away, and "resume" then needs a new one.
    const CCase cases[] = {
        {"cancel", IDCANCEL, false, 0, false, false, true, {}},
        {"remove, No", IDOK, true, IDNO, false, false, true, {kRemoveQuestion}},
        {"remove, Yes", IDOK, true, IDYES, true, false, false, {kRemoveQuestion, kRemoved}},
        {"resume", IDOK, false, 0, true, true, false, {}},
    };
    const std::string strNumber = LeaveOutstanding();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (SubRoot().FindPendingSubmission() == nullptr)
            LeaveOutstanding();
        // Read afresh for each case, since a submission made again need not carry the number in
        // strNumber.
        const std::string strPending = SubRoot().FindPendingSubmission()->m_strName;
        m_dialogs.m_calls.clear();
        m_prompter.Clear();
        m_dialogs.m_nOutstanding = c.nAnswer;
        m_dialogs.m_bRemove = c.bRemove;
        // An answer is queued just where the removal question is expected; resuming and cancelling
        // ask nothing.
        if (c.nQuestionAnswer != 0)
            m_prompter.Answer(c.nQuestionAnswer);
        bool bEditable = true;
        std::string strOffered;
        const bool bResume = c.nAnswer == IDOK && !c.bRemove;
        if (bResume)
            ExpectLoginSeen(&bEditable, &strOffered);
        bool bFound = false;
        bool bResumed = false;
        EXPECT_EQ(m_pDoc->RunOutstandingSubmission(&bFound, &bResumed), c.bResult);
        EXPECT_TRUE(bFound);
        EXPECT_EQ(bResumed, c.bResumed);
        EXPECT_EQ(m_dialogs.m_calls, std::vector<std::string>{"outstanding " + strPending});
        EXPECT_EQ(m_prompter.Texts(), c.messages);
        EXPECT_EQ(SubRoot().FindPendingSubmission() != nullptr, c.bStillOutstanding);
        if (bResume) {
            // Under the user who made it, who cannot be changed.
            EXPECT_FALSE(bEditable);
            EXPECT_EQ(strOffered, kRunUser);
            EXPECT_EQ(m_service->ReadOutcome(strPending).status, "ASSEMBLED");
        }
    }
    EXPECT_FALSE(strNumber.empty());
}

TEST_F(OutstandingTest, ResumeWithoutAUserLetsTheIdBeTyped)
{
    const std::string strNumber = LeaveOutstanding();
    // The document is not opened again, so the resume has to work from the row as it now stands,
    // without a user.
    Exec("UPDATE ZU_SUBMISSIONREF SET LAST_SUB_USER='' WHERE SUB_REF=?", {strNumber});
    bool bEditable = false;
    std::string strOffered;
    ExpectLoginSeen(&bEditable, &strOffered);
    // Calls the action itself, without the dialog that offers resume or remove.
    EXPECT_TRUE(m_pDoc->ResumeOutstandingSubmission(SubRoot().FindPendingSubmission()));
    EXPECT_TRUE(bEditable);
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
}

TEST_F(OutstandingTest, FoldersWithoutItsMarksLeaveOnlyTheRemoval)
{
    const std::string strNumber = LeaveOutstanding();
    Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=0");
    // m_bRemove keeps its default of false, so OK here means resume, which is then refused.
    m_dialogs.m_nOutstanding = IDOK;
    bool bFound = false;
    bool bResumed = true;
    EXPECT_FALSE(m_pDoc->RunOutstandingSubmission(&bFound, &bResumed));
    EXPECT_TRUE(bFound);
    EXPECT_FALSE(bResumed);
    ASSERT_EQ(m_prompter.Texts().size(), 1U);
    // Checked in parts: the message must say what is still possible and name the submission by its
    // number.
    EXPECT_NE(m_prompter.Texts()[0].find("can only be removed"), std::string::npos);
    EXPECT_NE(m_prompter.Texts()[0].find(strNumber), std::string::npos);
    EXPECT_TRUE(m_runner.Dialogs().empty());  // no login
    EXPECT_NE(SubRoot().FindPendingSubmission(), nullptr);

    // The document's commands do the same without the dialog.
    m_prompter.Clear();
    // The command meets the same missing marks, so one message appears again and the submission
    // stays.
    m_pDoc->OnResumeOutstanding();
    EXPECT_EQ(m_prompter.Texts().size(), 1U);
    m_prompter.Clear();
    // Removal does not depend on the marks: it asks, is answered Yes and goes through.
    m_prompter.Answer(IDYES);
    m_pDoc->OnRemoveOutstanding();
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{kRemoveQuestion, kRemoved}));
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    EXPECT_FALSE(m_pDoc->m_bOutstanding);
    // Still the single entry from RunOutstandingSubmission above, which proves that neither
    // command opened the dialog.
    EXPECT_EQ(m_dialogs.m_calls, std::vector<std::string>{"outstanding " + strNumber});
}

}  // namespace
