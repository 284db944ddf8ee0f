/*
 * Checks how CFaultPlan reads rule text and picks what happens to a request. Set loads lines made
 * of a key, a call number and an action, or names the line it cannot read. Next takes the keys one
 * request answers to, counts a call for each, and returns the fault, delay and reply size that
 * apply. The counts live in the plan, so the order of the Next calls within a test decides which
 * rules match.
 */
#include "FaultPlan.h"

#include <gtest/gtest.h>

TEST(FaultPlan, RefusesLinesItCannotRead)
{
    CFaultPlan plan;
    ASSERT_TRUE(plan.Set("QoCodeSyncServlet 1 drop\n"));
    // Each entry spoils one part of a rule: the call number is missing, zero or not a number, the
    // action is unknown, or its argument is missing or unusable, such as status 99 or a size with
    // a unit.
    for (const char* bad : {"QoCodeSyncServlet drop", "QoCodeSyncServlet 0 drop", "QoCodeSyncServlet x drop",
                            "QoCodeSyncServlet 1 explode", "QoCodeSyncServlet 1 delay", "* * error 99",
                            "QoCodeSyncServlet 1 reply", "QoCodeSyncServlet 1 large", "QoCodeSyncServlet 1 large 5MB"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(plan.Set(std::string("# comment\n") + bad + "\n", &error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    // The rules set before stay in force.
    auto d = plan.Next({"QoCodeSyncServlet", "*"});
    // No Next came before, so this is call 1, the one the surviving rule names.
    ASSERT_TRUE(d.fault);
    EXPECT_EQ(d.fault->kind, EFaultKind::Drop);
}

TEST(FaultPlan, MatchesCallsPerKey)
{
    CFaultPlan plan;
    ASSERT_TRUE(plan.Set("UPLOAD 2 error 503 E17 Upload refused today\n"
                         "QoCreateNewSubmServlet:STARTWORKFLOW 2+ lost\n"
                         "QoCodeSyncServlet * delay 20\n"
                         "QoCodeSyncServlet 3 malformed\n"
                         "QoRegisterProjectServlet 1 reply <zuroot><project><status>FAILED</status></project></zuroot>\n"
                         "QoFormDownloadServlet 1 html\n"));
    const std::vector<std::string> upload = {"QoCreateNewSubmServlet", "*", "QoCreateNewSubmServlet:UPLOADFILE", "UPLOAD"};
    const std::vector<std::string> start = {"QoCreateNewSubmServlet", "*", "QoCreateNewSubmServlet:STARTWORKFLOW"};
    const std::vector<std::string> sync = {"QoCodeSyncServlet", "*"};

    // UPLOAD 2 fits the second call alone; the first and third pass untouched.
    EXPECT_FALSE(plan.Next(upload).fault);
    auto second = plan.Next(upload);
    ASSERT_TRUE(second.fault);
    EXPECT_EQ(second.fault->status, 503);
    EXPECT_EQ(second.fault->code, "E17");
    EXPECT_EQ(second.fault->description, "Upload refused today");
    EXPECT_FALSE(plan.Next(upload).fault);

    EXPECT_FALSE(plan.Next(start).fault);
    // 2+ holds from the second call onwards, so calls 2 and 3 are both lost.
    for (int i = 0; i < 2; ++i) {
        auto later = plan.Next(start);
        ASSERT_TRUE(later.fault);
        EXPECT_EQ(later.fault->kind, EFaultKind::Lost);
    }

    // A delay does not take the place of a fault: all three calls get the 20 ms, and the third is
    // malformed as well.
    for (int call = 1; call <= 3; ++call) {
        auto d = plan.Next(sync);
        EXPECT_EQ(d.delayMs, 20);
        EXPECT_EQ(d.fault.has_value(), call == 3);
    }
    auto canned = plan.Next({"QoRegisterProjectServlet", "*"});
    ASSERT_TRUE(canned.fault);
    EXPECT_EQ(canned.fault->kind, EFaultKind::Reply);
    EXPECT_EQ(canned.fault->body, "<zuroot><project><status>FAILED</status></project></zuroot>");
    auto page = plan.Next({"QoFormDownloadServlet", "*"});
    ASSERT_TRUE(page.fault);
    EXPECT_EQ(page.fault->kind, EFaultKind::Html);
    EXPECT_EQ(page.largeSize, 0u);

    // Three uploads and three starts give 6; three sync calls, one registration and one form
    // download bring * to 11.
    EXPECT_EQ(plan.Count("QoCreateNewSubmServlet"), 6);
    EXPECT_EQ(plan.Count("*"), 11);

    // New rules restart the counts.
    ASSERT_TRUE(plan.Set("UPLOAD 1 drop"));
    EXPECT_EQ(plan.Count("*"), 0);
    // This is upload call 1 again; on the old count it would be the fourth and the rule would not
    // match.
    EXPECT_TRUE(plan.Next(upload).fault);
}

// A size goes with whatever else applies: an error reply can be made large.
TEST(FaultPlan, LargeAddsToAnError)
{
    CFaultPlan plan;
    ASSERT_TRUE(plan.Set("QoCodeSyncServlet * large 100000000\n"
                         "* * large 5\n"
                         "QoCodeSyncServlet 1 error 500 17 Denied\n"));
    const auto first = plan.Next({"QoCodeSyncServlet", "*"});
    ASSERT_TRUE(first.fault);
    EXPECT_EQ(first.fault->kind, EFaultKind::Error);
    EXPECT_EQ(first.fault->code, "17");
    // Both size rules match here, and the servlet's own size is taken over the 5 given for *.
    EXPECT_EQ(first.largeSize, 100000000u);
    const auto second = plan.Next({"QoCodeSyncServlet", "*"});
    EXPECT_FALSE(second.fault);
    EXPECT_EQ(second.largeSize, 100000000u);
    EXPECT_EQ(plan.Next({"QoFolderSyncServlet", "*"}).largeSize, 5u);
}
