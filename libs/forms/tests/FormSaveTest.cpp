// Saving a form through the wrapper: whatever encoding a form declared, the
// saved form loads again with what it held; a save that would not load again
// leaves the old file as it was.

#include "FormsTestSupport.h"

#include "TempDir.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class FormSave : public CFormsTest {
protected:
    static std::string Literal(CZefFormManage& form, const std::string& reference)
    {
        char text[FORMARIS_TEXT_SIZE] = "";
        EXPECT_EQ(form.GetOptionNodeLiteral(reference.c_str(), text), 0) << reference;
        return text;
    }
};

} // namespace

TEST_F(FormSave, EveryDeclaredEncodingLoadsAgainAfterASave)
{
    const struct {
        const char* fixture;
        const char* option;   // made under the field before the save, or null
        const char* literal;  // the field's value before and after
    } cases[] = {
        {"DeclaredUtf7.xfd", nullptr, "Caf\xC3\xA9 & \xE2\x82\xAC" "5"},
        {"DeclaredHz.xfd", nullptr, "\xE4\xB8\xAD\xE6\x96\x87 text"},
        {"DeclaredAscii.xfd", "\xC3\xA9l", "plain"},
    };
    for (const auto& c : cases) {
        const std::string path = AddWorkFileFrom(c.fixture, c.fixture);
        {
            CZefFormManage form;
            ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0) << c.fixture;
            EXPECT_EQ(Literal(form, "PAGE1.Name_Applicant10.value"), c.literal) << c.fixture;
            if (c.option != nullptr) {
                std::string reference = "PAGE1.Name_Applicant10", type, literal = "new", formula,
                            identifier = c.option;
                ASSERT_EQ(form.InsertNode(reference.data(), 0, type.data(), literal.data(), formula.data(),
                                          identifier.data()),
                          0)
                    << c.fixture;
            }
            ASSERT_EQ(form.SaveForm(), 0) << c.fixture;
        }
        EXPECT_EQ(RunCommand({"xmllint", "--noout", path}), 0) << c.fixture;
        CZefFormManage again;
        ASSERT_EQ(again.LoadForm(path.c_str(), 0), 0) << c.fixture;
        EXPECT_EQ(Literal(again, "PAGE1.Name_Applicant10.value"), c.literal) << c.fixture;
        if (c.option != nullptr) {
            EXPECT_EQ(Literal(again, std::string("PAGE1.Name_Applicant10.") + c.option), "new") << c.fixture;
        }
    }
}

TEST_F(FormSave, ASaveThatWouldNotLoadAgainKeepsTheOldFile)
{
    const std::string path = AddWorkFileFrom("DeclaredUtf7.xfd", "DeclaredUtf7.xfd");
    const std::string before = ReadFile(path);
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
    // Longer than the reader takes a text.
    ASSERT_EQ(form.SetOptionNodeLiteral("PAGE1.Name_Applicant10.value", std::string(10000001, 'x').c_str()), 0);
    EXPECT_EQ(form.SaveForm(), 3);
    EXPECT_EQ(ReadFile(path), before);
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename(), "DeclaredUtf7.xfd");
}
