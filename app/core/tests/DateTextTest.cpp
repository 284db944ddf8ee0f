/*
 * Checks two parsers of date text: ParseMonthNameDateTime for texts such as 05-Mar-2004 13:07:09
 * and ParseNumericDateTime for day-first texts such as 31/12/2003 23:59:59. Each test walks a
 * table of texts and hands the parsed date with its row to ExpectDate, which compares it with the
 * expected fields or requires a refusal. The rows share no state, so their order does not matter.
 */
#include "DateText.h"

#include <gtest/gtest.h>

namespace {

// The fields default to 0, so a row for a refused text can stop after false.
struct DateCase {
    const char* text;
    bool valid;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
};

// A refused text must give exactly the status Invalid, for empty text too. A failed ASSERT leaves
// only this helper, so the caller's loop goes on with its next row.
void ExpectDate(const CDateTime& got, const DateCase& c)
{
    if (!c.valid) {
        EXPECT_EQ(got.GetStatus(), CDateTime::Status::Invalid) << '"' << c.text << '"';
        return;
    }
    ASSERT_TRUE(got.IsValid()) << '"' << c.text << '"';
    EXPECT_EQ(got, CDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << '"' << c.text << "\" gave " << got.ToIso();
}

} // namespace

TEST(DateText, MonthNameLayout)
{
    const DateCase cases[] = {
        {"05-Mar-2004 13:07:09", true, 2004, 3, 5, 13, 7, 9},
        {"05-Mar-2004", true, 2004, 3, 5, 0, 0, 0},
        {"5-mAR-2004   13:07:09", true, 2004, 3, 5, 13, 7, 9},    // any case, runs of blanks
        {"05 Mar 2004 13:07", true, 2004, 3, 5, 13, 7, 0},         // missing second
        {"05-Dec-2004 13:07:09 trailing", true, 2004, 12, 5, 13, 7, 9},
        {"05-March-2004 13:07:09", false},                         // the month is compared whole
        {"05-03-2004 13:07:09", false},                            // a number is no month name
        {"", false},
        {"   ", false},
        {"31-Feb-2004", false},
        {"29-Feb-2004", true, 2004, 2, 29, 0, 0, 0},
        {"05-Mar-2004 24:00:00", false},
        {"05-Mar-2004 13:60:00", false},
        {"x5-Mar-2004", false},                                    // day reads 0
        {"05-Mar-99999999999", false},                             // too large, not wrapped
    };
    for (const DateCase& c : cases)
        ExpectDate(ParseMonthNameDateTime(c.text), c);
}

TEST(DateText, NumericLayout)
{
    // The day comes before the month, so 1/2/2003 is 1 February; a text without a time gives
    // midnight.
    const DateCase cases[] = {
        {"31/12/2003 23:59:59", true, 2003, 12, 31, 23, 59, 59},
        {"31-12-2003", true, 2003, 12, 31, 0, 0, 0},
        {"31-12-2003 08:15:00", true, 2003, 12, 31, 8, 15, 0},
        {"1/2/2003 4:5:6", true, 2003, 2, 1, 4, 5, 6},
        {"29/02/2000 00:00:00", true, 2000, 2, 29, 0, 0, 0},
        {"29/02/1900", false},
        {"12/31/2003", false},                                     // month 31
        {"31/12/2003 23:59:60", false},
        {"", false},
        {"31/12", false},                                          // year 0
        {"31/12/2003 4294967301:00:00", false},                    // too large, not wrapped to 5
        {"31/12/2003 23:59:59.9", true, 2003, 12, 31, 23, 59, 59}, // leading digits only
    };
    for (const DateCase& c : cases)
        ExpectDate(ParseNumericDateTime(c.text), c);
}
