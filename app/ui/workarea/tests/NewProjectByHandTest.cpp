// File > New Project as a user walks it, in the real main window: a click on
// File, a click on New Project, and the registration program that the command
// starts (BIN/Project) filled by hand from the empty form to Ok. The program
// is its own process, so the hands are inside it: BIN/Project is the program
// built with a driver that makes the project with clicks and keys once its
// dialog shows (tools/registration/tests/hands) and writes what went wrong.
// The project then stands in the Work Area, also after a restart.
#include "FrameTestSupport.h"
#include "RegistrationProgramSupport.h"
#include "UserInput.h"
#include "WidgetPicture.h"

#include "frame/CommandIds.h"
#include "workarea/Project.h"
#include "workarea/RegistrationStarter.h"

#include <QDate>
#include <QMenu>
#include <QMenuBar>

namespace fs = std::filesystem;

namespace {

class NewProjectByHandTest : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        CRegistrationStarter::SetPollInterval(1);
    }
    void TearDown() override
    {
        CRegistrationStarter::SetPollInterval(CRegistrationStarter::kDefaultPollMs);
        CFrameTest::TearDown();
    }
};

TEST_F(NewProjectByHandTest, FileNewProjectFilledByHandStandsInTheWorkAreaAfterARestart)
{
    {
        CWorkAreaFixture f(Folder());
        f.Switch("CreateProject_On", "1");
    }
    registration_program::AddDemoCodes(Folder().Database());
    const fs::path program = Folder().Bin() / "Project";
    fs::remove(program);
    fs::create_symlink(VARNEL_BREVANT_HANDS_PROGRAM, program);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(ShowActive(*m_pFrame));

    const CTempDir dir;
    const fs::path result = dir.Path() / "hands";
    const CScopedEnv hands("VARNEL_BREVANT_HANDS", result.string());
    const CScopedEnv state("XDG_STATE_HOME", dir.Path().string());
    ChooseFromMenu("File", ID_NEW_PROJECT);
    EXPECT_EQ(ReadFile(result), "passed\n") << ReadFile(dir.Path() / "VARNEL" / "Project.log");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});

    const std::string ref = "ADEMO-00007-" + std::to_string(QDate::currentDate().year());
    CNode* pNode = Doc().m_pWorkArea->FindChild(ref);
    ASSERT_NE(pNode, nullptr);
    const int nId = pNode->m_nNodeId;
    EXPECT_EQ(Tree()->FocusedId(), nId);
    const fs::path profile = Folder().DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML";
    EXPECT_NE(ReadFile(profile).find("<member_role_code>ARCH</member_role_code>"), std::string::npos);

    Stop();
    ASSERT_NE(Start(), nullptr);
    pNode = Doc().m_pWorkArea->FindChild(ref);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->m_nNodeId, nId);
    EXPECT_EQ(static_cast<CProject*>(pNode)->m_strProjectRef, ref);
    ASSERT_NE(Item(nId), nullptr);
    EXPECT_EQ(Item(nId)->text(0).toStdString(), ref);
    SaveWidgetPicture(*m_pFrame, "new-project-by-hand-work-area");
    EXPECT_TRUE(fs::is_directory(Folder().DataRoot() / "work" / ref));
}

}  // namespace
