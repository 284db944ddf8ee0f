// The submission run and the outstanding submission of the document. The
// preparation, the run and the outstanding-submission dialog come with the
// submission run; until then each says so and fails.
#include "PalodinDoc.h"
#include "Prompter.h"
#include "submitted/SubmissionManager.h"

namespace {

constexpr char kSubmitNotYetAvailable[] = "Submission is not yet available.";
constexpr char kOutstandingNotYetAvailable[] = "Resuming or removing an outstanding submission is not yet available.";

}  // namespace

bool CPalodinDoc::Submit(const std::vector<CProjectFolder*>& /*folders*/, bool /*bResume*/, bool /*bNewRun*/,
                         CSubmission* /*pSubmission*/)
{
    ShowMessage(kSubmitNotYetAvailable, MB_OK);
    return false;
}

bool CPalodinDoc::RunOutstandingSubmission(bool* pbFound, bool* pbResumed)
{
    if (pbResumed != nullptr)
        *pbResumed = false;
    const bool bFound = static_cast<CSubmissionManager*>(m_pSubmittedArea)->FindPendingSubmission() != nullptr;
    if (pbFound != nullptr)
        *pbFound = bFound;
    // Nothing outstanding: nothing to offer, and nothing to say.
    if (!bFound)
        return true;
    ShowMessage(kOutstandingNotYetAvailable, MB_OK);
    return false;
}
