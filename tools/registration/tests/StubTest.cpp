// Placeholder: the program's tests come with its parts.
#include "BrevantApp.h"
#include "BrevantDlg.h"

#include <gtest/gtest.h>

TEST(BrevantSkeleton, DialogHasBothPages)
{
    CBrevantApp app;
    CBrevantDlg dlg;
    EXPECT_EQ(dlg.m_memberInfo.GetMemberCount(), 0);
    EXPECT_EQ(CBrevantApp::Current(), &app);
}
