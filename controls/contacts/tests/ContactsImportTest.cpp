// Import takes other people's files: what cannot be trusted is refused or
// skipped with its message, and the book and its file stay as they were.
#include "ContactsTestSupport.h"

#include <QFileDialog>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class ContactsImport : public ContactsTest {
protected:
    // A book of two contacts, saved once by the dialog so that its bytes are
    // the dialog's own.
    void OpenBookOfTwo()
    {
        WriteFile(ContactsFile(), ContactsXml(MemberXml("FIRST") + MemberXml("SECOND", "S7654321A")));
        Open();
        Click(1055);
        Open();
        m_before = ReadFile(ContactsFile());
        m_prompter.Clear();
    }
    // Import with the file dialog answered by the path.
    void Import(const fs::path& path)
    {
        // The answer is queued before the click because the file dialog runs inside Click(1013);
        // the handler is called while that dialog is up.
        m_runner.Then([path](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            EXPECT_NE(files, nullptr);
            if (files != nullptr)
                files->selectFile(QString::fromStdString(path.string()));
            return QDialog::Accepted;
        });
        Click(1013);
    }
    fs::path Fixture(const std::string& name, const std::string& content)
    {
        const fs::path path = m_files / name;
        WriteFile(path, content);
        return path;
    }
    std::string m_before;
};

struct CHostileCase {
    const char* name;
    std::string content;
    const char* message;  // a part of the one message shown
};

// S2345678H passes the identity check, so a member built here is refused only for what a test
// changes in it or around it.
std::string Valid(const std::string& name)
{
    return MemberXml(name, "S2345678H");
}

TEST_F(ContactsImport, HostileFilesAreRefusedAndChangeNothing)
{
    const std::string members = "<zuroot><members>" + Valid("INTRUDER") + "</members></zuroot>";
    // The nested entities grow tenfold a step: a is 10 characters, b 100, and g 10,000,000, all
    // from a few hundred bytes of file. The binary data is given its length, 18, because as a
    // plain C string it would end at the first zero byte, after 8.
    const std::vector<CHostileCase> cases = {
        {"a document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE zuroot [<!ELEMENT zuroot ANY>]>\n" + members,
         "file not found / parse error."},
        {"an external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE zuroot [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
         "<zuroot><members><member><member_name>&x;</member_name></member></members></zuroot>",
         "file not found / parse error."},
        {"nested entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE zuroot [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>\n"
         "<zuroot><members><member><member_name>&g;</member_name></member></members></zuroot>",
         "file not found / parse error."},
        {"an undeclared entity", "<zuroot><members><member><member_name>&x;</member_name></member></members></zuroot>",
         "file not found / parse error."},
        {"another root", "<contacts><members>" + Valid("INTRUDER") + "</members></contacts>",
         "The selected file is not a contacts file."},
        {"binary data", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), "file not found / parse error."},
        {"nothing", "", "file not found / parse error."},
    };
    OpenBookOfTwo();
    for (const CHostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.Clear();
        Import(Fixture("hostile.xml", c.content));
        // Stops the test here when there is no message, since the next line reads the first one.
        // One refusal must give exactly one message.
        ASSERT_EQ(m_prompter.Messages().size(), 1u) << m_prompter.Texts().size();
        EXPECT_NE(m_prompter.Messages()[0].text.find(c.message), std::string::npos) << m_prompter.Messages()[0].text;
        EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND"}));
        EXPECT_EQ(ReadFile(ContactsFile()), m_before);
    }
}

TEST_F(ContactsImport, FilesThatCannotBeReadAreRefusedUnread)
{
    OpenBookOfTwo();
    // 20 MB: refused by its size before it is read.
    const fs::path big = m_files / "big.xml";
    {
        std::ofstream out(big, std::ios::binary);
        out << "<zuroot><members>";
        const std::string member = Valid("MANY");
        // The size is checked before each write, so the members come to at least 20,971,520 bytes
        // and pass that by less than one member.
        for (std::size_t written = 0; written < 20u * 1024u * 1024u; written += member.size())
            out << member;
        out << "</members></zuroot>";
    }
    // A file that is too big, one that does not exist and a path that is a folder must get the
    // same answer.
    for (const fs::path& path : {big, m_files / "missing.xml", m_files.Path()}) {
        SCOPED_TRACE(path.string());
        m_prompter.Clear();
        Import(path);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>({"Unable to access the selected file."}));
        // 0xF0 masks the icon bits of a message box type, so the buttons are left out of the
        // comparison.
        EXPECT_EQ(m_prompter.Messages()[0].type & 0xF0u, unsigned{MB_ICONERROR});
        EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND"}));
        EXPECT_EQ(ReadFile(ContactsFile()), m_before);
    }
    // Cancelling the file dialog imports nothing.
    m_prompter.Clear();
    // No answer is queued with m_runner.Then() this time, which is how the dialog gets cancelled.
    Click(1013);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(ReadFile(ContactsFile()), m_before);
}

TEST_F(ContactsImport, MembersThatFailTheChecksAreSkippedAndListed)
{
    OpenBookOfTwo();
    const std::string longFirm = "<firm_name>" + std::string(67, 'F') + "</firm_name>";
    // FIRM with its tags is 11 + 4 + 12 = 27 characters, the length replaced. The new name has 67
    // letters, one more than the 66 the message allows.
    std::string overLong = Valid("LONG FIRM");
    overLong.replace(overLong.find("<firm_name>FIRM</firm_name>"), 27, longFirm);
    // Records are numbered from 1 in file order: GOOD ONE is 1, the name with a tab in it 2, the
    // long firm 3, the wrong check letter 4 and EXTRA LEAVES 5. The extra leaf goes in 9
    // characters before the end, the length of the closing member tag, so it becomes the member's
    // last child.
    const std::string file = "<zuroot><members>" + Valid("GOOD ONE") + Valid("BAD&#9;NAME") + overLong +
                             MemberXml("WRONG CHECK", "S1234567A") +
                             Valid("EXTRA LEAVES").replace(Valid("EXTRA LEAVES").size() - 9, 0,
                                                           "<secret>kept out</secret>") +
                             "</members></zuroot>";
    Import(Fixture("mixed.xml", file));
    // An unknown leaf does not cost the contact its import: EXTRA LEAVES comes in, and the search
    // for "secret" below shows that the leaf was dropped.
    EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND", "GOOD ONE", "EXTRA LEAVES"}));
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text,
              "These contacts were not imported:\n"
              "Record number: 2. Name: Invalid Input\n"
              "Record number: 3. Firm Name: Please enter no more than 66 characters.\n"
              "Record number: 4. Invalid NRIC number");
    // Saved at once, with the 24 known leaves only.
    const std::string saved = ReadFile(ContactsFile());
    EXPECT_NE(saved.find("GOOD ONE"), std::string::npos);
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    EXPECT_EQ(saved.find("BAD"), std::string::npos);
}

// Equal contacts are not merged: 2 + 3 = 5 rows after the first import, 5 + 3 = 8 after the
// second, with A, B and C there twice.
TEST_F(ContactsImport, ThreeIntoTwoGivesFiveThenEight)
{
    OpenBookOfTwo();
    const fs::path three = Fixture("three.xml", ContactsXml(Valid("A") + Valid("B") + Valid("C")));
    Import(three);
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_TRUE(m_prompter.Messages().empty());
    Import(three);
    EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND", "A", "B", "C", "A", "B", "C"}));
    // The file holds them at once.
    MakeControl();
    Open();
    EXPECT_EQ(Names().size(), 8u);
}

TEST_F(ContactsImport, RowsStoredButNotSavedSurviveTheImport)
{
    OpenBookOfTwo();
    CTestContact stored;
    stored.name = "STORED";
    Add(stored);
    // An edit left in the pages: the first save is refused (No), the rows stay.
    ShowPage(0);
    // The text is typed but not stored, so HALF TYPED must not turn up as a row in either list
    // below.
    PageItem<QLineEdit>(134, 1026)->setText(QStringLiteral("HALF TYPED"));
    // Answers are taken in the order they are queued: No to the first question, Yes to the one
    // after it.
    m_prompter.Answer(IDNO);
    m_prompter.Answer(IDYES);
    Import(Fixture("one.xml", ContactsXml(Valid("IMPORTED"))));
    EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND", "STORED", "IMPORTED"}));
    MakeControl();
    Open();
    // STORED is in the file although OK was not clicked after it was added, so the import saved
    // the whole list and not just the new row.
    EXPECT_EQ(Names(), std::vector<std::string>({"FIRST", "SECOND", "STORED", "IMPORTED"}));
}

TEST_F(ContactsImport, ExportWritesTheBookElsewhere)
{
    OpenBookOfTwo();
    const fs::path target = m_files / "exported.xml";
    // One queued handler answers one dialog, so this is called before each of the two exports.
    auto answer = [this, target] {
        m_runner.Then([target](QDialog& dialog) {
            qobject_cast<QFileDialog*>(&dialog)->selectFile(QString::fromStdString(target.string()));
            return QDialog::Accepted;
        });
    };
    answer();
    Click(1014);
    // The list has not changed since OpenBookOfTwo(), so the export must match the book byte for
    // byte.
    EXPECT_EQ(ReadFile(target), m_before);
    // An existing file is replaced only after the question.
    WriteFile(target, "keep");
    answer();
    m_prompter.Answer(IDNO);
    Click(1014);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>({target.string() + " already exists.\nDo you want to replace it?"}));
    EXPECT_EQ(ReadFile(target), "keep");
    // Later saves go to the book again.
    CTestContact c;
    c.name = "AFTER EXPORT";
    Add(c);
    Click(1055);
    EXPECT_NE(ReadFile(ContactsFile()).find("AFTER EXPORT"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "keep");
}

}  // namespace
