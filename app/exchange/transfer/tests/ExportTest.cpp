// The export of folders and submissions: the description against files written
// by hand from the format, the zip against the unzip program, and the refusals
// and failures of the Export button.

#include "TransferTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class ExportTest : public TransferTest {
public:
    // An export of every item (or of the chosen areas) into the file.
    bool ExportAll(const fs::path& file, bool bWork = true, bool bSubmitted = true)
    {
        // A fresh object drops the items and choices of an earlier run. LoadItems has to come
        // before SelectAll, since the choice is a mark on the loaded items.
        m_export = CFolderExport();
        m_export.LoadItems();
        if (bWork)
            CFolderExport::SelectAll(m_export.m_workItems);
        if (bSubmitted)
            CFolderExport::SelectAll(m_export.m_submittedItems);
        m_export.m_strExportFile = file.string();
        return m_export.OnExport();
    }

    static std::vector<std::string> ZipNames(const fs::path& zip)
    {
        std::string output;
        // With -Z1 unzip prints one entry name per line and nothing else, which the loop below
        // reads as it stands.
        EXPECT_EQ(RunCommand({"unzip", "-Z1", zip.string()}, &output), 0) << output;
        std::vector<std::string> names;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        // Sorted, so the tests compare which entries there are and do not depend on their order in
        // the zip.
        std::sort(names.begin(), names.end());
        return names;
    }

    CFolderExport m_export;
};

TEST_F(ExportTest, DescriptionAndZipFollowTheFormatWithTheSwitchesOnAndOff)
{
    // The switches decide on the checklist copy: ZU_Checklist11.XML is expected with them on and
    // must be missing with them off. The other names carry node ids, so S12.dat is the data of
    // submitted node 12. The lists are in sorted order, as ZipNames returns them.
    const struct {
        bool bSwitchesOn;
        const char* pszGolden;
        std::vector<std::string> entries;
    } cases[] = {
        {true, "ExportSwitchesOn.XML",
         {"Export.XML", "S12.dat", "S13.dat", "W4.dat", "W5.dat", "ZU_Checklist11.XML"}},
        {false, "ExportSwitchesOff.XML", {"Export.XML", "S12.dat", "S13.dat", "W4.dat", "W5.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszGolden);
        Reset();
        BuildTree(c.bSwitchesOn);
        const fs::path zip = m_dir / (std::string(c.pszGolden) + ".zip");
        m_export = CFolderExport();
        ASSERT_TRUE(ExportAll(zip));
        // The whole list of messages is compared, so an extra warning fails the test as well as a
        // missing success message.
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Export successful!"});

        std::string output;
        EXPECT_EQ(RunCommand({"unzip", "-t", zip.string()}, &output), 0) << output;
        // Flat: file names only.
        EXPECT_EQ(ZipNames(zip), c.entries);
        const auto entries = ReadZip(zip);
        EXPECT_TRUE(MatchesGolden(entries.at("Export.XML"),
                                  SourcePath("app/exchange/transfer/tests/golden/" + std::string(c.pszGolden))));
        // Unpacked to a file because xmllint reads it from disk; it checks that the XML is well
        // formed, independently of the comparison with the golden file.
        WriteFile(m_dir / "Export.XML", entries.at("Export.XML"));
        EXPECT_EQ(RunCommand({"xmllint", "--noout", (m_dir / "Export.XML").string()}, &output), 0) << output;
        EXPECT_EQ(entries.at("W4.dat"), "a data");
        EXPECT_EQ(entries.at("W5.dat"), "c data");
        EXPECT_EQ(entries.at("S12.dat"), "f data");
        EXPECT_EQ(entries.at("S13.dat"), "b data");
        if (c.bSwitchesOn) {
            EXPECT_EQ(entries.at("ZU_Checklist11.XML"), "<checklist id=\"7\"/>");
        }
        // The working folder goes after a successful export.
        EXPECT_FALSE(fs::exists(TempFolder() / "Export"));
    }
}

TEST_F(ExportTest, OnlyTheChosenAreaIsWritten)
{
    BuildTree(false);
    const fs::path zip = m_dir / "submitted.zip";
    ASSERT_TRUE(ExportAll(zip, false, true));
    const std::string xml = ReadZip(zip).at("Export.XML");
    // The element of an area without chosen items must be absent altogether, not present and
    // empty. The zip must not carry its W files either.
    EXPECT_EQ(xml.find("work_area"), std::string::npos);
    EXPECT_NE(xml.find("<submit_area>"), std::string::npos);
    EXPECT_EQ(ZipNames(zip), (std::vector<std::string>{"Export.XML", "S12.dat", "S13.dat"}));
}

TEST_F(ExportTest, RefusalsAndFailuresOfTheExportButton)
{
    // Each case is one press of the button. prepare gets the file name by reference, so it can
    // empty it, move it or put an old file there; answers are queued for the questions in order,
    // and messages lists all texts shown, questions included.
    const struct {
        const char* pszName;
        std::function<void(ExportTest&, fs::path&)> prepare;  // may change the file name
        bool bChooseAll;
        std::vector<int> answers;
        std::vector<std::string> messages;
        bool bCloses;
        const char* pszFileAfter;  // the file's content afterwards; nullptr: no file
    } cases[] = {
        {"an empty name wins over an empty choice", [](ExportTest&, fs::path& file) { file.clear(); }, false, {},
         {"E8603 - File name cannot be empty,please input file name!"}, false, nullptr},
        {"nothing chosen", [](ExportTest&, fs::path&) {}, false, {},
         {"E8611 - No items selected, please select items to export!"}, false, nullptr},
        {"an existing file is kept after No", [](ExportTest&, fs::path& file) { WriteFile(file, "old zip"); }, true,
         {IDNO}, {"File already exist, do you want to overwrite ?"}, false, "old zip"},
        {"a data file that cannot be copied",
         [](ExportTest& t, fs::path& file) {
             // The old zip brings up the overwrite question and then shows that a failed run
             // leaves the target as it was. Removing a.pdf after the tree is built makes its copy
             // fail; the messages then go from the file to its folder to the whole run.
             WriteFile(file, "old zip");
             fs::remove(t.WorkFolder() / "Plans/a.pdf");
         },
         true, {IDYES},
         {"File already exist, do you want to overwrite ?", "E8535 - Failed to copy file.",
          "Failed to export folder:Plans", "E8612 - Failed to export folders."},
         false, "old zip"},
        {"a file inside the import folder",
         [](ExportTest& t, fs::path& file) { file = t.TempFolder() / "Import" / "x.zip"; }, true, {},
         {"The export file cannot be written into <Import>:\nthe export and import of folders and submissions empty "
          "that folder.",
          "E8612 - Failed to export folders."},
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        BuildTree(false);
        fs::path file = m_dir / "out.zip";
        c.prepare(*this, file);
        m_export = CFolderExport();
        m_export.LoadItems();
        // Marks work items alone. In the first case the name is empty and nothing is chosen, and
        // the single message E8603 shows that the name is checked first.
        if (c.bChooseAll)
            CFolderExport::SelectAll(m_export.m_workItems);
        m_export.m_strExportFile = file.string();
        for (int nAnswer : c.answers)
            m_prompter.Answer(nAnswer);
        EXPECT_EQ(m_export.OnExport(), c.bCloses);
        // The message about the import folder contains its real path, which depends on where the
        // test runs. It is replaced by <Import> so that the table can hold a fixed text.
        std::vector<std::string> texts = m_prompter.Texts();
        for (std::string& text : texts)
            if (const auto at = text.find((TempFolder() / "Import").string()); at != std::string::npos)
                text.replace(at, (TempFolder() / "Import").string().size(), "<Import>");
        EXPECT_EQ(texts, c.messages);
        if (c.pszFileAfter != nullptr) {
            EXPECT_EQ(ReadFile(file), c.pszFileAfter);
        } else if (!file.empty()) {
            // With an empty name there is no path to look at, so that case ends with the messages.
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST_F(ExportTest, AReadOnlyFileIsReplacedAfterYes)
{
    BuildTree(false);
    const fs::path zip = m_dir / "out.zip";
    WriteFile(zip, "old zip");
    // Leaves just the owner's read bit, so opening the old file for writing would be refused to an
    // ordinary user. The export has to replace it all the same once the question is answered with
    // Yes.
    fs::permissions(zip, fs::perms::owner_read);
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(ExportAll(zip));
    EXPECT_EQ(ZipNames(zip), (std::vector<std::string>{"Export.XML", "S12.dat", "S13.dat", "W4.dat", "W5.dat"}));
}

TEST_F(ExportTest, ItemsAreTheRootsChildrenInTreeOrderNoneChosen)
{
    BuildTree(false);
    // Added after Plans but expected before it, so the items cannot simply follow the order in
    // which the nodes were created. Parent 0 puts the folder directly below the root.
    AddWorkFolder(20, 0, "Another", false, "Another");
    OpenDoc();
    m_export = CFolderExport();
    m_export.LoadItems();
    std::vector<std::string> names;
    for (const CExportItem& item : m_export.m_workItems) {
        names.push_back(item.pNode->m_strName);
        EXPECT_FALSE(item.bChosen);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Another", "Plans"}));
    // The submission's own files are not items: one entry stands for the submission with
    // everything in it.
    ASSERT_EQ(m_export.m_submittedItems.size(), 1u);
    EXPECT_EQ(m_export.m_submittedItems[0].pNode->m_strName, "S123");
}

}  // namespace
