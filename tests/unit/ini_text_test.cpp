// Editing and reading the bytes of an INI file, as the Linux settings file and the host
// program's copy of the settings do.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/ini_text.h"

namespace {

// The edited text, or "(refused)".
std::string set(const char* before, const char* section, const char* key, const char* value)
{
    ini_edit edit;
    if (!ini_edit_set(before, before ? strlen(before) : 0, section, key, value, &edit)) {
        EXPECT_EQ(edit.count, 0) << "a refused edit plans nothing";
        return "(refused)";
    }
    std::string after;
    for (int i = 0; i < edit.count; i++) after.append(edit.pieces[i], edit.sizes[i]);
    EXPECT_EQ(after.size(), edit.total);
    return after;
}

// The value that a reader by the profile rules finds, or "(none)".
std::string value_of(const std::string& text, const char* section, const char* key)
{
    ini_key_place place;
    ini_locate(text.data(), text.size(), section, key, &place);
    if (!place.key_found) return "(none)";
    return text.substr(place.value_start, place.value_end - place.value_start);
}

TEST(IniText, SetChangesOneValueAndKeepsEveryOtherByte)
{
    const struct {
        const char* before;
        const char* key;
        const char* after;
    } cases[] = {
        {nullptr, "play_all", "[velloq]\r\nplay_all=1\r\n"},
        // The blanks around the value, its key's spelling and other sections stay.
        {"[other]\nplay_all=0\n[VellOQ]\n  Play_All =  0  \n", "play_all", "[other]\nplay_all=0\n[VellOQ]\n  Play_All =  1  \n"},
        // A key alone, as a file may hold it, gets its '=' after the name.
        {"[Velloq]\n play_all \n", "play_all", "[Velloq]\n play_all=1 \n"},
        // After a byte order mark; a missing key goes after the section's last line.
        {"\xEF\xBB\xBF[velloq]\r\nseparation=60\r\n\r\n[z]\r\n", "play_all",
         "\xEF\xBB\xBF[velloq]\r\nseparation=60\r\nplay_all=1\r\n\r\n[z]\r\n"},
        // A section named twice counts as one: its first key is the one changed.
        {"[velloq]\na=1\n[z]\n[velloq]\nplay_all=0\n", "play_all", "[velloq]\na=1\n[z]\n[velloq]\nplay_all=1\n"},
        // No such section: it goes at the end, after a line break the last line lacked.
        {"[other]\nseparation=10", "play_all", "[other]\nseparation=10\n[velloq]\nplay_all=1\n"},
        // A last line ending in a lone "\r" already reads as ended: only its "\n" is added, so
        // that the "\r" does not become part of the section's name or of a value.
        {"[velloq\r", "play_all", "[velloq\r\nplay_all=1\r\n"},
        {"[velloq]\na=5\r", "play_all", "[velloq]\na=5\r\nplay_all=1\n"},
        {"[other]\r\nq=1\r", "play_all", "[other]\r\nq=1\r\n[velloq]\r\nplay_all=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(nothing)");
        std::string after = set(c.before, "velloq", c.key, "1");
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(value_of(after, "velloq", c.key), "1") << "what was written reads back";
    }
}

TEST(IniText, NamesAndValuesThatWouldReadBackOtherwiseAreRefused)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"velloq", "x", "1\r\n[evil]"}, {"velloq", "x", "1\n"},  {"velloq", "a=b", "1"}, {"velloq", "[x", "1"},
        {"velloq", ";x", "1"},         {"velloq", "", "1"},     {"velloq", " x", "1"},  {"velloq", "x\t", "1"},
        {"vel]loq", "x", "1"},         {"", "x", "1"},          {" velloq", "x", "1"},  {"vel\nloq", "x", "1"},
        {nullptr, "x", "1"},           {"velloq", nullptr, "1"}, {"velloq", "x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + " / " + (c.key ? c.key : "(null)"));
        EXPECT_EQ(set("[velloq]\nx=0\n", c.section, c.key, c.value), "(refused)");
    }
    EXPECT_EQ(set("[velloq]\nx=0\n", "velloq", "x", ""), "[velloq]\nx=\n") << "an empty value is a value";
}

TEST(IniText, LocateFindsTheFirstKeyOfTheNamedSections)
{
    const struct {
        const char* text;
        const char* key;
        const char* value;  // "(none)": not found
    } cases[] = {
        {"[velloq]\nseparation=80\n", "separation", "80"},
        {"  [ VELLOQ ]  \r\n\t SEPARATION \t=\t 42  \r\n", "separation", "42"},
        {"[velloq]\n;separation=9\n", "separation", "(none)"},
        {"[velloq]\nseparation=1\nseparation=2\n", "separation", "1"},
        {"[velloq]\na=1\n[other]\nb=5\n[velloq]\nb=2\n", "b", "2"},
        {"[velloq]\nseparation", "separation", ""},
        {"[velloq2]\nseparation=3\n", "separation", "(none)"},
        {"separation=3\n", "separation", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(value_of(c.text, "velloq", c.key), c.value);
    }
    ini_key_place place;
    ini_locate(nullptr, 0, "velloq", "a", &place);
    EXPECT_FALSE(place.section_found);
    EXPECT_FALSE(place.key_found);
}

TEST(IniText, ValuesReadAsIntegersByTheProfileRule)
{
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"80", 80},         {"12abc", 12},    {"  -0012x", -12}, {"+7", 7},          {"-", 0},
        {"abc", 0},         {"1.9", 1},       {"\"33\"", 33},    {"'5'", 5},         {"", -777},
        {"\"\"", -777},     {"4294967295", -1}, {"2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ini_value_to_int(c.value, strlen(c.value), -777), c.expected);
    }
}

// The text with all of values set, or "(refused)".
std::string set_all(const char* before, const ini_value* values, int count)
{
    char* text = reinterpret_cast<char*>(1);
    size_t size = 99;
    if (!ini_text_with_values(before, before ? strlen(before) : 0, "velloq", values, count, &text, &size)) {
        EXPECT_EQ(text, nullptr) << "a refused text makes nothing";
        EXPECT_EQ(size, 0u);
        return "(refused)";
    }
    std::string after(text ? text : "", size);
    free(text);
    return after;
}

TEST(IniText, AllValuesGoIntoOneNewText)
{
    const ini_value four[] = {{"interpolation", "2"}, {"separation", "50"}, {"amiga_filter", "1"}, {"play_all", "1"}};
    const struct {
        const char* before;
        int count;
        const char* after;
    } cases[] = {
        {nullptr, 4, "[velloq]\r\ninterpolation=2\r\nseparation=50\r\namiga_filter=1\r\nplay_all=1\r\n"},
        // Each key as a single edit would set it: found ones in place, new ones after the
        // section's last line, in order; the rest stays.
        {"; c\n[velloq]\nplay_all=0\nseparation = 100 \n\n[z]\nq=1", 4,
         "; c\n[velloq]\nplay_all=1\nseparation = 50 \ninterpolation=2\namiga_filter=1\n\n[z]\nq=1"},
        {"[z]\nq=1", 2, "[z]\nq=1\n[velloq]\ninterpolation=2\nseparation=50\n"},
        // No keys: the text as it was.
        {"[z]\nq=1", 0, "[z]\nq=1"},
        {nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(nothing)");
        EXPECT_EQ(set_all(c.before, four, c.count), c.after);
    }
}

TEST(IniText, OneRefusedValueRefusesTheWholeText)
{
    for (int bad = 0; bad < 3; bad++) {
        ini_value values[] = {{"interpolation", "2"}, {"separation", "50"}, {"play_all", "1"}};
        values[bad].key = "a=b";
        SCOPED_TRACE(bad);
        EXPECT_EQ(set_all("[velloq]\nplay_all=0\n", values, 3), "(refused)");
    }
    const ini_value one[] = {{"play_all", "1"}};
    EXPECT_EQ(set_all("[velloq]\n", nullptr, 1), "(refused)");
    EXPECT_EQ(set_all("[velloq]\n", one, -1), "(refused)");
}

}  // namespace
