#pragma once

#include <string>

// What a submission receipt shows, copied from the submission when Print
// Receipt runs: the receipt never keeps a node that a later delete could free.
struct CReceiptData {
    bool bProjectOn = false;       // print the "Project Reference No. :" row
    std::string strProjectRef;     // the submitted project's name
    std::string strSubmissionNo;   // the submission node's name
    std::string strSubmissionDate; // already formatted "%d-%b-%Y %H:%M:%S" (C locale)
    std::string strSubmittedBy;    // LAST_SUB_USER
    std::string strTypeText;       // "Submission", "Resubmission", "Correspondance" or empty
};
