#pragma once
// A correspondence with the service about an earlier submission of a project:
// a submission of type 3 that carries the two numbers the user gave in the
// correspondence details until the run stores them in its reference row
// (LAST_SUB_REF and CORR_REPLY_NO), and the manifest written for a check reads them.

#include "Submission.h"

#include <string>

class CCorrespondence : public CSubmission {
public:
    // Type 3, both texts empty.
    CCorrespondence();
    ~CCorrespondence() override = default;

    // The number of the project's submission the correspondence is based on.
    std::string m_strBaseRef;
    // The number of the correspondence it replies to; may be empty.
    std::string m_strReplyToNo;
};
