// Placeholder: the program's tests come with its parts.
#include "BrevantApp.h"
#include "BrevantDlg.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(BrevantSkeleton, DialogHasBothPages)
{
    static int argc = 1;
    static char name[] = "test_registration";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
    CBrevantApp app;
    CBrevantDlg dlg;
    EXPECT_EQ(dlg.m_memberInfo.GetMemberCount(), 0);
    EXPECT_EQ(CBrevantApp::Current(), &app);
}
