/*
 * Checks the node tree: the order of children, who frees what, the searches, the name paths and
 * copying. A node owns its children, and deleting one that is still linked also deletes the
 * siblings after it. Nodes made with new are therefore handed over by inserting them, and they go
 * when the root on the stack goes. Tests of deletion set a global counter to zero first and
 * compare it after each step.
 */
#include "Node.h"

#include <gtest/gtest.h>

namespace {

// Counts live nodes so that tests see what a deletion freed.
int g_alive = 0;
// The root in each test is a plain CNode and is not counted. Deletion through a CNode pointer
// still reaches this destructor because the base destructor is virtual.
struct CCountedNode : CNode {
    CCountedNode(int id, const std::string& name, bool doc) : CNode(id, name, doc) { ++g_alive; }
    ~CCountedNode() override { --g_alive; }
};

// The caller owns the new node until it is inserted into a tree.
CNode* Folder(int id, const std::string& name) { return new CCountedNode(id, name, false); }
CNode* File(int id, const std::string& name) { return new CCountedNode(id, name, true); }

std::string ChildNames(const CNode& parent)
{
    std::string out;
    for (CNode* c = parent.m_pFirstChild; c != nullptr; c = c->m_pNextSibling)
        out += (out.empty() ? "" : ",") + c->m_strName;
    return out;
}

} // namespace

TEST(Node, InsertionRuleKeepsFoldersBeforeFiles)
{
    CNode root(0, "Work Area", false);
    // Rows in name order, as a loader inserts them.
    root.InsertByRule(File(1, "a.pdf"));
    // B has to go in front of a.pdf although the file was inserted first; D later goes after B but
    // still before the files, which gives B, D, a.pdf, c.pdf.
    root.InsertByRule(Folder(2, "B"));
    root.InsertByRule(File(3, "c.pdf"));
    root.InsertByRule(Folder(4, "D"));
    EXPECT_EQ(ChildNames(root), "B,D,a.pdf,c.pdf");
    EXPECT_EQ(root.GetLastChild(false)->m_strName, "D");
    EXPECT_EQ(root.GetLastChild(true)->m_strName, "c.pdf");

    CNode files(0, "only files", false);
    files.InsertByRule(File(5, "x"));
    EXPECT_EQ(files.GetLastChild(false), nullptr);
    // With no folder to follow, the new one becomes the first child, ahead of x.
    files.InsertByRule(Folder(6, "F"));
    EXPECT_EQ(ChildNames(files), "F,x");
}

TEST(Node, RemoveChildUnlinksAndDeletesSubtreeOnly)
{
    g_alive = 0;
    {
        CNode root(0, "root", false);
        CNode* a = Folder(1, "A");
        CNode* b = Folder(2, "B");
        CNode* c = Folder(3, "C");
        root.InsertByRule(a);
        root.InsertByRule(b);
        root.InsertByRule(c);
        b->InsertByRule(File(4, "b1"));
        EXPECT_EQ(g_alive, 4);

        // Only direct children are accepted. For another node the call returns false and frees
        // nothing.
        EXPECT_FALSE(root.RemoveChild(b->m_pFirstChild)); // a grandchild
        EXPECT_EQ(g_alive, 4);

        // The node must be unlinked before it is deleted, or B and C would go with it as its later
        // siblings.
        EXPECT_TRUE(root.RemoveChild(a)); // first: its sibling becomes first
        EXPECT_EQ(ChildNames(root), "B,C");
        EXPECT_TRUE(root.RemoveChild(c)); // last: the previous becomes last
        EXPECT_EQ(ChildNames(root), "B");
        // B and its file b1 are the two left.
        EXPECT_EQ(g_alive, 2);
        EXPECT_EQ(b->GetPrevSibling(), nullptr);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(Node, DeletingALinkedNodeTakesItsLaterSiblings)
{
    g_alive = 0;
    CNode root(0, "root", false);
    CNode* a = File(1, "a");
    root.InsertByRule(a);
    root.InsertByRule(File(2, "b"));
    root.InsertByRule(File(3, "c"));
    // Clearing this pointer also keeps the root's destructor from reaching the nodes freed below.
    root.m_pFirstChild = nullptr; // detach the chain from the root, as a caller that forgot to unlink
    delete a;
    EXPECT_EQ(g_alive, 0);
}

// A destructor that called itself for each next sibling would need a hundred thousand nested calls
// and could exhaust the stack, so the chain has to be freed in a loop.
TEST(Node, DeletesAHundredThousandSiblingsWithoutRecursion)
{
    g_alive = 0;
    {
        CNode root(0, "root", false);
        CNode* last = nullptr;
        for (int i = 1; i <= 100000; ++i) {
            CNode* n = File(i, "f" + std::to_string(i));
            // Passing the previous sibling places the node directly behind it, with null for the
            // first, so the chain is built without searching for its end.
            root.InsertChild(n, last);
            last = n;
        }
        EXPECT_EQ(root.FindNode(100000), last);
        std::vector<CNode*> leaves;
        root.GetLeafNodes(leaves, false);
        EXPECT_EQ(leaves.size(), 100000u);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(Node, SearchesAndNamePaths)
{
    CNode root(0, "Work Area", false);
    CNode* project = Folder(1, "Tower");
    CNode* folder = Folder(2, "Plans");
    CNode* empty = Folder(4, "Empty");
    CNode* file = File(3, "site.dwg");
    root.InsertByRule(project);
    project->InsertByRule(folder);
    project->InsertByRule(empty);
    folder->InsertByRule(file);

    // The search includes the node it starts from.
    EXPECT_EQ(root.FindNode(0), &root);
    EXPECT_EQ(root.FindNode(3), file);
    EXPECT_EQ(root.FindNode(99), nullptr);
    // The name is compared without regard to case, and only direct children are looked at, so the
    // file one level further down is not found.
    EXPECT_EQ(project->FindChild("PLANS"), folder);
    EXPECT_EQ(project->FindChild("site.dwg"), nullptr);
    EXPECT_TRUE(file->IsDescendantOf(&root));
    EXPECT_FALSE(file->IsDescendantOf(file));

    // A null start gives the full path including the root. With an ancestor given, the path begins
    // below it and leaves its name out.
    EXPECT_EQ(root.GetNamePath(nullptr), "Work Area");
    EXPECT_EQ(file->GetNamePath(nullptr), "Work Area\\Tower\\Plans\\site.dwg");
    EXPECT_EQ(file->GetNamePath(project), "Plans\\site.dwg");
    EXPECT_EQ(folder->GetNamePath(project), "Plans");

    // Without descent only childless direct children count, so Plans is skipped and Empty remains.
    // With descent the walk goes depth first, which puts the file inside Plans before Empty.
    std::vector<CNode*> flat, deep;
    project->GetLeafNodes(flat, false);
    project->GetLeafNodes(deep, true);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0], empty);
    ASSERT_EQ(deep.size(), 2u);
    EXPECT_EQ(deep[0], file);
    EXPECT_EQ(deep[1], empty);
}

TEST(Node, CopyHasNoLinks)
{
    CNode root(0, "root", false);
    CNode* a = Folder(7, "A");
    root.InsertByRule(a);
    a->InsertByRule(File(8, "x"));
    // If the copy kept its child pointer, both destructors would free the same child.
    const CNode copy(*a);
    EXPECT_EQ(copy.m_nNodeId, 7);
    EXPECT_EQ(copy.m_strName, "A");
    EXPECT_EQ(copy.m_pParent, nullptr);
    EXPECT_EQ(copy.m_pFirstChild, nullptr);
    EXPECT_EQ(copy.m_pNextSibling, nullptr);
}
