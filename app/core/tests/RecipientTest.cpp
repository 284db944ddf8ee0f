/*
 * Checks the lookup of a recipient's name and existence, the search and release of a list of owned
 * CRecipient pointers, and the message shown when the table cannot be read. SetUp adds three rows
 * to the database DbTest prepares, and messages meant for the user are collected in m_prompter, so
 * a test can also prove that a failed lookup stayed silent.
 */
#include "DbTestFixture.h"
#include "Recipient.h"

namespace {
class RecipientTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Status 'D' makes OLD count as absent, and the doubled quote stores the id Q'T, which
        // breaks any lookup that pastes the id into its SQL.
        m_db.Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES "
                     "('BCA', 'Building Authority', 'A'), ('OLD', 'Old Agency', 'D'), ('Q''T', 'Quote Agency', 'A')");
    }
};
}  // namespace

TEST_F(RecipientTest, NamesAndExistenceOfActiveRecipients)
{
    struct Case { const char* id; const char* name; bool exists; };
    const Case cases[] = {
        {"BCA", "Building Authority", true}, {"bca", "Building Authority", true}, {"OLD", "", false},
        {"Q'T", "Quote Agency", true},       {"NONE", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRecipient(c.id).GetName(), c.name) << c.id;
        EXPECT_EQ(RecipientExists(c.id), c.exists) << c.id;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(RecipientTest, ListsAreSearchedWithoutCaseAndFreed)
{
    CRecipientList list;
    EXPECT_FALSE(IsInRecipientList(list, "BCA"));
    FreeRecipientList(list);
    EXPECT_TRUE(list.empty());

    list.push_back(new CRecipient("BCA"));
    // The search has to step over this null to reach LTA behind it.
    list.push_back(nullptr);
    list.push_back(new CRecipient("LTA"));
    EXPECT_TRUE(IsInRecipientList(list, "bca"));
    EXPECT_TRUE(IsInRecipientList(list, "Lta"));
    EXPECT_FALSE(IsInRecipientList(list, "NEA"));
    FreeRecipientList(list);  // the null element is skipped; the sanitizer sees leaks
    EXPECT_TRUE(list.empty());
}

TEST_F(RecipientTest, DatabaseErrorShowsE8075)
{
    m_db.Execute("DROP TABLE ZU_Recipient");
    EXPECT_EQ(CRecipient("BCA").GetName(), "");
    EXPECT_FALSE(RecipientExists("BCA"));
    // Two equal texts, because each of the two lookups above reports its own failure.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>(2, "E8075 - Error accessing table: ZU_RECIPIENT"));
}
