// Titles, time texts and the file-information hook, for files that play and files that
// do not.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <xmp.h>

#include "module/file_info.h"
#include "plugin/describe_hook.h"
#include "module/module_loader.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"
#include "support/med_writer.h"
#include "support/plugin_driver.h"
#include "support/sim_session.h"
#include "support/test_folder.h"
#include "support/settings_checks.h"

namespace fs = std::filesystem;

namespace {

// Makes a UTF-16 path printable in failure messages. Each unit outside ASCII becomes a question
// mark, so a surrogate pair gives two; the result is not fit for opening a file.
std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? (char)c : '?';
    return out;
}

// Builds a summary by hand, without loading a module. The struct starts as all zeros and at most
// one byte less than the field is copied, so the name stays terminated however long it is. The
// song durations stay 0.
module_summary named_summary(const char* name, int32_t songs)
{
    module_summary summary = {};
    strncpy(summary.name, name, sizeof summary.name - 1);
    strcpy(summary.type, "MED 2.00 MED3");
    summary.song_count = songs;
    return summary;
}

// Formats into a buffer one unit longer than the capacity it announces; the extra unit must keep
// its mark. The text is then read up to its terminator, so capacity must be at least 1: with 0
// nothing is written and the read would find no end.
std::u16string title_of(const char16_t* path, const module_summary* summary, int32_t song, int32_t play_all,
                        int32_t capacity = 256)
{
    std::vector<char16_t> buffer(capacity + 1, u'#');
    format_title(buffer.data(), capacity, path, summary, song, play_all);
    EXPECT_EQ(buffer[capacity], u'#') << "nothing written past the capacity";
    return std::u16string(buffer.data());
}

}  // namespace

TEST(FormatTitle, NameSongNumberOrFileName)
{
    module_summary dance3 = named_summary("Dance", 3);
    module_summary dance1 = named_summary("Dance", 1);
    module_summary tune3 = named_summary("Tune", 3);
    // A name that is empty or holds only spaces counts as no name, and the file name stands in for
    // it without a song number, even with three songs. A tab counts as a name.
    module_summary blank = named_summary("", 3);
    module_summary spaces = named_summary("   ", 3);
    module_summary tab = named_summary("\t", 3);
    module_summary padded = named_summary("  Padded  ", 2);
    module_summary zero_songs = named_summary("Zero", 0);
    struct title_case {
        const char* what;
        const char16_t* path;
        const module_summary* summary;
        // The song is counted from 0 here and from 1 in the title: song 1 of three shows as (2/3).
        // The number appears only when there is more than one song and play_all is 0; a negative
        // song counts as 0.
        int32_t song;
        int32_t play_all;
        const char16_t* title;
    } cases[] = {
        {"three songs, second", u"C:/mods/dance.med", &dance3, 1, 0, u"Dance (2/3)"},
        {"three songs, play all", u"C:/mods/dance.med", &dance3, 1, 1, u"Dance"},
        {"play all, any non-zero", u"C:/mods/dance.med", &dance3, 2, 9, u"Dance"},
        {"one song", u"C:/mods/dance.med", &dance1, 0, 0, u"Dance"},
        {"no songs counted", u"x.med", &zero_songs, 0, 0, u"Zero"},
        {"song -1 counts as the first", u"t.med", &tune3, -1, 0, u"Tune (1/3)"},
        {"far negative song", u"t.med", &tune3, -1000, 0, u"Tune (1/3)"},
        {"blank name", u"C:/mods/tune.med", &blank, 2, 0, u"tune.med"},
        {"three spaces", u"C:/mods/tune.med", &spaces, 2, 0, u"tune.med"},
        {"a tab is a name", u"C:/mods/tune.med", &tab, 0, 0, u"\t (1/3)"},
        {"spaces are kept", u"p.med", &padded, 0, 0, u"  Padded   (1/2)"},
        {"blank name, forward slashes", u"/home/me/mods/tune.med", &blank, 0, 1, u"tune.med"},
        {"blank name, no path", nullptr, &blank, 0, 0, u""},
        {"no summary", u"C:/x/tune.mod", nullptr, 0, 0, u"tune.mod"},
        {"no summary, no path", nullptr, nullptr, 0, 0, u""},
    };
    for (const title_case& c : cases)
        EXPECT_EQ(title_of(c.path, c.summary, c.song, c.play_all), c.title) << c.what;
}

TEST(FormatTitle, WithoutASummaryTheFileNameAsTheSystemSplitsIt)
{
#ifdef _WIN32
    // On Windows std::filesystem takes the backslash as a separator too, so only the last part is
    // left.
    EXPECT_EQ(title_of(u"bs/x\\song.med", nullptr, 0, 0), u"song.med");
#else
    // Elsewhere a backslash is an ordinary character of a file name and stays in the title.
    EXPECT_EQ(title_of(u"bs/x\\song.med", nullptr, 0, 0), u"x\\song.med");
#endif
}

TEST(FormatTitle, EightBitNamesWidenByteForByte)
{
    module_summary summary = named_summary("", 1);
    // Fills the 63 bytes before the terminator with every second value from 0x80; the last, at i =
    // 62, is 0x80 + 124 = 0xFC. With one song no number follows, so the title is exactly these 63
    // units.
    for (int i = 0; i < 63; i++) summary.name[i] = (char)(0x80 + i * 2);  // 0x80 .. 0xFC
    std::u16string title = title_of(u"x.med", &summary, 0, 0);
    ASSERT_EQ(title.size(), 63u);
    for (int i = 0; i < 63; i++) EXPECT_EQ(title[i], (char16_t)(0x80 + i * 2)) << i;

    // Where char is signed, 0xFF is -1 and would widen to 0xFFFF if it were not taken as unsigned
    // first. The 0 behind it ends the name, although the other bytes are still in the field.
    summary.name[0] = (char)0xFF;
    summary.name[1] = 0;
    EXPECT_EQ(title_of(u"x.med", &summary, 0, 0), u"\u00FF");
}

TEST(FormatTitle, NameWithoutTerminatorAndCapacity)
{
    module_summary summary = named_summary("", 2);
    // The reader must stop by itself at the field's size. It takes 63 of the 64 letters, so a full
    // field loses its last one instead of running on into the next member.
    memset(summary.name, 'A', 64);  // no 0 byte in the whole field
    EXPECT_EQ(title_of(u"x.med", &summary, 0, 0), std::u16string(63, u'A') + u" (1/2)");
    EXPECT_EQ(title_of(u"x.med", &summary, 0, 1), std::u16string(63, u'A'));

    module_summary soundtrack = named_summary("Soundtrack", 1);
    // The capacity counts the terminator: 8 leaves room for seven letters, 5 for four, and 1 for
    // the terminator alone, which gives an empty title.
    std::u16string cut = title_of(u"x.med", &soundtrack, 0, 0, 8);
    EXPECT_EQ(cut, u"Soundtr");
    EXPECT_EQ(title_of(u"C:/a/long-file-name.med", nullptr, 0, 0, 5), u"long");
    EXPECT_EQ(title_of(u"x.med", &soundtrack, 0, 0, 1), u"");

    format_title(nullptr, 10, u"x.med", &soundtrack, 0, 0);  // no buffer: nothing happens
    char16_t untouched[2] = {u'#', u'#'};
    // With capacity 0 there is no room even for a terminator, so the first unit must stay as it
    // was.
    format_title(untouched, 0, u"x.med", &soundtrack, 0, 0);
    EXPECT_EQ(untouched[0], u'#');
}

namespace {

// The current settings are process-wide; each test leaves them as it found them.
struct FileInfo : ::testing::Test {
    fs::path folder;
    // A copy of the whole settings taken before the test, put back in TearDown, because
    // set_play_all changes the settings every test shares.
    player_settings saved_settings;
    void SetUp() override
    {
        saved_settings = copy_current_settings();
        folder = make_test_folder("info");
        ASSERT_FALSE(folder.empty());
        // A file still playing from an earlier test would answer the calls that pass no path, so
        // the test stops here instead of failing somewhere less clear.
        ASSERT_EQ(playback.context, nullptr) << "nothing plays when a test starts";
    }
    void TearDown() override
    {
        // Playback has to stop before the settings change back under it and before its files are
        // deleted.
        sim_session_uninstall();  // stops the file a test played
        store_current_settings(&saved_settings);
        remove_test_folder(folder);
    }

    // Writes a module into the test's folder and returns its path in UTF-16, the form
    // describe_file takes. A failed write is reported here, and the test goes on with a path that
    // does not load.
    std::u16string module_file(const char* name, const med_module_design& plan)
    {
        fs::path file = folder / name;
        EXPECT_TRUE(write_med_file(writer_path(file), plan));
        return u16_path(file);
    }
};

// What libxmp itself reports for the file: its sequence durations.
std::vector<int> libxmp_durations(const std::u16string& path)
{
    std::vector<int> durations;
    xmp_context context = xmp_create_context();
    // The durations come from the patterns, so the sample data need not be loaded. A file that
    // does not load gives an empty list; callers check the size before they index it.
    xmp_set_player(context, XMP_PLAYER_SMPCTL, XMP_SMPCTL_SKIP);
    if (xmp_load_module(context, fs::path(path).string().c_str()) == 0) {
        xmp_module_info info;
        xmp_get_module_info(context, &info);
        for (int i = 0; i < info.num_sequences; i++) durations.push_back(info.seq_data[i].duration);
    }
    xmp_free_context(context);
    return durations;
}

}  // namespace

TEST_F(FileInfo, SeveralSongsWithPlayAllOffAndOn)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    plan.name = "Dance";
    plan.song_rows = {64, 32, 16};
    std::u16string path = module_file("dance.med", plan);
    std::vector<int> durations = libxmp_durations(path);
    ASSERT_EQ(durations.size(), 3u);
    // Were the last song 0 ms long, a sum that left it out would still look right.
    ASSERT_GT(durations[2], 0);

    char16_t title[2048];
    // A value no song here has, so a length that was never written shows.
    int length = 12345;
    set_play_all(0);
    describe_file(path.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"Dance (1/3)");
    EXPECT_EQ(length, durations[0]);

    set_play_all(1);
    describe_file(path.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"Dance");
    EXPECT_EQ(length, durations[0] + durations[1] + durations[2]);
}

TEST_F(FileInfo, SongsOfKnownLengths)
{
    // The plan is built from wanted times instead of row counts, so the expected figures are plain
    // numbers and libxmp need not be asked: 60000 + 90000 + 30000 = 180000 ms.
    med_module_design plan = med_design_with_song_lengths(med_format_mmd2, {60000, 90000, 30000});
    ASSERT_EQ(plan.song_rows.size(), 3u);
    plan.name = "Suite";
    std::u16string path = module_file("suite.mmd2", plan);
    char16_t title[2048];
    int length = 0;

    set_play_all(1);
    describe_file(path.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"Suite");
    EXPECT_EQ(length, 180000);

    set_play_all(0);
    describe_file(path.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"Suite (1/3)");
    EXPECT_EQ(length, 60000);
}

TEST_F(FileInfo, BlankNameGivesTheFileName)
{
    med_module_design plan;
    plan.format = med_format_mmd0;
    plan.name = "   ";
    // Two songs, yet the title must carry no (1/2), because the file name has taken the place of
    // the name.
    plan.song_rows = {32, 32};
    std::u16string path = module_file("blank name.med", plan);
    set_play_all(0);
    char16_t title[2048];
    int length = 0;
    describe_file(path.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"blank name.med");
    EXPECT_GT(length, 0);
}

TEST_F(FileInfo, FilesThatDoNotLoad)
{
    fs::path other = folder / "tune.mod";
    // Neither the content nor the extension is that of a MED file. The other two cases are a path
    // with nothing behind it and a folder; each must give the last part of its path and a length
    // of -1.
    std::vector<uint8_t> bytes(4000, 'x');
    ASSERT_TRUE(write_bytes_file(writer_path(other), bytes));
    struct failing_case {
        std::u16string path;
        std::u16string title;
    } cases[] = {
        {u16_path(other), u"tune.mod"},
        {u16_path(folder / "missing.med"), u"missing.med"},
        {u16_path(folder), u16_path(folder.filename())},
    };
    for (const failing_case& c : cases) {
        char16_t title[2048];
        int length = 0;
        describe_file(c.path.c_str(), title, &length);
        EXPECT_EQ(std::u16string(title), c.title) << narrow(c.path);
        EXPECT_EQ(length, -1) << narrow(c.path);
    }
}

TEST_F(FileInfo, NoPathAndNothingPlaying)
{
    // Both outputs start with a value they must not keep: old text in the title, and 0 instead of
    // -1 in the length.
    char16_t title[2048] = u"stale";
    int length = 0;
    describe_file(nullptr, title, &length);
    EXPECT_EQ(title[0], 0);
    EXPECT_EQ(length, -1);
    // Set again, since the first call has already left the expected answers in both variables.
    title[0] = u's';
    length = 0;
    describe_file(u"", title, &length);
    EXPECT_EQ(title[0], 0);
    EXPECT_EQ(length, -1);
}

TEST_F(FileInfo, NullBuffersGiveOnlyTheOtherAnswer)
{
    med_module_design plan;
    plan.format = med_format_mmd0;
    plan.name = "Only";
    std::u16string path = module_file("only.med", plan);
    std::vector<int> durations = libxmp_durations(path);
    ASSERT_EQ(durations.size(), 1u);

    int length = 0;
    describe_file(path.c_str(), nullptr, &length);
    EXPECT_EQ(length, durations[0]) << "the file is still loaded without a title buffer";
    char16_t title[2048];
    describe_file(path.c_str(), title, nullptr);
    EXPECT_EQ(std::u16string(title), u"Only");
    // With neither buffer there is nothing to check but that the call returns.
    describe_file(path.c_str(), nullptr, nullptr);
}

TEST_F(FileInfo, PlayingFileIsAnsweredFromThePlaybackState)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    plan.name = "Playing";
    plan.song_rows = {64, 32, 16};
    std::u16string real = module_file("playing.med", plan);
    // The file plays from a folder that is then renamed: any answer that names the module
    // came from the playback state, not from a load.
    ASSERT_TRUE(fs::create_directory(folder / "Gone"));
    std::u16string recorded = u16_path(folder) + u"/Gone/Pl\u00E4ying.MED";
    // Written under a plain name, then given its own by its UTF-16 text: the writer's narrow
    // form of a name need not keep the \u00E4 on Windows.
    ASSERT_TRUE(write_med_file(writer_path(folder / "Gone" / "plain.med"), plan));
    fs::rename(folder / "Gone" / "plain.med", fs::path(recorded));
    set_play_all(0);
    sim_session_install();
    sim_output_set_room(0);
    sim_playlist_set_current(recorded.c_str());
    ASSERT_EQ(the_plugin.play(recorded.c_str()), 0);
    // Song 1 is the second one. The request only asks for the change; the wait below polls until
    // the playback state reports it.
    ASSERT_EQ(playback_request_song(recorded.c_str(), 1), playback_done);
    now_playing view;
    ASSERT_TRUE(wait_until([&] { return playback_now_playing(nullptr, &view, nullptr, 0) && view.song == 1; }, 5000));
    fs::rename(folder / "Gone", folder / "Went");
    // The played file can no longer be loaded once its folder is renamed, so the expected length
    // comes from the other file written from the same plan.
    const int song_length = libxmp_durations(real)[1];
    ASSERT_EQ(view.length_ms, song_length);

    char16_t title[2048];
    int length = 0;
    std::u16string other_case = u16_path(folder) + u"/gONE/PL\u00E4YING.med";
    describe_file(other_case.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"Playing (2/3)");
    EXPECT_EQ(length, song_length);

    // A null path and an empty one both mean the file that is playing.
    describe_file(nullptr, title, &length);
    EXPECT_EQ(std::u16string(title), u"Playing (2/3)");
    describe_file(u"", title, &length);
    EXPECT_EQ(length, song_length);

    // The setting is read at the time of the call: the song number goes while play-all is on,
    // although song 2 is still the one playing.
    set_play_all(1);
    describe_file(recorded.c_str(), title, nullptr);
    EXPECT_EQ(std::u16string(title), u"Playing");
    set_play_all(0);

    // Only A to Z fold: a path that differs in the case of another letter is another file,
    // which is loaded (and does not exist).
    std::u16string accented = u16_path(folder) + u"/Gone/PL\u00C4YING.MED";
    describe_file(accented.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"PL\u00C4YING.MED");
    EXPECT_EQ(length, -1);

    // The real file, not the playing one, is loaded and described on its own.
    describe_file(real.c_str(), title, &length);
    EXPECT_EQ(std::u16string(title), u"Playing (1/3)");
    EXPECT_EQ(length, libxmp_durations(real)[0]);
}

TEST_F(FileInfo, TotalTimeStandsInForAnEmptySongTable)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    plan.song_rows = {64, 32, 16};
    std::u16string path = module_file("fallback.med", plan);
    std::vector<int> durations = libxmp_durations(path);
    ASSERT_EQ(durations.size(), 3u);

    for (int32_t play_all : {0, 1}) {
        SCOPED_TRACE(play_all);
        xmp_context context = xmp_create_context();
        ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
        module_summary summary = {};
        ASSERT_EQ(build_module_summary(context, &summary), load_ok);
        // With the table zeroed the length cannot be read from it and has to come from libxmp's
        // player, which is started for that and ended again.
        for (int i = 0; i < summary.song_count; i++) summary.song_durations[i] = 0;  // a table of zero lengths
        int32_t length = first_song_length_ms(context, &summary, play_all);
        EXPECT_EQ(length, durations[0]) << "libxmp's total time of the first song; the others add 0";
        // The length found is also stored as the first song's entry in the summary.
        EXPECT_EQ(summary.song_durations[0], durations[0]);
        EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_STATE), XMP_STATE_LOADED) << "the player was ended again";
        free_module_summary(&summary);
        xmp_free_context(context);
    }

    // Without a module the player does not start: the length stays as it was.
    xmp_context empty = xmp_create_context();
    module_summary summary = {};
    // One song of length 0 sends the call down the same way, but on a context that holds no
    // module.
    summary.song_count = 1;
    EXPECT_EQ(first_song_length_ms(empty, &summary, 0), 0);
    EXPECT_EQ(summary.song_durations[0], 0);
    EXPECT_EQ(xmp_get_player(empty, XMP_PLAYER_STATE), XMP_STATE_UNLOADED);
    xmp_free_context(empty);
    EXPECT_EQ(first_song_length_ms(nullptr, &summary, 0), 0);
}
