// The template group area: loading, rows and links, look-ups, the linked
// template form, deletion and node ids.
#include "TemplateTestSupport.h"

namespace {

// Rows are written straight into the two group tables, the document loads them, and the tests
// compare the resulting tree, table rows, prompter texts and hints. Inserting does not touch the
// nodes in memory, so tests that examine the seeded tree call LoadAreas after AddGroups. The test
// of new nodes goes the other way: it builds nodes, places them in the tree and then saves them.
// Failures are provoked with a trigger or a dropped table, to show that memory and database stay
// in step.
class TemplGroupTest : public TemplateTest {
protected:
    CTemplGroupRoot& GroupRoot() { return *m_pDoc->m_pTemplGroupRoot; }
    void AddGroupRow(int id, int parent, const std::string& name, const std::string& type)
    {
        Exec("INSERT INTO ZU_TemplateGroupArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,?)",
             {id, parent, name, type});
    }
    // A link is two rows with the same id: the FL row places it in the tree, and the form row
    // holds the id it leads to. That target is not checked here, so a link may point at a folder
    // or at nothing.
    void AddLink(int id, int parent, const std::string& name, int formId)
    {
        AddGroupRow(id, parent, name, "FL");
        Exec("INSERT INTO ZU_TemplateGroupForm (FORM_NODEID, ORG_NODEID) VALUES (?,?)", {id, formId});
    }
    // The cast is unchecked, so the id must belong to the group tree.
    CTemplGroupNode* GroupNode(int id) { return static_cast<CTemplGroupNode*>(GroupRoot().FindNode(id)); }

    //   A group (2)
    //     sub (4)
    //       deep link (6) -> form 2
    //     inner link (5) -> form 3
    //   b group (1)
    //   link a (7) -> form 2
    //   link z (8) -> form 1 (a folder)
    void AddGroups()
    {
        AddGroupRow(1, 0, "b group", "FD");
        // The blanks and the lower-case type are deliberate: the node is expected as "A group" of
        // the group type, sorted before "b group" although its id is higher.
        AddGroupRow(2, 0, " A group ", "fd");
        AddGroupRow(4, 2, "sub", "FD");
        AddLink(5, 2, "inner link", 3);
        AddLink(6, 4, "deep link", 2);
        AddLink(7, 0, "link a", 2);
        AddLink(8, 0, "link z", 1);
        // A type that is neither FD nor FL gets no node, and no message either.
        AddGroupRow(9, 0, "odd", "XX");
        // Rows that loop: the root's own id, a row that is its own parent, and
        // two rows that are each other's parent.
        AddGroupRow(0, 0, "Zero", "FD");
        AddGroupRow(10, 10, "Self", "FD");
        AddGroupRow(11, 12, "Loop a", "FD");
        AddGroupRow(12, 11, "Loop b", "FD");
        // This link has no form row; it still loads, with 0 as its target.
        AddGroupRow(13, 0, "unlinked", "FL");
    }
};

TEST_F(TemplGroupTest, LoadsGroupsBeforeLinksByNameWithTheirLinks)
{
    AddGroups();
    m_pDoc->LoadAreas();
    // The second load has to replace the first tree. If it appended, each name would show up twice
    // in the dump.
    m_pDoc->LoadAreas();
    // Groups come first on each level, so "sub" precedes "inner link" and "b group" precedes "link
    // a". Rows 0 and 9 to 12 are absent.
    EXPECT_EQ(Dump(&GroupRoot()), "A group[sub[deep link] inner link] b group link a link z unlinked");
    EXPECT_EQ(GroupRoot().m_strName, "Template Group Area");
    EXPECT_EQ(GroupNode(2)->m_nNodeType, TEMPLGROUP_NODE_GROUP);
    const struct {
        int id;
        int org;
    } links[] = {{5, 3}, {6, 2}, {7, 2}, {8, 1}, {13, 0}};
    for (const auto& l : links) {
        auto* pLink = dynamic_cast<CTemplGroupForm*>(GroupNode(l.id));
        ASSERT_NE(pLink, nullptr) << l.id;
        EXPECT_EQ(pLink->m_nOrgNodeId, l.org) << l.id;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(TemplGroupTest, LookupsAmongTheDirectChildren)
{
    AddGroups();
    m_pDoc->LoadAreas();
    CTemplGroupFolder& root = GroupRoot();
    // The look-ups run while this array is being filled, and the results are matched to the
    // expected list by position, so both must keep the same order.
    const struct {
        const char* what;
        bool result;
    } cases[] = {
        {"group:a GROUP", root.HasGroupNamed("a GROUP")},
        {"group:link a", root.HasGroupNamed("link a")},
        {"group:sub", root.HasGroupNamed("sub")},
        {"link:LINK A", root.HasFormLinkNamed("LINK A")},
        {"link:A group", root.HasFormLinkNamed("A group")},
        {"link:deep link", root.HasFormLinkNamed("deep link")},
        {"form:2", root.HasFormLink(2)},
        {"form:3", root.HasFormLink(3)},
    };
    // Case is ignored, groups and links do not answer for each other, and deeper levels are not
    // searched: "sub" and form 3 exist only inside "A group", so both give false.
    const std::vector<bool> expected = {true, false, false, true, false, false, true, false};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    // Links 6 and 7 both lead to form 2, but 6 lies two levels down, so the direct child 7 is the
    // answer.
    EXPECT_EQ(root.FindFormLink(2), GroupNode(7));
    EXPECT_EQ(root.FindFormLinkNamed("LINK Z"), GroupNode(8));
    EXPECT_EQ(root.FindFormLinkNamed("b group"), nullptr);
}

TEST_F(TemplGroupTest, TheLinkedFormIsAFormOfThePublishedTree)
{
    SetSwitch("FormPublish_On", true);
    AddFolder(1, 0, "Forms", "forms");
    AddForm(2, 1, "Plan", "PLAN", "plan.xfdl");
    // This form exists only in the staged tree. Link 5 points at it and must therefore resolve to
    // null.
    AddForm(3, 0, "Next", "NEXT", "next.xfdl", 1, 99999, true);
    AddGroups();
    m_pDoc->LoadAreas();
    const struct {
        int link;
        // A 0 stands for a null result: link 8 leads to a folder, link 5 to a staged form and link
        // 13 to nothing.
        int form;
    } cases[] = {{6, 2}, {7, 2}, {8, 0}, {5, 0}, {13, 0}};
    for (const auto& c : cases) {
        CTemplateForm* pForm = static_cast<CTemplGroupForm*>(GroupNode(c.link))->GetTemplateForm();
        EXPECT_EQ(pForm != nullptr ? pForm->m_nNodeId : 0, c.form) << c.link;
    }
    // The link hands out the very node of the template tree, since the pointers are compared.
    EXPECT_EQ(static_cast<CTemplGroupForm*>(GroupNode(7))->GetTemplateForm(), Form(2));
}

TEST_F(TemplGroupTest, RowsAndLinksOfNewNodes)
{
    EXPECT_EQ(GroupRoot().GetNextNodeId(), 1);
    // The root has no row of its own; asking it to save gives false, writes nothing and stays
    // silent.
    EXPECT_FALSE(GroupRoot().SaveRecord(true));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea"), 0);

    // Ids 1, 2 and 4 leave a gap, and the next id is 3, the lowest free one rather than the
    // highest plus one. No load follows these inserts, so the id is taken from the table and not
    // from the tree.
    for (int id : {1, 2, 4})
        AddGroupRow(id, 0, "g" + std::to_string(id), "FD");
    const int nGroupId = GroupRoot().GetNextNodeId();
    EXPECT_EQ(nGroupId, 3);
    auto* pGroup = new CTemplGroupFolder(nGroupId, "New group");
    // The node is placed before it is saved because the constructor gets no parent; the row's
    // PARENT_NODEID follows from the position in the tree.
    GroupRoot().InsertByRule(pGroup);
    ASSERT_TRUE(pGroup->SaveRecord(true));
    // Asked only after the group's row is stored: with 1 to 4 taken the answer is 5. Asked
    // earlier, it would be 3 again.
    auto* pLink = new CTemplGroupForm(GroupRoot().GetNextNodeId(), "Plan");
    pGroup->InsertByRule(pLink);
    ASSERT_TRUE(pLink->SaveRecord(true));
    ASSERT_TRUE(pLink->SetLink(42));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea WHERE NODE_ID=3 AND PARENT_NODEID=0 AND NODE_TYPE='FD' "
                    "AND NAME='New group'"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea WHERE NODE_ID=5 AND PARENT_NODEID=3 AND NODE_TYPE='FL'"),
              1);
    EXPECT_EQ(Count("SELECT ORG_NODEID FROM ZU_TemplateGroupForm WHERE FORM_NODEID=5"), 42);
    pGroup->m_strName = "Renamed";
    EXPECT_TRUE(pGroup->SaveRecord(false));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea WHERE NAME='Renamed'"), 1);
    // Linking again replaces the target, so one form row remains.
    EXPECT_TRUE(pLink->SetLink(43));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupForm"), 1);

    // Unlinking removes the row; a later load of the link finds none.
    EXPECT_TRUE(pLink->SetLink(0));
    EXPECT_EQ(pLink->m_nOrgNodeId, 0);
    EXPECT_FALSE(pLink->LoadLink());
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupForm"), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());

    // No row to update, no id to give, a table that fails.
    CTemplGroupFolder loose(77, "Loose");
    // An update that matches no row counts as a failure and is reported.
    EXPECT_FALSE(loose.SaveRecord(false));
    CTemplGroupFolder noId(0, "No id");
    EXPECT_FALSE(noId.SaveRecord(true));
    Exec("DROP TABLE ZU_TemplateGroupForm");
    EXPECT_FALSE(pLink->SetLink(9));
    // The failed write leaves the member at 0; it does not take the 9.
    EXPECT_EQ(pLink->m_nOrgNodeId, 0);
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"Cannot update record in table ZU_TemplateGroupArea!",
                                                            "Cannot insert new record into table ZU_TemplateGroupArea",
                                                            "Unable to access ZU_TemplateGroupForm table!"}));
}

TEST_F(TemplGroupTest, DeletingAGroupTakesItsRowsTogether)
{
    AddGroups();
    m_pDoc->LoadAreas();
    CTemplGroupNode* pGroup = GroupNode(2);
    // Hints are expected children first: 6 before its group 4, then 5, then 2. The nodes are
    // looked up now because they cannot be found once the group is deleted.
    const std::vector<std::pair<int, CNode*>> removing = {{HINT_TEMPLGROUP_NODE_REMOVING, GroupNode(6)},
                                                          {HINT_TEMPLGROUP_NODE_REMOVING, GroupNode(4)},
                                                          {HINT_TEMPLGROUP_NODE_REMOVING, GroupNode(5)},
                                                          {HINT_TEMPLGROUP_NODE_REMOVING, pGroup}};

    // A table that refuses: nothing goes, nobody hears of it.
    Exec("CREATE TRIGGER refuse_group BEFORE DELETE ON ZU_TemplateGroupArea WHEN OLD.NODE_ID=2 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_hints.clear();
    // The trigger objects to row 2 alone, yet the rows of 4, 5 and 6 must survive too, so the
    // whole branch has to be deleted as one unit, with hints held back until it succeeds.
    EXPECT_FALSE(GroupRoot().DeleteChild(pGroup, true));
    EXPECT_TRUE(m_hints.empty());
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea WHERE NODE_ID IN (2, 4, 5, 6)"), 4);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupForm WHERE FORM_NODEID IN (5, 6)"), 2);
    EXPECT_EQ(Dump(&GroupRoot()), "A group[sub[deep link] inner link] b group link a link z unlinked");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Unable to access ZU_TemplateGroupArea"});

    Exec("DROP TRIGGER refuse_group");
    EXPECT_TRUE(GroupRoot().DeleteChild(pGroup, true));
    EXPECT_EQ(m_hints, removing);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea WHERE NODE_ID IN (2, 4, 5, 6)"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupForm WHERE FORM_NODEID IN (5, 6)"), 0);
    // Of the four form rows, those of links 7 and 8 are left; link 13 never had one.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupForm"), 2);
    EXPECT_EQ(Dump(&GroupRoot()), "b group link a link z unlinked");

    // Everything below the root.
    EXPECT_TRUE(GroupRoot().DeleteChildren());
    EXPECT_EQ(GroupRoot().m_pFirstChild, nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupForm"), 0);
    // Only rows that had a node are checked; 0 and 9 to 12 were never loaded.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateGroupArea WHERE NODE_ID IN (1, 7, 8, 13)"), 0);
}

}  // namespace
