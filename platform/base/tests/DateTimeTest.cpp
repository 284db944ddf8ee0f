/*
 * Checks how date values are validated, formatted, parsed, shifted and ordered. Fields out of
 * range give an invalid value rather than one rolled over into the next day or month, and text
 * that is no date gives an empty optional.
 */
#include "DateTime.h"

#include <gtest/gtest.h>

TEST(DateTime, RangeChecksGiveInvalid)
{
    struct Case { int y, mo, d, h, mi, s; bool valid; };
    // 2000 is a leap year as a multiple of 400, while 1900 is a multiple of 100 only; hour 24,
    // minute 60 and month 13 lie just past their ranges.
    const Case cases[] = {
        {2004, 2, 29, 0, 0, 0, true},   {2003, 2, 29, 0, 0, 0, false}, {2000, 2, 29, 23, 59, 59, true},
        {1900, 2, 29, 0, 0, 0, false},  {2003, 12, 31, 24, 0, 0, false}, {2003, 13, 1, 0, 0, 0, false},
        {2003, 0, 1, 0, 0, 0, false},   {0, 0, 0, 0, 0, 0, false},     {2003, 4, 31, 0, 0, 0, false},
        {2003, 1, 1, 0, 60, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s).IsValid(), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
    EXPECT_TRUE(CDateTime().IsNull());
}

TEST(DateTime, FormatsAndRoundTripsIso)
{
    const CDateTime dt(2004, 3, 5, 13, 7, 9);
    EXPECT_EQ(dt.Format("%d-%b-%Y %H:%M:%S"), "05-Mar-2004 13:07:09");
    EXPECT_EQ(dt.Format("%d/%m/%Y %H:%M:%S"), "05/03/2004 13:07:09");
    EXPECT_EQ(dt.ToIso(), "2004-03-05 13:07:09");
    EXPECT_EQ(CDateTime::FromIso("2004-03-05 13:07:09"), dt);
    EXPECT_EQ(CDateTime::FromIso("2004-03-05"), CDateTime(2004, 3, 5));
    EXPECT_FALSE(CDateTime::FromIso("2004-02-30 00:00:00").has_value());
    EXPECT_FALSE(CDateTime::FromIso("garbage").has_value());
    EXPECT_EQ(CDateTime::Invalid().Format("%Y"), "");
}

TEST(DateTime, SerialArithmeticAndOrder)
{
    const CDateTime a(2003, 12, 31, 23, 59, 59);
    EXPECT_EQ(a.AddSeconds(1), CDateTime(2004, 1, 1));
    EXPECT_LT(a, CDateTime(2004, 1, 1));
    EXPECT_LT(CDateTime(), a);
    // Days count from Sunday as 1, which makes Thursday 5.
    EXPECT_EQ(CDateTime(2026, 12, 17).GetDayOfWeek(), 5); // a Thursday
}
