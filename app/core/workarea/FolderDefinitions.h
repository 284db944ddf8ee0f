#pragma once
// The fixed-folder definitions the service publishes (ZU_FOLDER), as the Work
// Area's commands offer them: one level below a definition, active and
// synchronised rows only, by SORT_ORDER and NAME.

#include <string>
#include <vector>

struct CFolderDefinition {
    int nId = 0;
    int nParentId = 0;
    std::string strName;  // trimmed of blanks
    bool bCheckable = false;
    int nTemplateFolderId = 0;
};

// The definitions whose PARENT_NODEID is nParentId (0: the top ones). A table
// error shows "E8075 - Error accessing table: %s" and gives false.
bool ReadFolderDefinitions(int nParentId, std::vector<CFolderDefinition>& list);
// One active, synchronised definition by id; false when there is none.
bool ReadFolderDefinition(int nId, CFolderDefinition& definition);
