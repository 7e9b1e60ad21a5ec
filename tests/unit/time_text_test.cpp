// Times as the player's info box and the host program show them.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "base/time_text.h"

namespace {

// Checks that format_time drops the milliseconds, shows negative times as zero, adds an hours
// field from 3600000 ms on, and keeps within the capacity it is given.
TEST(FormatTime, MinutesOrHours)
{
    struct duration_case {
        int32_t ms;
        const char* text;
    } cases[] = {
        {-5, "0:00"},          {0, "0:00"},           {999, "0:00"},         {1000, "0:01"},
        {61000, "1:01"},       {3599999, "59:59"},    {3600000, "1:00:00"},  {36061000, "10:01:01"},
        {INT32_MIN, "0:00"},   {2147483647, "596:31:23"},
    };
    for (const duration_case& c : cases) {
        char text[32];
        format_time(c.ms, text, 32);
        EXPECT_EQ(std::string(text), c.text) << c.ms;
    }
    // Capacity 3 leaves two characters of "1:01" and the terminator; the fourth byte is a guard
    // behind it.
    char small[4] = {'#', '#', '#', '#'};
    format_time(61000, small, 3);
    EXPECT_EQ(std::string(small), "1:");
    EXPECT_EQ(small[3], '#');
    format_time(1000, nullptr, 32);
    char untouched = '#';
    format_time(1000, &untouched, 0);
    EXPECT_EQ(untouched, '#');
}

}  // namespace
