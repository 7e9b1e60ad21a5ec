// What a freshly loaded library tells the player before anything has played. This program
// plays nothing, so every answer comes from the library's starting state.
#include <gtest/gtest.h>

#include <string>

#include "base/plugin_record.h"
#include "plugin/plugin_entry.h"

TEST(FreshLibrary, AnswersAsNothingPlays)
{
    EXPECT_EQ(the_plugin.length(), -1000) << "no length known";
    EXPECT_EQ(the_plugin.output_time(), 0);
    EXPECT_EQ(the_plugin.is_paused(), 0);

    char16_t title[2048];
    title[0] = u'x';
    int length = 0;
    the_plugin.describe_file(nullptr, title, &length);
    EXPECT_EQ(std::u16string(title), u"") << "no current file to name";
    EXPECT_EQ(length, -1);

    // Transport hooks with nothing playing call no output: the record has none.
    ASSERT_EQ(the_plugin.output, nullptr);
    the_plugin.pause();
    the_plugin.unpause();
    the_plugin.set_volume(100);
    the_plugin.set_pan(-20);
    the_plugin.set_output_time(5000);
    the_plugin.stop();
    EXPECT_EQ(the_plugin.length(), -1000);
    EXPECT_EQ(the_plugin.output_time(), 0);
}
