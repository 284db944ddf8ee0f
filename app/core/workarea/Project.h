#pragma once
// The project node of the Work Area: the top folder of one project below the
// root, named by the project's reference. It ties the Work Area to the
// project's row in ZU_ProjectRef and to its profile file; everything else it
// inherits from the folder. A project has no ZU_WorkFolder row.

#include "ProjectFolder.h"

#include <string>

class CProject : public CProjectFolder, public CProjectRefInterface {
public:
    // Node type 1, fixed, empty reference.
    CProject();
    CProject(int nNodeId, std::string strName);
    ~CProject() override = default;

    // m_strProjectRef from the row whose WORK_NODE_ID is the node id; false
    // (reference unchanged) when there is none.
    bool LoadProjectRef();
    // Sets WORK_NODE_ID of the reference's row to the node id; false without a row.
    bool SetProjectRefWorkNode();

    // Copies the profile into the export folder (E8614 on failure, no element)
    // and writes the element "project".
    bool WriteExportXml(const std::string& strExportFolder, CXmlNode parent, CXmlNode& element) override;
    // Completes the project from the element "project" and its reference row,
    // and copies the profile from the import folder.
    bool ReadExportXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element, bool bNew,
                       bool bUpdate) override;
};
