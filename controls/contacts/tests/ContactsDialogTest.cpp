// The contacts dialog as a host drives it: the contacts book in the user's data
// folder, the contact handed to the host, the list's commands and the dialog's
// layouts.
#include "ContactsTestSupport.h"
#include "Golden.h"
#include "XmlDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(ContactsTest, FirstUseAddOneContactAndSave)
{
    QDialog& dialog = Open();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Varnel CONTACTS"));
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_FALSE(fs::exists(ContactsFile())) << "nothing is written before a save";
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr);

    Add(CTestContact());
    EXPECT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    Click(1055);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_nClosed, 1);
    EXPECT_EQ(m_nSelected, 0);
    ASSERT_TRUE(fs::exists(ContactsFile()));
    EXPECT_TRUE(MatchesGolden(ReadFile(ContactsFile()), SourcePath("controls/contacts/tests/golden/Contacts-one.xml")));
    EXPECT_EQ(ModeOf(ContactsFile()), 0600u);
    EXPECT_EQ(ModeOf(ContactsFile().parent_path()), 0700u);
    // Nothing in the current folder.
    EXPECT_TRUE(fs::is_empty(m_current.Path()));
    std::string output;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", ContactsFile().string()}, &output), 0) << output;
}

TEST_F(ContactsTest, SelectedContactDocument)
{
    WriteFile(ContactsFile(), ReadFile(SourcePath("controls/contacts/tests/golden/Contacts-one.xml")));
    Open();
    ASSERT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr);
    ClickRow(0);
    CXmlDocument* doc = Control().GetSelectedContactDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(MatchesGolden(TextOf(doc), SourcePath("controls/contacts/tests/golden/contact-doc.xml")));
    // The host reads it by XPath and frees it.
    EXPECT_EQ(GetNodeTextXPath(doc, doc->DocumentNode(), "/zuroot/members/member/road_name", ""), "ORCHARD ROAD");
    Release(doc);
    // Each call hands out a document of its own.
    CXmlDocument* again = Control().GetSelectedContactDoc();
    ASSERT_NE(again, nullptr);
    Release(again);
    Click(1010);
    EXPECT_EQ(Control().GetSelectedContactDoc(), nullptr) << "none after a reset";
}

}  // namespace
