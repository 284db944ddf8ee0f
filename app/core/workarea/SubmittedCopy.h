#pragma once
// What CProjectFolder::CopyToSubmittedArea made, so that a caller whose
// transaction rolls back can take it away again: the new submitted folder
// nodes (linked below their targets) and the disk objects (folders made, and
// files placed into folders that were there before).

#include <string>
#include <vector>

class CNode;

struct CSubmittedCopy {
    std::vector<CNode*> nodes;
    std::vector<std::string> diskObjects;
};

// Unlinks and deletes the nodes and removes the disk objects, the newest first;
// for a caller that has rolled its transaction back. Empties `made`.
void UndoSubmittedCopy(CSubmittedCopy& made);
