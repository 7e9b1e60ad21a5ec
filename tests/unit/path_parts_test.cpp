// How the platform splits a path into its folder and its file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Tables of paths and expected results drive both functions, with separate rows for Windows, where
// a backslash also separates, and for other systems, where it does not. The folder is written to a
// caller's buffer whose size counts char16_t units, terminator included; the file part comes back
// as a pointer. The helper here only makes paths printable in failure messages, and a null path
// prints as a marker.
std::string narrow(const char16_t* text)
{
    if (!text) return "(null)";
    std::string out;
    for (; *text; text++) out += (char)*text;
    return out;
}

TEST(PlatformFolderOf, TheFolderAsTheSystemReadsThePath)
{
    const struct {
        const char16_t* path;
        const char16_t* folder;
    } cases[] = {
        {u"tune.med", u"."},
        {u"/tune.med", u"."},
        {u"/home/user/mods/tune.med", u"/home/user/mods"},
        {u"mods/", u"mods"},
        {u"C:tune.med", u"."},
        {u"", u"."},
        {nullptr, u"."},
#ifdef _WIN32
        {u"D:\\mods\\old\\tune.med", u"D:\\mods\\old"},
        {u"\\\\server\\share\\tune.med", u"\\\\server\\share"},
        {u"\\tune.med", u"."},
        {u"C:\\song.med", u"C:\\"},
        {u"C:/song.med", u"C:\\"},
        {u"ab\\tune.med", u"ab"},
        {u"C:\\mods/old\\tune.med", u"C:\\mods/old"},
#else
        // A backslash is part of a name here.
        {u"bs/x\\song.med", u"bs"},
        {u"D:\\mods\\old\\tune.med", u"."},
        {u"ab\\cd/tune.med", u"ab\\cd"},
        {u"C:/song.med", u"C:/"},
#endif
    };
    for (const auto& c : cases) {
        char16_t folder[64];
        // The buffer starts uninitialised, so a failed call must end the test before the next line
        // reads it.
        ASSERT_EQ(platform_folder_of(c.path, folder, 64), platform_ok) << narrow(c.path);
        EXPECT_EQ(std::u16string(folder), std::u16string(c.folder)) << narrow(c.path);
    }
}

// A folder cut to fit would name some other folder: it is refused whole.
TEST(PlatformFolderOf, AFolderThatDoesNotFitIsRefused)
{
    // The filler makes a zero in the first unit proof that the refused call wrote it.
    char16_t small[4] = {u'?', u'?', u'?', u'?'};
    // "abcd" needs five units with its terminator, one too many; "abc" below fills all four
    // exactly.
    EXPECT_EQ(platform_folder_of(u"abcd/tune.med", small, 4), platform_refused);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(platform_folder_of(u"abc/tune.med", small, 4), platform_ok);
    EXPECT_EQ(std::u16string(small), u"abc");
    // The root's separator needs its room too.
    EXPECT_EQ(platform_folder_of(u"C:/tune.med", small, 3), platform_refused);
    // The earlier success left 'a' here, so zero shows that this refusal cleared it.
    EXPECT_EQ(small[0], 0);

    // 40000 units exceed even the 32768-unit buffer below.
    std::u16string deep(40000, u'a');
    deep += u"/tune.med";
    std::vector<char16_t> folder(32768, u'?');
    EXPECT_EQ(platform_folder_of(deep.c_str(), folder.data(), 32768), platform_refused);
    EXPECT_EQ(folder[0], 0);
}

TEST(PlatformFilePart, AfterTheLastSeparatorOfTheSystem)
{
    const struct {
        const char16_t* path;
        const char16_t* part;
    } cases[] = {
        {u"c.med", u"c.med"}, {u"/home/me/t.med", u"t.med"}, {u"mods/", u""}, {u"", u""}, {nullptr, u""},
#ifdef _WIN32
        {u"C:\\a/b\\c.med", u"c.med"}, {u"C:\\dir\\", u""}, {u"\\\\srv\\share\\t.med", u"t.med"},
#else
        // A backslash is part of a file name here.
        {u"bs/x\\song.med", u"x\\song.med"}, {u"C:\\dir\\", u"C:\\dir\\"}, {u"a\\b/c\\d", u"c\\d"},
#endif
    };
    for (const auto& c : cases) {
        const char16_t* part = platform_file_part(c.path);
        // Null and empty paths must still give a string, since building a u16string from a null
        // pointer is undefined.
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(std::u16string(part), c.part) << narrow(c.path);
    }
}

}  // namespace
