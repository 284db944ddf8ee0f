#pragma once
// What one run of the template synchronisation carries from its applier to the
// moment after its commit: whether the trees must be rebuilt, and the steps on
// disk that follow the rows (the folders and local form copies renamed or
// removed), in the order the file asked for them. The steps run only once the
// rows are committed; a rename never replaces anything standing at its target.

#include <string>
#include <vector>

class CPalodinDoc;
class CSyncLog;

struct CTemplateDiskStep {
    enum class EKind { RemoveFile, RemoveFolder, RenameFolder, RenameFile };
    EKind eKind = EKind::RemoveFile;
    std::string strFrom;  // full paths inside the template folder
    std::string strTo;
    // The forms whose local copies go with the step: when it fails they lose
    // their ZU_LOCAL_FORM rows, so that they are not taken for copies that are
    // in place.
    std::vector<int> formIds;
};

struct CTemplateSyncRun {
    bool m_bTreeChanged = false;
    std::vector<CTemplateDiskStep> m_steps;
};

// Runs the steps in order after the commit; each one that fails writes a line
// into the sync log. The forms whose copies could not follow lose their rows.
void RunTemplateDiskSteps(CPalodinDoc& doc, const std::vector<CTemplateDiskStep>& steps, CSyncLog& log);

// Removes what stands below the template folder that no template row names:
// the folder of a folder node and the file of a form node, in either tree and
// whatever the row's STATUS, are kept with the folder of the tree still to be
// published; anything else is what a run that ended between its commit and its
// disk steps left (old folders and copies). Links are removed, never followed.
// Nothing goes when the rows cannot be read. Each run does it first.
void RemoveUnnamedTemplateEntries(CPalodinDoc& doc);

