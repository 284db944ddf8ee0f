#pragma once
// How the template trees name their nodes. Copies and drags from them travel in
// the area trees' own block (trees/TreePayload.h) as the template area's
// block, with the node serials telling the two trees' nodes apart.

#include "trees/TreePayload.h"

// A node of one of the template area's two trees: 0 the published tree
// ("Template Area"), 1 the tree still to be published. Both roots have id 0 and
// ids may repeat across the two trees, so a node is known by both numbers.
struct CTemplateKey {
    int nTree = 0;
    int nNodeId = 0;
    bool operator==(const CTemplateKey&) const = default;
};
