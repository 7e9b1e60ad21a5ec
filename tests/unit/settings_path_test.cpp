// Where the settings file lives, composed from the library's path and the user's folder.
#include <gtest/gtest.h>

#include <string>

#include "base/settings_path.h"

namespace {

// Feeds plain strings to the path builders and compares what lands in the caller's buffer with the
// return value. settings_file_beside swaps the library's file name for the INI file's,
// settings_user_paths adds a folder and the file under the user's settings folder, and
// xdg_config_folder picks that folder from two environment-style values. The rule they share is
// that true comes with a complete, terminated path and false with an empty string, and that a
// capacity counts the terminator.
TEST(SettingsPath, BesideTheLibrary)
{
    const struct {
        const char16_t* library;
        char16_t separator;
        const char16_t* file;  // empty: no path
    } cases[] = {
        {u"C:\\Winamp\\Plugins\\in_velloq.dll", u'\\', u"C:\\Winamp\\Plugins\\velloq.ini"},
        {u"C:/Winamp/Plugins\\in_velloq.dll", u'\\', u"C:/Winamp/Plugins\\velloq.ini"},
        {u"C:\\Winamp/Plugins/in_velloq.dll", u'\\', u"C:\\Winamp/Plugins/velloq.ini"},
        {u"/opt/velloq/in_velloq.so", u'/', u"/opt/velloq/velloq.ini"},
        {u"/in_velloq.so", u'/', u"/velloq.ini"},
        {u"./in_velloq.so", u'/', u"./velloq.ini"},
        {u"/odd\\name/in\\velloq.so", u'/', u"/odd\\name/velloq.ini"},  // a backslash is a letter on Linux
        {u"in_velloq.so", u'/', u""},  // no folder: the system would look somewhere else
        {u"in\\velloq.so", u'/', u""},
        {u"", u'/', u""},
        {nullptr, u'/', u""},
    };
    for (const auto& c : cases) {
        // The trace copies the path unit by unit into a narrow string, which stays readable
        // because the rows are ASCII; null has no length to take and gets a word of its own.
        SCOPED_TRACE(c.library ? std::string(c.library, c.library + std::u16string(c.library).size()) : "(null)");
        // The leading '#' tells an emptied buffer from an untouched one: a refusal that wrote
        // nothing would read back as "#" and fail.
        char16_t out[64] = {u'#', 0};
        bool named = settings_file_beside(c.library, c.separator, out, 64);
        EXPECT_EQ(std::u16string(out), c.file);
        EXPECT_EQ(named, c.file[0] != 0);
    }
}

TEST(SettingsPath, APathThatDoesNotFitIsNoPath)
{
    const std::u16string whole = u"/a/b/velloq.ini";
    // The whole path is 15 units, so capacities 1 to 15 must give nothing, and 16, with room for
    // the terminator, is the first to succeed.
    for (int capacity = 1; capacity <= (int)whole.size() + 1; capacity++) {
        // One unit more than the function is told about, so that the last '#' can serve as a
        // guard.
        std::u16string out((size_t)capacity + 1, u'#');
        bool named = settings_file_beside(u"/a/b/in_velloq.so", u'/', &out[0], capacity);
        SCOPED_TRACE(capacity);
        EXPECT_EQ(std::u16string(out.c_str()), capacity > (int)whole.size() ? whole : u"");
        EXPECT_EQ(named, capacity > (int)whole.size());
        EXPECT_EQ(out[(size_t)capacity], u'#') << "nothing written past capacity";
    }
    EXPECT_FALSE(settings_file_beside(u"/a/in_velloq.so", u'/', nullptr, 64));
}

TEST(SettingsPath, TheUsersOwnFolderAndFile)
{
    char16_t folder[64], file[64];
    ASSERT_TRUE(settings_user_paths(u"C:\\Users\\me\\AppData\\Roaming", u'\\', folder, file, 64));
    EXPECT_EQ(std::u16string(folder), u"C:\\Users\\me\\AppData\\Roaming\\velloq");
    EXPECT_EQ(std::u16string(file), u"C:\\Users\\me\\AppData\\Roaming\\velloq\\velloq.ini");
    ASSERT_TRUE(settings_user_paths(u"/home/me/.config", u'/', folder, file, 64));
    EXPECT_EQ(std::u16string(folder), u"/home/me/.config/velloq");
    EXPECT_EQ(std::u16string(file), u"/home/me/.config/velloq/velloq.ini");

    // The file must fit as well as its folder; neither is given when one does not.
    const int just_fits = (int)std::u16string(u"/c/velloq/velloq.ini").size() + 1;
    EXPECT_TRUE(settings_user_paths(u"/c", u'/', folder, file, just_fits));
    EXPECT_EQ(std::u16string(file), u"/c/velloq/velloq.ini");
    // The file needs 21 units with its terminator. At 20 the folder "/c/velloq" would still fit by
    // itself, yet it has to come back empty too: the two paths succeed or fail together.
    EXPECT_FALSE(settings_user_paths(u"/c", u'/', folder, file, just_fits - 1));
    EXPECT_EQ(std::u16string(folder), u"");
    EXPECT_EQ(std::u16string(file), u"");
    EXPECT_FALSE(settings_user_paths(u"", u'/', folder, file, 64));
    EXPECT_FALSE(settings_user_paths(nullptr, u'/', folder, file, 64));
    EXPECT_EQ(std::u16string(file), u"");
}

TEST(SettingsPath, XdgConfigHomeWhenAbsoluteElseHomesConfig)
{
    const struct {
        const char* config_home;
        const char* home;
        const char16_t* folder;  // empty: none
    } cases[] = {
        {"/x/conf", "/home/me", u"/x/conf"},
        {nullptr, "/home/me", u"/home/me/.config"},
        {"", "/home/me", u"/home/me/.config"},
        {"relative/conf", "/home/me", u"/home/me/.config"},  // ignored, as if not set
        {nullptr, "relative", u""},
        {nullptr, nullptr, u""},
        {"/caf\xC3\xA9", nullptr, u"/caf\u00E9"},
        {"/bad\xC3", "/home/me", u""},  // not UTF-8: refused, not mended or passed over
        {nullptr, "/bad\xFF", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config_home ? c.config_home : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        char16_t out[64] = {u'#', 0};
        bool found = xdg_config_folder(c.config_home, c.home, out, 64);
        EXPECT_EQ(std::u16string(out), c.folder);
        EXPECT_EQ(found, c.folder[0] != 0);
    }
    char16_t small[17];
    // "/home/me/.config" is 16 units, so 17 is the smallest capacity that holds it with its
    // terminator.
    EXPECT_TRUE(xdg_config_folder(nullptr, "/home/me", small, 17));
    EXPECT_EQ(std::u16string(small), u"/home/me/.config");
    EXPECT_FALSE(xdg_config_folder(nullptr, "/home/me", small, 16));
    EXPECT_EQ(std::u16string(small), u"");
    EXPECT_FALSE(xdg_config_folder("/a/long/config", nullptr, small, 8));
    EXPECT_EQ(std::u16string(small), u"");
}

}  // namespace
