// The profile the project import makes from a file of an earlier version
// (data/MasterProfile.XSLT over its rows) is one the profile queries read:
// its reference number and title, everything else empty.

#include "Golden.h"
#include "ProfileTestSupport.h"
#include "XLVSdkProfile.h"
#include "XmlTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string FixedField(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}
#define FIXED_FIELD(f) FixedField((f), sizeof(f))

}  // namespace

TEST_F(CProfileTest, ProfileDerivedFromAnEarlierProjectFileIsRead)
{
    // Names of the earlier layout in any case; only the first reference row counts.
    CXmlDocument project;
    ASSERT_TRUE(project.LoadMemory(
        "<?xml version=\"1.0\"?><ZUROOT><Table_Group><ZU_PROJECTREF_TABLE>"
        "<rec_group><Project_Ref>A1234-00007-2026</Project_Ref><FORMATTED_NAME>Plant &amp; Nine</FORMATTED_NAME>"
        "<register_date/><registered>1</registered></rec_group>"
        "<rec_group><project_ref>other</project_ref><formatted_name>other</formatted_name></rec_group>"
        "</ZU_PROJECTREF_TABLE></Table_Group></ZUROOT>"));
    std::string output;
    CXmlError error;
    ASSERT_TRUE(TransformXml(project, SourcePath("data/MasterProfile.XSLT"), {SourcePath("data")}, output, {}, &error))
        << error.ToString();
    const std::string profile = (m_tmp.Path() / "MasterProfile.XML").string();
    WriteFile(profile, output);

    ProjectDataRecord r;
    Poison(r);
    ASSERT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    EXPECT_EQ(FIXED_FIELD(r.reference_no), "A1234-00007-2026");
    EXPECT_EQ(FIXED_FIELD(r.title), "Plant & Nine");
    EXPECT_EQ(FIXED_FIELD(r.project_type_code), "0");
    EXPECT_EQ(FIXED_FIELD(r.category_code), "");
    EXPECT_EQ(FIXED_FIELD(r.site_descr), "");
    MemberRecord members[4];
    int count = 4;
    EXPECT_EQ(ZU_GetProjectMemberList(nullptr, profile.c_str(), members, &count), 0);
    EXPECT_EQ(count, 0);
    std::string lint;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", profile}, &lint), 0) << lint;
}
