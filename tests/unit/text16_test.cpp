// The strict conversions between UTF-8 and UTF-16: every valid text goes through whole, and
// anything that is not valid is refused rather than mended into another name.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "base/text16.h"

namespace {

TEST(Text16, ValidUtf8DecodesAtItsShortestForm)
{
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"tune.med", u"tune.med"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xEF\xBF\xBD", u"\uFFFD"},
        {"\xF0\x9D\x84\x9E", u"\U0001D11E"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},  // either side of the surrogates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        char16_t out[16];
        EXPECT_EQ(utf8_to_text16(c.utf8, out, 16), (int)c.utf16.size());
        EXPECT_EQ(std::u16string(out), c.utf16);
        char back[32];
        EXPECT_EQ(text16_to_utf8(out, back, 32), (int)std::string(c.utf8).size());
        EXPECT_EQ(std::string(back), c.utf8);
    }
}

TEST(Text16, InvalidUtf8IsRefusedWhole)
{
    const char* const cases[] = {
        "a\xC0\xAF" "b",        // overlong '/'
        "x\xC0\x80",            // overlong NUL
        "\xE0\x80\xAF",         // overlong in three bytes
        "\xF0\x80\x80\xAF",     // overlong in four bytes
        "\xC1\xBF",             // C1 is always overlong
        "caf\xE9",              // a Latin-1 byte
        "\x80",                 // a stray continuation byte
        "\xC3",                 // cut before its continuation
        "\xE2\x82",             // cut after one
        "\xED\xA0\x80",         // a high surrogate
        "\xED\xBF\xBF",         // a low surrogate
        "\xF4\x90\x80\x80",     // past U+10FFFF
        "\xF5\x80\x80\x80",     // a lead byte that never starts anything
        "\xFF",
        "ok\xC3(",              // a lead byte followed by ASCII
    };
    for (const char* text : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        char16_t out[16] = {u'#', u'#', 0};
        EXPECT_EQ(utf8_to_text16(text, out, 16), text_not_valid);
        EXPECT_EQ(out[0], 0) << "a refused text leaves nothing behind";
    }
}

TEST(Text16, UnpairedSurrogatesAreRefused)
{
    const char16_t high_at_end[] = {u'a', 0xD834, 0};
    const char16_t low_alone[] = {0xDD1E, u'a', 0};
    const char16_t reversed[] = {0xDD1E, 0xD834, 0};
    const char16_t high_then_ascii[] = {0xD834, u'a', 0};
    for (const char16_t* text : {high_at_end, low_alone, reversed, high_then_ascii}) {
        char out[16] = "##";
        EXPECT_EQ(text16_to_utf8(text, out, 16), text_not_valid);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(text16_to_utf8_copy(text), nullptr);
    }
    char* copy = text16_to_utf8_copy(u"\U0001D11E.med");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "\xF0\x9D\x84\x9E.med");
    free(copy);
}

TEST(Text16, ACutTextSaysWhatItNeedsAndEndsAtAWholeCharacter)
{
    char16_t out[3];
    // Three units fit into four only: the pair is not split.
    EXPECT_EQ(utf8_to_text16("a\xF0\x9D\x84\x9E", out, 3), 3);
    EXPECT_EQ(std::u16string(out), u"a");
    EXPECT_EQ(utf8_to_text16("abc", nullptr, 0), 3);
    char bytes[5];
    EXPECT_EQ(text16_to_utf8(u"a\u20AC", bytes, 4), 4);
    EXPECT_EQ(std::string(bytes), "a");
    EXPECT_EQ(text16_to_utf8(u"a\u20AC", bytes, 5), 4);
    EXPECT_EQ(std::string(bytes), "a\xE2\x82\xAC");
}

TEST(Text16, FilePartIsAfterTheLastSeparator)
{
    struct part_case {
        const char16_t* path;
        const char16_t* part;
    } cases[] = {
        {u"C:\\a/b\\c.med", u"c.med"}, {u"c.med", u"c.med"}, {u"C:\\dir\\", u""},
        {u"/home/me/t.med", u"t.med"}, {u"\\\\srv\\share\\t.med", u"t.med"}, {u"", u""}, {nullptr, u""},
    };
    for (const part_case& c : cases) {
        const char16_t* part = text16_file_part(c.path);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(std::u16string(part), c.part);
    }
    const char16_t* path = u"C:\\x\\y.med";
    EXPECT_EQ(text16_file_part(path), path + 5) << "a pointer into the path";
}

}  // namespace
