#pragma once
// A project of the Submitted Area: the top folder of its submissions, named by
// the project reference and tied to the reference's row in ZU_ProjectRef
// (SUBMIT_NODE_ID), which the Work Area's project shares.

#include "SubmissionFolder.h"

#include <string>

class CSubmissionProject : public CSubmissionFolder, public CProjectRefInterface {
public:
    // Node type 1, fixed, empty reference.
    CSubmissionProject(int nNodeId, std::string strName);
    ~CSubmissionProject() override = default;

    // m_strProjectRef from the row whose SUBMIT_NODE_ID is the node id; false
    // (unchanged) when there is none.
    bool LoadProjectRef();
    // Sets SUBMIT_NODE_ID of the reference's row to the node id; false without a row.
    bool SetProjectRefSubmitNode();
    // The first submission among the children of that name (without regard to case).
    CSubmissionNode* FindSubmission(const std::string& strName) const;

    // Copies the profile into the data folder (E8614 and false, no element)
    // and writes the element "project".
    bool WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element) override;
    // Takes a "project" element back: a new node (bNewNode) is placed below
    // pParent; the reference row is updated; with bNewNode or bCopyProfile the
    // profile is copied from the import folder. The name must be one path
    // component (no other node of the parent's for a new one): E8531. A
    // failure leaves nothing of what it made.
    bool ReadExportXml(CSubmissionFolder* pParent, const std::string& strImportFolder, CXmlNode element,
                       bool bNewNode, bool bCopyProfile);
};
