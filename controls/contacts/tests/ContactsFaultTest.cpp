// Saves that fail midway leave the old book byte for byte, keep the dialog
// open and tell nobody it closed; a book that cannot be read is never
// written over unseen.
#include "ContactsTestSupport.h"

namespace fs = std::filesystem;

namespace {

class ContactsFaults : public ContactsTest {
protected:
    // The file holds FIRST alone while the list holds FIRST and SECOND, so the bytes in m_before
    // tell a refused save from a completed one. The messages are cleared last, so what the
    // prompter holds afterwards comes from the save.
    void OpenWithOneMore()
    {
        WriteFile(ContactsFile(), ContactsXml(MemberXml("FIRST")));
        m_before = ReadFile(ContactsFile());
        Open();
        CTestContact c;
        c.name = "SECOND";
        Add(c);
        m_prompter.Clear();
    }
    // Clicks OK once and checks that the attempt changed neither file nor list. It needs
    // OpenWithOneMore() first, which fills m_before and the two rows.
    void ExpectSaveRefused()
    {
        Click(1055);
        const std::string message =
            "Error encountered while saving to file: \n" + ContactsFile().string() + "\nPlease try again.";
        EXPECT_TRUE(m_prompter.Saw(message)) << (m_prompter.Texts().empty() ? "" : m_prompter.Texts().back());
        EXPECT_TRUE(Dialog()->isVisible());
        EXPECT_EQ(m_nClosed, 0);
        EXPECT_EQ(ReadFile(ContactsFile()), m_before);
        EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND"})) << "nothing in the list is lost";
    }
    std::string m_before;
};

TEST_F(ContactsFaults, SaveIntoAFolderThatRefusesWrites)
{
    OpenWithOneMore();
    {
        // The inner block ends the lock's life before the second click on OK; held to the end of
        // the test, it would refuse that save too.
        CImmutable locked(ContactsFile().parent_path());
        if (!locked.Active())
            GTEST_SKIP() << "the folder cannot be locked here";
        ExpectSaveRefused();
    }
    // Once the folder takes files again, the same OK saves.
    Click(1055);
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(m_nClosed, 1);
    EXPECT_NE(ReadFile(ContactsFile()).find("SECOND"), std::string::npos);
}

TEST_F(ContactsFaults, ARenameThatFailsLeavesTheOldFile)
{
    OpenWithOneMore();
    // The lock is on the book itself, not its folder, so a new file can still be made beside it
    // and the failure comes at the replacing.
    CImmutable locked(ContactsFile());
    if (!locked.Active())
        GTEST_SKIP() << "the file cannot be locked here";
    ExpectSaveRefused();
    // No temporary file is left beside the book.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(ContactsFile().parent_path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>({"Contacts.xml"}));
}

struct CBadBookCase {
    const char* name;
    std::string content;
    // False for the second case: it is well-formed XML, so it parses, and is turned down for its
    // root element.
    bool parseMessage;
};

TEST_F(ContactsFaults, ABookThatCannotBeReadIsKeptAside)
{
    const std::vector<CBadBookCase> cases = {
        {"not XML", "<zuroot><members><member>", true},
        {"another root", "<?xml version=\"1.0\"?>\n<contacts><member/></contacts>\n", false},
    };
    for (const CBadBookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, the saved book and its .bad1; otherwise the second
        // case would not find .bad1 free.
        fs::remove_all(ContactsFile().parent_path());
        WriteFile(ContactsFile(), c.content);
        // With .bad taken, the unreadable book has to go to the next free name, .bad1, and the
        // older copy must keep its content.
        WriteFile(ContactsFile().string() + ".bad", "an older one");
        m_prompter.Clear();
        m_nClosed = 0;
        MakeControl();
        Open();
        EXPECT_EQ(List()->topLevelItemCount(), 0) << "the book opens empty";
        EXPECT_EQ(m_prompter.Saw("  ----  file not found / parse error."), c.parseMessage);
        EXPECT_EQ(ReadFile(ContactsFile()), c.content) << "untouched until a save";
        CTestContact contact;
        Add(contact);
        Click(1055);
        const fs::path aside = ContactsFile().string() + ".bad1";
        EXPECT_EQ(ReadFile(aside), c.content);
        EXPECT_EQ(ReadFile(ContactsFile().string() + ".bad"), "an older one");
        EXPECT_TRUE(m_prompter.Saw("The contacts file could not be read. It has been kept as \"" + aside.string() + "\"."));
        EXPECT_NE(ReadFile(ContactsFile()).find("<member_name>TAN AH KOW</member_name>"), std::string::npos);
        EXPECT_EQ(m_nClosed, 1);
    }
}

}  // namespace
