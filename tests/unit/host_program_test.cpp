// The host program end to end: it loads the plug-in from its file, drives its hooks as the
// player does and prints what the player would show; play records into a WAV file.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <xmp.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "module/med_header.h"
#include "support/corpus_notes.h"
#include "support/med_writer.h"
#include "support/process_runner.h"
#include "support/protracker_writer.h"
#include "support/reference_render.h"
#include "support/test_folder.h"
#include "support/user_settings_folder.h"

namespace fs = std::filesystem;

namespace {

// What read_wav found in a file. valid becomes true only after every check has passed; until then
// problem names the first one that failed. The samples are interleaved, so a stereo frame takes
// two entries of pcm.
struct wav_file {
    bool valid = false;
    std::string problem;
    int rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> pcm;
};

// Little-endian fields put together byte by byte, whatever the machine's own order. The top byte
// is widened to unsigned before the shift: as an int, a byte of 0x80 or more shifted by 24 would
// not fit.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Reads a PCM WAV file and checks that its RIFF and data sizes describe the file exactly.
wav_file read_wav(const fs::path& path)
{
    wav_file wav;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* b = (const unsigned char*)bytes.data();
    // A canonical header takes 44 bytes; the fixed offsets read below need at least that many. The
    // comma operator stores the problem and then returns the struct.
    if (bytes.size() < 44) return wav.problem = "shorter than a header", wav;
    // The fixed positions hold only for a file with a single fmt chunk of 16 bytes followed
    // directly by the data. Any extra chunk moves the word "data" away from byte 36 and is refused
    // here.
    if (memcmp(b, "RIFF", 4) || memcmp(b + 8, "WAVEfmt ", 8) || memcmp(b + 36, "data", 4))
        return wav.problem = "not a canonical WAV header", wav;
    // The RIFF size leaves out its own first 8 bytes and the data size the whole 44-byte header.
    // For 100000 bytes of audio the file has 100044 bytes and the two fields hold 100036 and
    // 100000. A header left unfinished by a stopped recording fails one of these checks.
    if (le32(b + 4) != bytes.size() - 8) return wav.problem = "RIFF size does not match the file", wav;
    if (le32(b + 40) != bytes.size() - 44) return wav.problem = "data size does not match the file", wav;
    if (le32(b + 16) != 16 || le16(b + 20) != 1) return wav.problem = "not plain PCM", wav;
    wav.channels = le16(b + 22);
    wav.rate = (int)le32(b + 24);
    wav.bits = le16(b + 34);
    // For 44100 Hz, 2 channels and 16 bits this is 176400 bytes a second and 4 bytes a frame.
    if (le32(b + 28) != (uint32_t)(wav.rate * wav.channels * wav.bits / 8) ||
        le16(b + 32) != wav.channels * wav.bits / 8)
        return wav.problem = "byte rate or block size wrong", wav;
    // Two bytes a sample are assumed here; the bit depth is handed back in bits for the test to
    // check. A file with a header alone is valid and has no samples.
    wav.pcm.resize((bytes.size() - 44) / 2);
    if (!wav.pcm.empty()) memcpy(wav.pcm.data(), b + 44, wav.pcm.size() * 2);
    wav.valid = true;
    return wav;
}

// Where two recordings part, for failure messages.
std::string difference(const std::vector<int16_t>& got, const std::vector<int16_t>& expected)
{
    // Only the part both recordings have is compared. first starts at n, which stands for "no
    // difference yet", so recordings that differ in length alone get just their two frame counts.
    // Sample indices are halved to give frames: sample 2305 lies in frame 1152.
    size_t n = got.size() < expected.size() ? got.size() : expected.size();
    size_t first = n, count = 0;
    for (size_t i = 0; i < n; i++)
        if (got[i] != expected[i]) {
            if (first == n) first = i;
            count++;
        }
    std::ostringstream text;
    text << got.size() / 2 << " frames recorded, " << expected.size() / 2 << " expected";
    if (first < n) text << "; first difference at frame " << first / 2 << ", " << count << " samples differ";
    return text.str();
}

// A jump in playback lets libxmp fade out what was sounding before (a short anti-click
// ramp), so a recording that jumped after the plug-in had rendered some audio matches a
// rendering that jumped at once only from its first whole block on.
bool same_after_first_block(const std::vector<int16_t>& got, const std::vector<int16_t>& expected)
{
    // One block is 576 stereo frames, 1152 samples. The recording must be longer than that, or
    // there would be nothing left to compare and the test would pass on no evidence; the size
    // checks also have to come before the iterators are moved.
    const size_t skip = 576 * 2;
    return got.size() == expected.size() && got.size() > skip &&
           std::equal(got.begin() + skip, got.end(), expected.begin() + skip);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    // A newline at the very end adds no empty line, so the number of lines can be compared with
    // the number of files listed.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has_line(const std::string& text, const std::string& line)
{
    // The whole line must match, so a longer line that merely contains the text does not count.
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// The rest of the first line that starts with prefix; "<none>" when there is none.
std::string after(const std::string& text, const std::string& prefix)
{
    for (const std::string& l : lines_of(text))
        if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(prefix.size());
    return "<none>";
}

std::string file_text(const fs::path& path)
{
    // Binary mode keeps line ends as they are, so the text can be compared byte for byte. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Points the system's temporary folder at a folder of the test's own for the programs it
// starts, so that what they leave there can be seen.
struct temporary_folder_guard {
#ifdef _WIN32
    const char* variable = "TMP";
#else
    const char* variable = "TMPDIR";
#endif
    std::string saved;
    // Tells a variable that was not set from one with a value, so that the destructor can remove
    // it again instead of leaving an empty one.
    bool had_value = false;
    explicit temporary_folder_guard(const fs::path& folder)
    {
        // The folder is made at once, before any program looks for it. Programs inherit the
        // environment when they start, so the guard has to live until the last of them has been
        // run.
        fs::create_directories(folder);
        const char* now = getenv(variable);
        had_value = now != nullptr;
        if (now) saved = now;
        set(folder.string());
    }
    ~temporary_folder_guard() { set(had_value ? saved : std::string()); }
    void set(const std::string& value)
    {
#ifdef _WIN32
        _putenv((std::string(variable) + "=" + value).c_str());  // empty: removed
#else
        // An empty value removes the variable, which puts the system's default folder back in
        // force.
        if (value.empty()) unsetenv(variable);
        else setenv(variable, value.c_str(), 1);
#endif
    }
};

// Runs the host as a separate process in a folder made for each test. The plug-in is copied into
// that folder, modules and recordings are written beside it, and the tests judge a run by its exit
// code, its two output texts and the files it leaves. Every run loads the plug-in afresh, so
// whatever carries over from one run to the next went through a file.
class host_program : public ::testing::Test {
protected:
    fs::path folder;
    std::string plugin;

    void SetUp() override
    {
        folder = make_test_folder("host");
        ASSERT_FALSE(folder.empty());
        // A copy of its own: the settings file beside the plug-in belongs to this test alone.
        fs::path copy = folder / fs::path(VELLOQ_PLUGIN_FILE).filename();
        std::error_code error;
        fs::copy_file(VELLOQ_PLUGIN_FILE, copy, error);
        // ASSERT ends SetUp here; without the copy no run of the host could work.
        ASSERT_FALSE(error) << error.message();
        plugin = copy.string();
    }
    void TearDown() override { remove_test_folder(folder); }

    process_result host(std::vector<std::string> arguments)
    {
        // The program and the plug-in go in front, so a test names just the command and its
        // options. The working folder is the test's own, which is where a relative path such as
        // "out" ends up.
        arguments.insert(arguments.begin(), {VELLOQ_HOST_FILE, "--plugin", plugin});
        return run_process(arguments, folder.string());
    }

    // Writes a module and returns its path as text. The same text serves as an argument and as the
    // start of the line the host prints for the file, so it must not be reshaped in between.
    std::string module(const std::string& name, const med_module_design& plan)
    {
        std::string path = writer_path(folder / name);
        EXPECT_TRUE(write_med_file(path, plan));
        return path;
    }

    std::string bytes_file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = writer_path(folder / name);
        EXPECT_TRUE(write_bytes_file(path, bytes));
        return path;
    }

    std::string wav_path(const std::string& name) { return writer_path(folder / name); }
};

// A module whose songs last the given numbers of milliseconds, one song for each entry, under a
// name the tests can look for in titles.
med_module_design song_lengths(med_format format, const std::vector<int>& lengths, const char* name)
{
    med_module_design plan = med_design_with_song_lengths(format, lengths);
    plan.name = name;
    return plan;
}

// ---- record --------------------------------------------------------------------------------

TEST_F(host_program, record_shows_the_record_and_claims_files_by_content)
{
    std::string mmd1_as_txt = module("mmd1-content.txt", song_lengths(med_format_mmd1, {1000}, "x"));
    std::string mod_as_med = bytes_file("protracker.med", write_protracker_module());
    // Three bytes that begin like a MED file under a matching extension: one byte short of the
    // four-letter mark, so there is nothing to claim it by.
    std::string short_file = bytes_file("short.mmd0", {'M', 'M', 'D'});
    std::vector<std::string> claimed;
    for (med_format f : {med_format_med3, med_format_mmd0, med_format_mmd2, med_format_mmd3})
        claimed.push_back(module("f" + std::to_string((int)f) + ".med", song_lengths(f, {1000}, "x")));

    std::vector<std::string> arguments = {"record", mmd1_as_txt, mod_as_med, short_file};
    arguments.insert(arguments.end(), claimed.begin(), claimed.end());
    process_result r = host(arguments);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(after(r.out, "version: "), "0xFF000101");
    EXPECT_EQ(after(r.out, "description: "), "Quaverly v1.0 (libxmp " XMP_VERSION ")");
    std::vector<std::string> extensions;
    // "extension: " has 11 characters. The line with the total starts with "extensions: " and
    // differs at the tenth, so it is not taken for an entry.
    for (const std::string& l : lines_of(r.out))
        if (l.compare(0, 11, "extension: ") == 0) extensions.push_back(l.substr(11));
    EXPECT_EQ(extensions, (std::vector<std::string>{
                              "med\tOctaMED / MED module (*.med)", "mmd\tOctaMED module (*.mmd)",
                              "mmd0\tOctaMED MMD0 (*.mmd0)", "mmd1\tOctaMED MMD1 (*.mmd1)",
                              "mmd2\tOctaMED Soundstudio MMD2 (*.mmd2)", "mmd3\tOctaMED Soundstudio MMD3 (*.mmd3)",
                              "mmdc\tOctaMED packed module (*.mmdc)"}));
    EXPECT_EQ(after(r.out, "extensions: "), "7");
    EXPECT_EQ(after(r.out, "seekable: "), "1");
    EXPECT_EQ(after(r.out, "uses output: "), "1");
    EXPECT_EQ(after(r.out, "hooks: "), "18 of 18");
    EXPECT_EQ(after(r.out, "host slots empty: "), "yes");
    EXPECT_TRUE(has_line(r.out, mmd1_as_txt + "\tclaimed"));
    EXPECT_TRUE(has_line(r.out, mod_as_med + "\tnot claimed"));
    EXPECT_TRUE(has_line(r.out, short_file + "\tnot claimed"));
    for (const std::string& path : claimed) EXPECT_TRUE(has_line(r.out, path + "\tclaimed")) << path;
}

// A plug-in is recognised by its file name before it is loaded: a copy with the same content under
// another name has to be refused.
TEST_F(host_program, a_plugin_file_not_named_in_underscore_is_not_loaded)
{
    // Cuts the first three characters, so in_x.dll would become x.dll.
    fs::path renamed = folder / fs::path(plugin).filename().string().substr(3);  // without in_
    std::error_code error;
    fs::copy_file(plugin, renamed, error);
    ASSERT_FALSE(error) << error.message();
    // run_process is called directly, because host() would put in the path of the correctly named
    // copy.
    process_result r = run_process({VELLOQ_HOST_FILE, "--plugin", renamed.string(), "record"}, folder.string());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("named in_*"), std::string::npos) << r.err;
    // No version line means the host gave up before it asked the library for anything.
    EXPECT_EQ(after(r.out, "version: "), "<none>") << "the record was read";
}

// Runs the content check over real files, both ways: each file in med must be claimed and each one
// in other must not. Without the corpus the test is skipped, not failed.
TEST_F(host_program, record_claims_every_corpus_module_and_no_other_format)
{
    fs::path corpus = VELLOQ_CORPUS_DIR;
    if (!fs::is_directory(corpus / "med") || !fs::is_directory(corpus / "other"))
        GTEST_SKIP() << "no module corpus at " << corpus.string();
    process_result r = host({"record", (corpus / "med").string(), (corpus / "other").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The counts make sure the loops saw some files; two empty folders would otherwise pass.
    int med = 0, other = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "med")) {
        EXPECT_TRUE(has_line(r.out, (corpus / "med" / entry.path().filename()).string() + "\tclaimed"))
            << entry.path();
        med++;
    }
    for (const auto& entry : fs::directory_iterator(corpus / "other")) {
        EXPECT_TRUE(has_line(r.out, (corpus / "other" / entry.path().filename()).string() + "\tnot claimed"))
            << entry.path();
        other++;
    }
    EXPECT_GT(med, 0);
    EXPECT_GT(other, 0);
}

// ---- info ----------------------------------------------------------------------------------

TEST_F(host_program, info_lists_a_folder_sorted_with_titles_and_lengths)
{
    // The names start with a to d, so the order of the cases is the order a sorted listing must
    // have, and lines can be compared by index.
    fs::path list = folder / "list";
    fs::create_directory(list);
    struct {
        const char* file;
        med_module_design plan;
        // The length is that of the title's song: with three songs of 3000, 4000 and 5000 ms and
        // play-all off, the title says (1/3) and the time 3000 ms. Minutes and seconds are rounded
        // down: 61000 ms is 1:01.
        const char* shown;  // what follows the path
    } cases[] = {
        {"a-three-songs.mmd1", song_lengths(med_format_mmd1, {3000, 4000, 5000}, "Tune"), "Tune (1/3)\t0:03 (3000 ms)"},
        {"b-long.mmd0", song_lengths(med_format_mmd0, {61000}, "Long one"), "Long one\t1:01 (61000 ms)"},
        {"c-blank-name.mmd2", song_lengths(med_format_mmd2, {2000, 1000}, "   "), "c-blank-name.mmd2\t0:02 (2000 ms)"},
    };
    for (const auto& c : cases) ASSERT_TRUE(write_med_file(writer_path(list / c.file), c.plan));
    ASSERT_TRUE(write_bytes_file(writer_path(list / "d-other.mod"), write_protracker_module()));

    process_result r = host({"info", list.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    // Four files and the closing line with the time taken. The time varies, so only the start of
    // that line is compared; rfind with position 0 is a "starts with" test.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    for (int i = 0; i < 3; i++) EXPECT_EQ(lines[i], (list / cases[i].file).string() + "\t" + cases[i].shown);
    EXPECT_EQ(lines[3], (list / "d-other.mod").string() + "\td-other.mod\t-1");
    EXPECT_EQ(lines[4].rfind("listed 4 files in ", 0), 0u) << lines[4];
}

// The playlist's view of real modules: lengths as the corpus notes give them (or as the
// linked libxmp reports them), other formats by file name with -1, damaged files described
// without a crash.
TEST_F(host_program, info_of_the_corpus_shows_the_noted_titles_and_lengths)
{
    fs::path corpus = VELLOQ_CORPUS_DIR;
    if (!fs::is_directory(corpus / "med")) GTEST_SKIP() << "no module corpus at " << corpus.string();
    process_result r = host({"info", (corpus / "med").string(), (corpus / "other").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (int i = 0; i < corpus_med_module_count; i++) {
        const corpus_module& noted = corpus_med_modules[i];
        std::string path = (corpus / "med" / noted.file).string();
        SCOPED_TRACE(path);
        corpus_module figures;
        char type[64];
        std::string reason;
        // Takes the noted figures or, where they do not apply, those of the libxmp in use. When it
        // returns false there is nothing to compare with, and the reason is printed instead.
        bool loads = corpus_figures_for_linked_libxmp(noted, path, &figures, type, &reason);
        std::string shown = after(r.out, path + "\t");
        // Checked before the skip below, because even a file without usable figures must get its
        // line in the list.
        ASSERT_NE(shown, "<none>") << r.out;
        if (!loads) {
            printf("not compared: %s\n", reason.c_str());
            continue;
        }
        std::string ms = " (" + std::to_string(figures.duration_ms) + " ms)";
        // The sizes are unsigned, so a text shorter than the suffix would turn the subtraction
        // below into a huge position.
        ASSERT_GT(shown.size(), ms.size());
        EXPECT_EQ(shown.substr(shown.size() - ms.size()), ms) << shown;
        if (noted.name) {
            // The tab belongs to the comparison: without it a title that merely begins with the
            // noted name would pass.
            EXPECT_EQ(shown.rfind(std::string(noted.name) + "\t", 0), 0u) << shown;
        }
    }
    for (const auto& entry : fs::directory_iterator(corpus / "other")) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(has_line(r.out, (corpus / "other" / name).string() + "\t" + name + "\t-1")) << name;
    }

    // For damaged files no particular title or length is asked for, just a normal exit and one
    // line each.
    process_result damaged = host({"info", (corpus / "malformed").string()});
    EXPECT_EQ(damaged.exit_code, 0) << damaged.err;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "malformed")) {
        EXPECT_NE(after(damaged.out, entry.path().string() + "\t"), "<none>") << entry.path();
        files++;
    }
    EXPECT_EQ(lines_of(damaged.out).size(), files + 1);  // one line a file, then the time taken
}

// A path with nothing behind it is listed like a file of another format, by name and with -1, and
// is no reason for the host to fail.
TEST_F(host_program, info_of_a_missing_file_is_not_loadable)
{
    std::string missing = writer_path(folder / "missing.med");
    process_result r = host({"info", missing});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, missing + "\tmissing.med\t-1")) << r.out;
}

#ifndef _WIN32
// A FIFO or a folder named like a module is answered at once. The host runs under timeout(1),
// so that a host that waits on the FIFO fails the test instead of hanging it.
TEST_F(host_program, info_and_record_answer_at_once_for_a_fifo_or_a_folder)
{
    std::string fifo = writer_path(folder / "pipe.med");
    // Opening a FIFO for reading normally waits until somebody opens it for writing, and here
    // nobody does. A host that opens whatever it is given would stand still.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string named_folder = writer_path(folder / "folder.mmd3");
    ASSERT_TRUE(fs::create_directory(named_folder));
    for (const char* command : {"info", "record"}) {
        SCOPED_TRACE(command);
        // After 20 seconds the process is killed, which gives an exit code other than 0 and so
        // fails the check below.
        process_result r = run_process({"/usr/bin/timeout", "-s", "KILL", "20", VELLOQ_HOST_FILE, "--plugin", plugin,
                                        command, fifo, named_folder},
                                       folder.string());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        if (std::string(command) == "info") {
            EXPECT_TRUE(has_line(r.out, fifo + "\tpipe.med\t-1")) << r.out;
        } else {
            EXPECT_TRUE(has_line(r.out, fifo + "\tnot claimed")) << r.out;
        }
    }
}
#endif

// ---- play ----------------------------------------------------------------------------------

struct play_case {
    // Becomes part of the test's name, for which GoogleTest allows letters, digits and underscores
    // only.
    const char* name;
    std::vector<std::string> options;
};

// One test body for several ways of taking audio from the plug-in. The recording has to be the
// same whatever the buffer size or the clock.
class host_play : public host_program, public ::testing::WithParamInterface<play_case> {};

TEST_P(host_play, records_exactly_what_libxmp_renders)
{
    std::string tune = module("tune.mmd1", song_lengths(med_format_mmd1, {1500}, "Plain"));
    std::string out = wav_path("tune.wav");
    std::vector<std::string> arguments = {"play", tune, "--out", out};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    process_result r = host(arguments);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    // The same module rendered through libxmp by the test program itself, so the comparison covers
    // the whole way from the plug-in through the output into the file. Every sample must agree.
    std::vector<int16_t> expected = reference_render(tune, reference_options());
    // Two empty lists would be equal, so an empty reference must not get as far as the comparison.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
    // 1500 ms appear as 0:01, because seconds are rounded down; the exact figure follows beside
    // them.
    EXPECT_EQ(after(r.out, "title: "), "Plain (0:01, 1500 ms)");
    EXPECT_EQ(after(r.out, "length: "), "0:01 (1500 ms, shown as 1 s)");
    EXPECT_EQ(after(r.out, "after stop: "), "Plain (0:01, 1500 ms)") << "the playlist's entry once stopped";
    EXPECT_EQ(after(r.out, "end-of-stream messages: "), "1");
    EXPECT_NE(after(r.out, "output: opened 1, closed 1, "), "<none>") << r.out;
    // 44100 frames of 2 channels and 16 bits are 1,411,200 bits a second, shown as 1411 kbit/s;
    // 44100 Hz becomes 44 kHz the same way.
    EXPECT_EQ(after(r.out, "set-info: "), "1 calls, 1411 kbit/s, 44 kHz, 2, 1");
}

// Runs the comparison with the default output, with a small buffer and with the output running in
// real time.
INSTANTIATE_TEST_SUITE_P(clocks, host_play,
                         ::testing::Values(play_case{"fast", {}}, play_case{"small_buffer", {"--buffer", "100"}},
                                           play_case{"realtime", {"--realtime"}}),
                         [](const ::testing::TestParamInfo<play_case>& info) { return std::string(info.param.name); });

// Real modules, long ones: the output that keeps up with the plug-in records libxmp's own
// rendering, sample for sample.
TEST_F(host_program, fast_play_of_corpus_modules_records_what_libxmp_renders)
{
    fs::path med = fs::path(VELLOQ_CORPUS_DIR) / "med";
    if (!fs::is_directory(med)) GTEST_SKIP() << "no module corpus at " << med.string();
    for (const char* name : {"transition.med", "Jarre-Like.MED", "mmdc.TTUNE"}) {
        SCOPED_TRACE(name);
        std::string file = (med / name).string();
        med_mix_info mix = {0, 0, 0, 0, 1, 0, 0};
        probe_med_mix(u16_path(med / name).c_str(), &mix);
        std::vector<int16_t> expected = reference_render(file, reference_options());
        // The plain reference has no echo in it, so a module that asks for one cannot be compared
        // here; nor can one that this libxmp renders as nothing. Both are reported and passed
        // over.
        if (mix.echo_type != 0 || expected.empty()) {
            printf("%s: no plain libxmp reference (echo %d, %zu samples)\n", name, mix.echo_type, expected.size());
            continue;
        }
        std::string out = wav_path("corpus.wav");
        process_result r = host({"play", file, "--out", out});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        wav_file wav = read_wav(out);
        ASSERT_TRUE(wav.valid) << wav.problem;
        EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
    }
}

// Without --out the recording takes the module's name with .wav for its extension and goes into a
// folder "out" under the working folder.
TEST_F(host_program, play_without_out_writes_into_the_out_folder)
{
    std::string tune = module("little tune.mmd0", song_lengths(med_format_mmd0, {1000}, "x"));
    process_result r = host({"play", tune});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    fs::path expected = fs::path("out") / "little tune.wav";
    // The host prints the path as it built it, relative to its own working folder. The test
    // process runs elsewhere, so it puts its folder in front before it opens the file.
    EXPECT_EQ(after(r.out, "wrote ").rfind(expected.string() + ":", 0), 0u) << r.out;
    wav_file wav = read_wav(folder / expected);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_TRUE(wav.pcm == reference_render(tune, reference_options()));
}

// The extension says MED but the content is a ProTracker module, and the content decides. The
// refusal must show in the exit code and in the message, and no empty recording may stay behind.
TEST_F(host_program, play_of_a_file_the_plugin_refuses_fails_and_leaves_no_recording)
{
    std::string other = bytes_file("other.med", write_protracker_module());
    std::string out = wav_path("other.wav");
    process_result r = host({"play", other, "--out", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("did not start playing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("returned -1"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

// --out that would overwrite the module being played, or write through a link, is refused
// before anything is written; every file stays as it was and nothing is left beside them.
TEST_F(host_program, out_naming_the_module_a_link_or_a_folder_is_refused)
{
    std::string tune = module("tune.mmd1", song_lengths(med_format_mmd1, {1000}, "Kept"));
    // Kept to show after each refusal that the module was neither cut short nor written over.
    const std::string module_bytes = file_text(tune);
    fs::path other = folder / "other.wav";
    ASSERT_TRUE(write_bytes_file(writer_path(other), {'k', 'e', 'e', 'p'}));
    fs::create_directory(folder / "dir");
    fs::create_directory(folder / "sub");
    std::error_code error;
    // A second name for the same file on disk. Comparing paths as text cannot find this out, just
    // as it cannot for the "sub/.." spelling; the files themselves have to be compared.
    fs::create_hard_link(tune, folder / "hard.wav", error);
    ASSERT_FALSE(error) << error.message();
    struct {
        std::string out;
        const char* reason;
    } cases[] = {
        {tune, "is the file being played"},
        {writer_path(folder / "sub" / ".." / "tune.mmd1"), "is the file being played"},
        {writer_path(folder / "hard.wav"), "is the file being played"},
        {writer_path(folder / "dir"), "is a folder"},
#ifndef _WIN32
        {writer_path(folder / "link-to-tune.wav"), "is the file being played"},
        {writer_path(folder / "link-to-other.wav"), "is a link; name the file itself"},
        {writer_path(folder / "dangling.wav"), "is a link; name the file itself"},
#endif
    };
#ifndef _WIN32
    // A link to the played module is refused for being that module, and the other two for being
    // links. The dangling one has no target yet, so writing through it would create a file
    // somewhere else.
    fs::create_symlink(tune, folder / "link-to-tune.wav");
    fs::create_symlink(other, folder / "link-to-other.wav");
    fs::create_symlink(folder / "not-there.wav", folder / "dangling.wav");
#endif
    // Taken after all links and folders are in place, so that any difference later on comes from
    // the host.
    const std::vector<std::string> names = names_in(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        process_result r = host({"play", tune, "--out", c.out});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("the recording cannot go to " + c.out + ": it " + c.reason), std::string::npos) << r.err;
        // The line "playing:" is printed once the plug-in starts, so its absence shows that the
        // refusal came first.
        EXPECT_EQ(r.out.find("playing:"), std::string::npos) << "refused before the plug-in plays";
        EXPECT_TRUE(file_text(tune) == module_bytes) << "the module is untouched";
        EXPECT_EQ(file_text(other), "keep");
        EXPECT_EQ(names_in(folder), names) << "no file added or removed";
    }
#ifndef _WIN32
    // The link must still be a link, not replaced by a recording, and the target of the dangling
    // one must not have appeared.
    EXPECT_TRUE(fs::is_symlink(folder / "link-to-other.wav"));
    EXPECT_FALSE(fs::exists(folder / "not-there.wav"));
#endif
}

// A file already at --out (an earlier recording) is replaced by a whole recording, and only
// then: a run that fails, before or after audio arrived, leaves it as it was.
TEST_F(host_program, earlier_file_at_out_is_replaced_only_when_the_run_succeeds)
{
    std::string tune = module("three.mmd1", song_lengths(med_format_mmd1, {1000, 1000, 1000}, "Three"));
    std::string refused = bytes_file("other.med", write_protracker_module());
    fs::path out = folder / "earlier.wav";
    ASSERT_TRUE(write_bytes_file(writer_path(out), {'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    struct {
        const char* name;
        // The runs fail at different points: the plug-in turns the file down; the song list has
        // three entries and the fourth is asked for while the file is already playing; the
        // settings for --all cannot be prepared.
        std::vector<std::string> arguments;
    } failures[] = {
        {"the plug-in refuses the file", {"play", refused, "--out", writer_path(out)}},
        {"the song cannot be chosen", {"play", tune, "--out", writer_path(out), "--song", "4"}},
        {"the settings cannot be copied", {"play", tune, "--out", writer_path(out), "--all"}},
    };
    user_settings_folder_guard user(writer_path(folder / "user"));
    ASSERT_TRUE(user.active);
    fs::create_directories(folder / "user" / "velloq");
    // A settings file the host does not copy (UTF-16) fails --all once the temporary file is made.
    ASSERT_TRUE(write_bytes_file(writer_path(folder / "user" / "velloq" / "velloq.ini"), {0xFF, 0xFE, '[', 0}));
    // The listing includes the earlier recording, so it must be the same after each failure and,
    // further down, after the successful run that replaces it.
    const std::vector<std::string> names = names_in(folder);
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        process_result r = host(f.arguments);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_EQ(file_text(out), "earlier");
        EXPECT_EQ(names_in(folder), names) << "no temporary file left";
    }
    // With the file gone the plug-in plays with its defaults, which is what the reference below is
    // rendered with.
    fs::remove(folder / "user" / "velloq" / "velloq.ini");

    process_result r = host({"play", tune, "--out", writer_path(out)});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_TRUE(wav.pcm == reference_render(tune, reference_options()));
    EXPECT_EQ(names_in(folder), names);
}

#ifndef _WIN32
// A name may take all the bytes the system allows in one (255 on Linux), although the
// recording's temporary file beside it adds to its name; characters of two and four bytes,
// four-byte ones being two UTF-16 units, are never cut in half.
TEST_F(host_program, out_names_up_to_the_systems_limit_take_the_recording)
{
    std::string tune = module("name.mmd0", song_lengths(med_format_mmd0, {500}, "Name"));
    std::vector<int16_t> expected = reference_render(tune, reference_options());
    ASSERT_FALSE(expected.empty());
    // Counts pieces, not bytes: 125 times a two-byte character gives 250 bytes, and .wav makes
    // 254.
    auto repeated = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; i++) text += piece;
        return text;
    };
    const std::string names[] = {
        std::string(237, 'a') + ".wav",                      // 241 bytes
        std::string(246, 'b') + ".wav",                      // 250
        std::string(251, 'c') + ".wav",                      // 255
        repeated("\xC3\xA9", 125) + ".wav",                  // 254: two-byte characters
        repeated("\xF0\x9F\x8E\xB5", 62) + ".wav",           // 252: four-byte characters
        "x" + repeated("\xF0\x9F\x8E\xB5", 62) + "y.wav",    // 254, the pairs at another place
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        std::vector<std::string> before = names_in(folder);
        // The path handed over is already absolute. Joining an absolute path to the folder
        // replaces the folder, so wav_path gives back just folder / name.
        std::string out = wav_path(folder / name);
        process_result r = host({"play", tune, "--out", out});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        wav_file wav = read_wav(out);
        ASSERT_TRUE(wav.valid) << wav.problem;
        EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
        before.push_back(name);
        // The two lists are compared in order, so the new name has to be moved to its sorted
        // place.
        std::sort(before.begin(), before.end());
        EXPECT_EQ(names_in(folder), before) << "the recording and nothing else is added";
    }
}
#endif

#ifndef _WIN32
// Interrupted (Ctrl-C) the host drops its recording and clears away its files; killed, it
// cannot, but what the user had stays whole either way: the earlier recording at --out and
// the settings file, which is never opened for writing.
TEST_F(host_program, interrupted_or_killed_play_leaves_the_users_files_as_they_were)
{
    user_settings_folder_guard user(writer_path(folder / "user"));
    ASSERT_TRUE(user.active);
    // The host inherits this folder as its temporary one, so what it makes there and takes away
    // again can be seen at the end.
    temporary_folder_guard temporary(folder / "tmp");
    fs::path ini = folder / "user" / "velloq" / "velloq.ini";
    fs::create_directories(ini.parent_path());
    const std::string settings = "[velloq]\nplay_all=0\n";
    ASSERT_TRUE(write_bytes_file(writer_path(ini), std::vector<uint8_t>(settings.begin(), settings.end())));
    fs::path out = folder / "earlier.wav";
    ASSERT_TRUE(write_bytes_file(writer_path(out), {'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // The time is moved back by a day. A write during the run would set it to the present, a
    // difference that shows however coarse the file system's clock is.
    const auto written_at = fs::last_write_time(ini) - std::chrono::hours(24);
    fs::last_write_time(ini, written_at);
    const std::vector<std::string> names = names_in(folder);
    struct {
        const char* signal;
        // 130 is 128 plus 2, the number of SIGINT, as shells report it.
        int exit_code;  // as timeout(1) hands it on; -1: ended by the signal
        bool cleared;   // the host could remove its own files
    } cases[] = {{"INT", 130, true}, {"KILL", -1, false}};
    // The order matters: the killed run may leave files behind, which the listing compared after
    // the interrupted run would show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // The demo lasts about 34 seconds and --realtime keeps the host at that pace, so after 3
        // seconds it is still in the middle of playing. timeout passes on the host's own exit
        // status instead of its own 124.
        process_result r =
            run_process({"/usr/bin/timeout", "--preserve-status", "-s", c.signal, "3", VELLOQ_HOST_FILE, "--plugin",
                         plugin, "play", VELLOQ_DEMO_FILE, "--out", writer_path(out), "--all", "--realtime"},
                        folder.string());
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_NE(r.out.find("playing:"), std::string::npos) << "stopped while playing\n" << r.out << r.err;
        EXPECT_EQ(file_text(out), "earlier");
        // --all turns play_all on for the run, yet the user's file must still say 0, also when the
        // host had no chance to put anything right.
        EXPECT_EQ(file_text(ini), settings);
        EXPECT_TRUE(fs::last_write_time(ini) == written_at) << "the settings file was written";
        if (!c.cleared) continue;
        EXPECT_TRUE(has_line(r.out, "interrupted")) << r.out;
        std::string dropped = "the recording is not kept, " + writer_path(out) + " is left as it was";
        EXPECT_NE(r.err.find(dropped), std::string::npos) << r.err;
        EXPECT_EQ(names_in(folder), names);
        EXPECT_TRUE(names_in(folder / "tmp").empty()) << "the private settings folder is removed";
    }
}
#endif

// The file starts with song 1, and the choice made in the info box then moves playback to song 2.
// The recording must hold song 2 alone, from its start to its end.
TEST_F(host_program, song_chosen_in_the_info_box_plays_from_its_start_to_its_end)
{
    std::string tune = module("choice.mmd1", song_lengths(med_format_mmd1, {3000, 2500, 2200}, "Choice"));
    std::string out = wav_path("choice.wav");
    process_result r = host({"play", tune, "--out", out, "--song", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(after(r.out, "songs: "), "3");
    // The list is printed while song 1 is still playing, before the choice is made. 2500 ms are
    // listed as 0:02.
    EXPECT_TRUE(has_line(r.out, "  Song 1  (0:03)  <- playing")) << r.out;
    EXPECT_TRUE(has_line(r.out, "  Song 2  (0:02)")) << r.out;
    EXPECT_TRUE(has_line(r.out, "song 2 chosen in the info box")) << r.out;
    EXPECT_TRUE(has_line(r.out, "title: Choice (2/3) (0:02, 2500 ms)")) << "re-read on the title update\n" << r.out;
    EXPECT_EQ(after(r.out, "title updates: "), "1");
    EXPECT_EQ(after(r.out, "end-of-stream messages: "), "1");
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    reference_options second;
    // Counted from 0, so 1 is the second song.
    second.start_song = 1;
    std::vector<int16_t> expected = reference_render(tune, second);
    EXPECT_TRUE(same_after_first_block(wav.pcm, expected)) << difference(wav.pcm, expected);
}

// Covers a number beyond the list and a file with one song, for which there is no list at all. The
// host must say which of the two it met instead of recording the wrong song.
TEST_F(host_program, song_choice_the_info_box_cannot_make_fails_clearly)
{
    struct {
        std::vector<int> songs;
        const char* song;
        const char* reason;
    } cases[] = {
        {{3000, 3000}, "3", "song 3 was asked for, but the info box lists 2 songs"},
        {{3000}, "2", "the info box shows no song list"},
    };
    for (const auto& c : cases) {
        std::string tune = module("few.mmd0", song_lengths(med_format_mmd0, c.songs, "Few"));
        std::string out = wav_path("few.wav");
        process_result r = host({"play", tune, "--out", out, "--song", c.song});
        EXPECT_EQ(r.exit_code, 1) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << "nothing was recorded";
    }
}

// Plays FILE from SEEK_MS through the host program and checks the recording: the rest of
// the song (give or take the last block), which is libxmp's rendering from the order's start
// with the frames before the time dropped.
void expect_recording_from(const process_result& r, const std::string& tune, const std::string& out, int seek_ms,
                           int length_ms)
{
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The host reads the output clock after the seek and prints both figures; they must be equal
    // to the millisecond.
    EXPECT_TRUE(has_line(r.out, "seek to " + std::to_string(seek_ms) + " ms: the output clock stands at " +
                                    std::to_string(seek_ms) + " ms"))
        << r.out;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    // 6000 ms left are 264,600 frames. One block of 576 either way is allowed, because the plug-in
    // renders in whole blocks and need not end exactly on the millisecond.
    EXPECT_NEAR((double)wav.pcm.size() / 2, (length_ms - seek_ms) * 44.1, 576) << "not the rest of the song";
    reference_options from;
    from.seek_ms = seek_ms;
    std::vector<int16_t> expected = reference_render(tune, from);
    EXPECT_TRUE(same_after_first_block(wav.pcm, expected)) << difference(wav.pcm, expected);
    int end = atoi(after(r.out, "end of stream at ").c_str());
    EXPECT_NEAR(end, length_ms, 14) << r.out;
}

TEST_F(host_program, seek_to_the_start_of_an_order_records_from_there)
{
    // Ten orders of one second each.
    med_module_design plan = song_lengths(med_format_mmd1, {10000}, "Seek");
    // A tenth of the song's rows in each block gives ten orders, so the time sought, 4000 ms, is
    // exactly where the fifth begins.
    plan.rows_per_block = plan.song_rows[0] / 10;
    std::string tune = module("seek.mmd1", plan);
    std::string out = wav_path("seek.wav");
    process_result r = host({"play", tune, "--out", out, "--seek", "4000"});
    expect_recording_from(r, tune, out, 4000, 10000);
}

// One block of 64 rows at 6 ticks and 125 BPM: 7680 ms in one order, a new note on every row.
med_module_design long_block_plan(void)
{
    med_module_design plan = song_lengths(med_format_mmd1, {1000}, "Long block");
    plan.tempo = 125;
    plan.ticks_per_row = 6;
    // These values replace the ones song_lengths worked out. A tick at 125 BPM lasts 2500 / 125 =
    // 20 ms, so 64 rows of 6 ticks make 64 * 120 = 7680 ms.
    plan.song_rows = {64};
    plan.rows_per_block = 64;
    std::vector<med_cell> cells(64 * (size_t)plan.channels);
    // Cells are stored row by row, so row * channels is the first channel. The pitch climbs
    // through twelve semitones and starts again, which makes a recording that is off by a row
    // differ from the reference.
    for (int row = 0; row < 64; row++) {
        cells[(size_t)row * plan.channels].note = med_note(plan.format, 60 + row % 12);
        cells[(size_t)row * plan.channels].instrument = 1;
    }
    plan.song_notes = {cells};
    return plan;
}

TEST_F(host_program, seek_in_the_middle_of_a_long_block_records_from_that_time)
{
    std::string tune = module("long-block.mmd1", long_block_plan());
    // A row lasts 120 ms, so 5000 ms falls inside row 41 and 1234 ms inside row 10. Neither can be
    // reached by jumping to an order or to a row.
    for (int seek_ms : {5000, 1234}) {
        SCOPED_TRACE(seek_ms);
        std::string out = wav_path("long-block-" + std::to_string(seek_ms) + ".wav");
        process_result r = host({"play", tune, "--out", out, "--seek", std::to_string(seek_ms)});
        expect_recording_from(r, tune, out, seek_ms, 7680);
    }
}

// Nothing the plug-in wrote before the seek was served reaches the recording: its first frame
// is the one a whole rendering has at the time sought.
TEST_F(host_program, seek_records_from_exactly_the_frame_a_whole_rendering_has_there)
{
    std::string tune = module("long-block.mmd1", long_block_plan());
    // Rendered from the beginning without any jump, in contrast to the reference in
    // expect_recording_from, which itself seeks.
    std::vector<int16_t> whole = reference_render(tune, reference_options());
    for (int seek_ms : {5000, 1234, 7}) {
        SCOPED_TRACE(seek_ms);
        std::string out = wav_path("exact-" + std::to_string(seek_ms) + ".wav");
        process_result r = host({"play", tune, "--out", out, "--seek", std::to_string(seek_ms)});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        wav_file wav = read_wav(out);
        ASSERT_TRUE(wav.valid) << wav.problem;
        // Rounded down to a whole frame: 1234 ms is frame 54419 and 7 ms is frame 308. The product
        // is formed in size_t, where it does not overflow.
        size_t first = (size_t)seek_ms * 44100 / 1000;
        std::vector<int16_t> expected(whole.begin() + (ptrdiff_t)first * 2, whole.end());
        EXPECT_NEAR((double)wav.pcm.size(), (double)expected.size(), 576 * 2) << difference(wav.pcm, expected);
        size_t n = wav.pcm.size() < expected.size() ? wav.pcm.size() : expected.size();
        // Makes sure that more than half a second of stereo is compared, so a nearly empty
        // recording cannot pass.
        ASSERT_GT(n, 44100u);
        // The comparison starts with the very first sample. No block is left out, so even a few
        // frames from before the seek would show.
        EXPECT_TRUE(std::equal(wav.pcm.begin(), wav.pcm.begin() + (ptrdiff_t)n, expected.begin()))
            << difference(std::vector<int16_t>(wav.pcm.begin(), wav.pcm.begin() + (ptrdiff_t)n),
                          std::vector<int16_t>(expected.begin(), expected.begin() + (ptrdiff_t)n));
    }
}

TEST_F(host_program, seek_into_corpus_modules_records_from_that_time)
{
    fs::path corpus = fs::path(VELLOQ_CORPUS_DIR) / "med";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus.string();
    // Modules of long patterns; each time lies within a pattern.
    struct {
        const char* file;
        int length_ms, seek_ms;
    } cases[] = {{"hold.med", 7680, 5111}, {"Inertiaload-1.med", 42240, 30007}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string tune = (corpus / c.file).string();
        if (!fs::exists(tune)) GTEST_SKIP() << tune << " is not in the corpus";
        // Older or newer builds of libxmp may not read these files. Trying the load first turns
        // that into a skip instead of a failure blamed on the seek.
        xmp_context probe = xmp_create_context();
        int loaded = xmp_load_module(probe, (char*)tune.c_str());
        if (loaded == 0) xmp_release_module(probe);
        xmp_free_context(probe);
        if (loaded != 0) GTEST_SKIP() << "this libxmp does not load " << c.file;
        std::string out = wav_path(std::string(c.file) + ".wav");
        process_result r = host({"play", tune, "--out", out, "--seek", std::to_string(c.seek_ms)});
        expect_recording_from(r, tune, out, c.seek_ms, c.length_ms);
    }
}

// A seek at or past the end has nothing to record from: it is refused the same way whether
// or not the plug-in has rendered to the end by the time it would be posted (a short song
// has, a long one has not). A seek just before the end is still served.
TEST_F(host_program, seek_at_or_past_the_end_is_refused_every_time)
{
    temporary_folder_guard temporary(folder / "tmp");
    std::string short_tune = module("short.mmd1", song_lengths(med_format_mmd1, {1000}, "Short"));
    std::string long_tune = module("long.mmd1", song_lengths(med_format_mmd1, {8000}, "Long"));
    std::string two = module("two.mmd1", song_lengths(med_format_mmd1, {1000, 1000}, "Two"));
    struct {
        const char* name;
        std::string tune;
        // 2147483647 is the largest value a 32-bit int holds, so any sum formed with it on the way
        // to the refusal would overflow.
        int seek_ms;
        bool all;
        int length_ms;
        bool served;
    } cases[] = {
        {"at the end of a song shorter than the buffer", short_tune, 1000, false, 1000, false},
        {"past the end of a song shorter than the buffer", short_tune, 1500, false, 1000, false},
        {"at the end of a song longer than the buffer", long_tune, 8000, false, 8000, false},
        {"past the end of a song longer than the buffer", long_tune, 2147483647, false, 8000, false},
        {"at the end of the whole file", two, 2000, true, 2000, false},
        {"just before the end", long_tune, 7999, false, 8000, true},
    };
    for (const auto& c : cases) {
        // How far the plug-in has got when the seek comes up depends on timing. Three runs give a
        // refusal that depends on it more chances to show.
        for (int run = 0; run < 3; run++) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run + 1));
            std::string out = wav_path("end.wav");
            // Removes the recording a served case may have left, so the checks below speak about
            // this run alone.
            fs::remove(out);
            std::vector<std::string> arguments = {"play", c.tune, "--out", out, "--seek", std::to_string(c.seek_ms)};
            if (c.all) arguments.push_back("--all");
            process_result r = host(arguments);
            if (c.served) {
                EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
                EXPECT_TRUE(fs::exists(out));
                continue;
            }
            EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
            std::string refusal = "--seek " + std::to_string(c.seek_ms) + " ms is at or past the end (" +
                                  std::to_string(c.length_ms) + " ms)";
            EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
            // The refusal has to come before the seek is sent, so the line reporting a seek must
            // be missing.
            EXPECT_EQ(r.out.find("seek to"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out)) << "nothing is recorded";
        }
    }
}

// Pauses twice, at 1000 ms for 150 ms and at 2500 ms for 50 ms. The complete recording must equal
// a rendering without pauses, which rules out both lost audio and silence put in for the wait.
TEST_F(host_program, pause_holds_the_clock_and_loses_no_audio)
{
    std::string tune = module("pause.mmd0", song_lengths(med_format_mmd0, {3000}, "Pause"));
    std::string out = wav_path("pause.wav");
    process_result r = host({"play", tune, "--out", out, "--pause-at", "1000:150", "--pause-at", "2500:50"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "paused at 1000 ms for 150 ms: is-paused 1, clock held, resumed yes")) << r.out;
    EXPECT_TRUE(has_line(r.out, "paused at 2500 ms for 50 ms: is-paused 1, clock held, resumed yes")) << r.out;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_TRUE(wav.pcm == reference_render(tune, reference_options()));
}

// One way for a recording to end, with the song length, the options and the outcome expected.
// frames is the exact size of a recording that is cut short.
struct limit_case {
    const char* name;
    std::vector<std::string> options;
    int song_ms;
    int64_t frames;    // what the file holds; -1: the whole song
    int exit_code;
    const char* line;  // what the host says about the end; empty: nothing about a limit
};

class host_limit : public host_program, public ::testing::WithParamInterface<limit_case> {};

// The recording ends where its limit falls, in a file whose header tells its true size;
// reaching the file format's limit is a failure, a chosen length is not.
TEST_P(host_limit, recording_stops_at_its_limit_in_a_valid_file)
{
    const limit_case& c = GetParam();
    std::string tune = module("long.mmd1", song_lengths(med_format_mmd1, {c.song_ms}, "Long"));
    std::string out = wav_path("long.wav");
    // Unlike a failed run, even the case that exits with 1 for reaching the format's limit
    // replaces the earlier file, since what was recorded is whole up to that point.
    ASSERT_TRUE(write_bytes_file(out, {'e', 'a', 'r', 'l', 'i', 'e', 'r'}));  // replaced by a whole file
    std::vector<std::string> arguments = {"play", tune, "--out", out};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    process_result r = host(arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    // A failure is explained on the error stream and a chosen limit in the normal output. A song
    // that ends before its limit must not mention stopping at all.
    if (c.exit_code != 0) EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    else if (c.line[0]) EXPECT_TRUE(has_line(r.out, c.line)) << r.out;
    else EXPECT_EQ(r.out.find("stopped"), std::string::npos) << r.out;
    bool cut = c.frames >= 0;
    // The message is sent when the plug-in reaches the end by itself. When the recording is cut,
    // the host stops it first, so none arrives.
    EXPECT_EQ(after(r.out, "end-of-stream messages: "), cut ? "0" : "1") << "the host stopped the plug-in";
    EXPECT_NE(after(r.out, "output: opened 1, closed 1, "), "<none>") << r.out;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    // A cut case renders only as many frames as it needs, since its song may last ten minutes.
    std::vector<int16_t> expected = cut ? reference_render_frames(tune, reference_options(), c.frames)
                                        : reference_render(tune, reference_options());
    if (cut) {
        EXPECT_EQ((int64_t)wav.pcm.size(), c.frames * 2);
        // The reference may run past the limit, so it is trimmed to the exact frame.
        if (expected.size() > (size_t)c.frames * 2) expected.resize((size_t)c.frames * 2);
    }
    EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
}

// With 100000 bytes allowed, 25000 frames of 4 bytes fit, about 0.57 s and so 0:00 in the message.
// Five seconds would need 220500 frames, so in the last case the format's limit comes first.
INSTANTIATE_TEST_SUITE_P(
    ends, host_limit,
    ::testing::Values(
        limit_case{"max_seconds", {"--max-seconds", "2"}, 600000, 2 * 44100, 0, "stopped after 2 s of audio (--max-seconds)"},
        limit_case{"max_seconds_realtime", {"--max-seconds", "1", "--realtime"}, 5000, 44100, 0,
                   "stopped after 1 s of audio (--max-seconds)"},
        limit_case{"max_seconds_past_the_end", {"--max-seconds", "9"}, 1500, -1, 0, ""},
        // 100002 bytes hold 25000 whole frames and half of one more.
        limit_case{"format_limit", {"--max-wav-bytes", "100002"}, 600000, 25000, 1,
                   "velloq_host: stopped at the largest size a WAV file can describe: 100000 bytes of audio (0:00); "
                   "the file ends there"},
        limit_case{"format_limit_before_max_seconds", {"--max-wav-bytes", "100000", "--max-seconds", "5"}, 600000,
                   25000, 1, "stopped at the largest size a WAV file can describe"}),
    [](const ::testing::TestParamInfo<limit_case>& info) { return std::string(info.param.name); });

// Zero, a negative number, a fraction and a word are all turned away. Exit code 2 marks a bad
// command line, against the 1 of a run that failed.
TEST_F(host_program, max_seconds_takes_a_whole_positive_number)
{
    std::string tune = module("short.mmd0", song_lengths(med_format_mmd0, {500}, "Short"));
    for (const char* value : {"0", "-1", "1.5", "x"}) {
        process_result r = host({"play", tune, "--out", wav_path("short.wav"), "--max-seconds", value});
        EXPECT_EQ(r.exit_code, 2) << value << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(std::string("bad value for --max-seconds: ") + value), std::string::npos) << r.err;
    }
}

// --all gives the plug-in the settings it would read (the user's own file once it exists, else
// the one beside the plug-in) with "play every song" on, through a folder of the run's own:
// the file is left byte for byte and never written, whatever its form, and the run's folder
// is gone afterwards.
TEST_F(host_program, all_plays_every_song_with_the_users_other_settings_and_leaves_the_file_alone)
{
    struct {
        const char* name;
        bool user_file;
        std::string settings;
        // The value expected at the plug-in, not always one in the file: where the key is missing
        // from the velloq section or the section itself is missing, it is 100. The 10 under
        // [other] must have no effect.
        int separation;  // what the plug-in reads from it
    } cases[] = {
        {"beside the plug-in", false, "[other]\nkeep=1\n[velloq]\nseparation=100\nplay_all=0\n", 100},
        {"the user's own", true, "[velloq]\nplay_all=0\nseparation=40\n[other]\nplay_all=0\n", 40},
        {"led by a byte order mark", true, "\xEF\xBB\xBF[velloq]\r\nseparation=60\r\nplay_all=0\r\n", 60},
        {"the key without a value", true, "[Velloq]\n play_all \n", 100},
        {"no velloq section", true, "[other]\nseparation=10\n", 100},
    };
    temporary_folder_guard temporary(folder / "tmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user_settings_folder_guard user(writer_path(folder / "user"));
        ASSERT_TRUE(user.active);
        // The user's folder is empty in the first case, so there the file beside the plug-in is
        // the one that counts.
        fs::path ini = c.user_file ? folder / "user" / "velloq" / "velloq.ini" : folder / "velloq.ini";
        fs::create_directories(ini.parent_path());
        ASSERT_TRUE(write_bytes_file(writer_path(ini), std::vector<uint8_t>(c.settings.begin(), c.settings.end())));
        const auto written_at = fs::last_write_time(ini) - std::chrono::hours(24);
        fs::last_write_time(ini, written_at);
        std::string out = wav_path("demo.wav");
        process_result r = host({"play", VELLOQ_DEMO_FILE, "--out", out, "--all"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(after(r.out, "title: "), "Quaverly demo (0:34, 34560 ms)") << "no song number, the whole length";
        // One update for each change of song: two here, 39 for the forty songs further down.
        EXPECT_EQ(after(r.out, "title updates: "), "2");
        EXPECT_EQ(after(r.out, "end-of-stream messages: "), "1");
        wav_file wav = read_wav(out);
        ASSERT_TRUE(wav.valid) << wav.problem;
        // Built from the expected separation, with play-all switched on afterwards, so a run that
        // lost the user's other settings gives different samples.
        reference_options all = reference_options_for_file(VELLOQ_DEMO_FILE, c.separation, 0);
        all.play_all = true;
        std::vector<int16_t> expected = reference_render(VELLOQ_DEMO_FILE, all);
        EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);

        EXPECT_TRUE(file_text(ini) == c.settings) << "the settings file is as it was";
        EXPECT_TRUE(fs::last_write_time(ini) == written_at) << "the settings file was written";
        EXPECT_TRUE(names_in(folder / "tmp").empty()) << "the run's own settings folder is removed";
        // The next case may put its file in the other place, and this one must not be found there
        // then.
        fs::remove(ini);
    }
}

#ifndef _WIN32
// The plug-in reads the file beside it only while that file's path fits its buffer of 260
// units: from a folder of up to 248 characters. --all copies what the plug-in would read, so
// beyond that it copies nothing and the plug-in's defaults play.
TEST_F(host_program, all_copies_the_file_beside_the_plugin_only_where_the_plugin_reads_it)
{
    temporary_folder_guard temporary(folder / "tmp");
    user_settings_folder_guard user(writer_path(folder / "user"));  // no file of the user's own
    ASSERT_TRUE(user.active);
    std::string tune = module("two.mmd1", song_lengths(med_format_mmd1, {1000, 1000}, "Two"));
    struct {
        // "/velloq.ini" adds 11 characters: 248 + 11 = 259, which with the terminator fills the
        // 260 units exactly. One character more in the folder and the path no longer fits.
        size_t folder_length;
        // The file asks for 0. Where it is read, 0 plays; where it is too deep, the default of 100
        // does.
        int separation;  // what plays
    } cases[] = {{248, 0}, {249, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder_length);
        // What is left for the last folder's name once the test's own path and one separator are
        // taken off. The assertion below confirms the sum.
        size_t name_length = c.folder_length - folder.string().size() - 1;
        fs::path place = folder / std::string(name_length, (char)('a' + c.folder_length % 26));
        ASSERT_EQ(place.string().size(), c.folder_length);
        fs::create_directory(place);
        fs::path library = place / fs::path(plugin).filename();
        fs::copy_file(plugin, library);
        std::string settings = "[velloq]\nseparation=0\n";
        ASSERT_TRUE(write_bytes_file(writer_path(place / "velloq.ini"),
                                     std::vector<uint8_t>(settings.begin(), settings.end())));
        std::string out = wav_path("two.wav");
        process_result r = run_process(
            {VELLOQ_HOST_FILE, "--plugin", library.string(), "play", tune, "--out", out, "--all"}, folder.string());
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(after(r.out, "title updates: "), "1");
        wav_file wav = read_wav(out);
        ASSERT_TRUE(wav.valid) << wav.problem;
        reference_options all = reference_options_for_file(tune, c.separation, 0);
        all.play_all = true;
        std::vector<int16_t> expected = reference_render(tune, all);
        // 100 - separation is the other of the two outcomes. If both rendered alike, the
        // comparison below could not tell whether the file had been read.
        reference_options other = reference_options_for_file(tune, 100 - c.separation, 0);
        other.play_all = true;
        ASSERT_FALSE(expected == reference_render(tune, other)) << "the separation is heard";
        EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
        EXPECT_EQ(file_text(place / "velloq.ini"), settings);
        EXPECT_TRUE(names_in(folder / "tmp").empty()) << "the run's own settings folder is removed";
    }
}

// The plug-in names its settings files within 1,023 characters, so the private folder's
// file, TMPDIR + "/velloq_host-XXXXXX/velloq/velloq.ini", must be no longer: --all then takes
// effect, or the run fails and says why; either way nothing is left in TMPDIR.
TEST_F(host_program, all_takes_effect_or_fails_with_a_temporary_folder_at_the_plugins_limit)
{
    std::string tune = module("two.mmd1", song_lengths(med_format_mmd1, {1000, 1000}, "Two"));
    // The fixed part has 37 characters, which leaves 986 for the temporary folder. The loop tries
    // this length and the next one.
    const size_t longest = 1023 - std::string("/velloq_host-XXXXXX/velloq/velloq.ini").size();
    for (size_t length : {longest, longest + 1}) {
        SCOPED_TRACE(length);
        // Folders of at most 200 characters down to the length wanted.
        fs::path temporary_path = folder / ("t" + std::to_string(length));
        while (temporary_path.string().size() < length) {
            // The 1 is for the separator that the append puts in. The loop runs only while the
            // path is shorter than wanted, so the subtraction does not go below 0.
            size_t left = length - temporary_path.string().size() - 1;
            temporary_path /= std::string(left < 200 ? left : 200, 'd');
        }
        ASSERT_EQ(temporary_path.string().size(), length);
        // Creates the whole chain of folders and points the variable at it; it must come after the
        // path has its final length.
        temporary_folder_guard temporary(temporary_path);
        std::string out = wav_path("two.wav");
        fs::remove(out);
        process_result r = host({"play", tune, "--out", out, "--all"});
        if (length == longest) {
            ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_EQ(after(r.out, "title: "), "Two (0:02, 2000 ms)") << "every song plays";
            EXPECT_EQ(after(r.out, "title updates: "), "1");
        } else {
            EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("--all: the temporary folder's path (TMPDIR) is too long"), std::string::npos)
                << r.err;
            EXPECT_FALSE(fs::exists(out));
        }
        // Holds for both lengths: a run that succeeds cleans up, and one that refuses leaves no
        // half-made folder.
        EXPECT_TRUE(names_in(temporary_path).empty()) << "the run's own settings folder is removed";
    }
}

// On a system where file names are plain bytes, a folder may have a name that is no text at all.
// The host has to say so instead of letting the plug-in miss its settings in silence.
TEST_F(host_program, all_with_a_temporary_folder_named_in_no_valid_utf8_fails_and_leaves_nothing)
{
    std::string tune = module("two.mmd1", song_lengths(med_format_mmd1, {1000, 1000}, "Two"));
    // The byte 0xFF does not occur in valid UTF-8 at any position.
    fs::path bad = folder / "tmp\xFF";
    temporary_folder_guard temporary(bad);
    // The guard has already created the odd folder, so it is part of the listing.
    const std::vector<std::string> names = names_in(folder);
    std::string out = wav_path("two.wav");
    process_result r = host({"play", tune, "--out", out, "--all"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("--all: the temporary folder's name (TMPDIR) is not valid UTF-8"), std::string::npos)
        << r.err;
    EXPECT_TRUE(names_in(bad).empty()) << "no private folder is left";
    EXPECT_EQ(names_in(folder), names) << "no temporary recording is left";
}
#endif

TEST_F(host_program, forty_songs_are_listed_and_each_plays)
{
    // More songs than libxmp before 4.6 kept (16); each song has a tone of its own. The first is
    // long enough for the info box's choice to be served while it plays.
    std::vector<int> lengths(40, 1000);
    lengths[0] = 5000;
    std::string tune = module("forty.mmd1", song_lengths(med_format_mmd1, lengths, "Forty"));
    std::string out = wav_path("forty.wav");
    process_result r = host({"play", tune, "--out", out, "--song", "40"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(after(r.out, "songs: "), "40");
    EXPECT_TRUE(has_line(r.out, "  Song 40  (0:01)")) << r.out;
    EXPECT_TRUE(has_line(r.out, "title: Forty (40/40) (0:01, 1000 ms)")) << r.out;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    reference_options last;
    // Song 40, counted from 0.
    last.start_song = 39;
    std::vector<int16_t> expected = reference_render(tune, last);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(same_after_first_block(wav.pcm, expected)) << difference(wav.pcm, expected);

    r = host({"play", tune, "--out", out, "--all"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // 5000 ms and 39 times 1000 ms make 44000 ms, or 0:44.
    EXPECT_EQ(after(r.out, "title: "), "Forty (0:44, 44000 ms)");
    EXPECT_EQ(after(r.out, "title updates: "), "39");
    wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    reference_options all;
    all.play_all = true;
    expected = reference_render(tune, all);
    // Every song ends within its last block of 576 frames.
    EXPECT_NEAR((double)expected.size() / 2, 44.0 * 44100, 40 * 576);
    EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
}

// The hooks stand between the plug-in and the output. One test effect doubles the audio and the
// other removes all of it, which shows that the plug-in goes by the amount an effect returns and
// not by the amount it rendered.
TEST_F(host_program, dsp_and_visualisation_hooks_see_every_block)
{
    std::string tune = module("hooks.mmd1", song_lengths(med_format_mmd1, {1000}, "Hooks"));
    std::vector<int16_t> expected = reference_render(tune, reference_options());
    // The reference must consist of whole blocks, or the block count worked out below would leave
    // out a part.
    ASSERT_EQ(expected.size() % (576 * 2), 0u);
    int blocks = (int)(expected.size() / (576 * 2));

    std::string out = wav_path("double.wav");
    process_result r = host({"play", tune, "--out", out, "--dsp", "double", "--vis"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    ASSERT_EQ(wav.pcm.size(), expected.size() * 2);
    bool doubled = true;
    // Frame f of the original has to appear twice in a row, at samples 4f and 4f + 2 for the left
    // side and one further for the right. The loop ends at the first mismatch.
    for (size_t f = 0; f < expected.size() / 2 && doubled; f++)
        for (int copy = 0; copy < 2; copy++)
            doubled = doubled && wav.pcm[4 * f + 2 * copy] == expected[2 * f] &&
                      wav.pcm[4 * f + 2 * copy + 1] == expected[2 * f + 1];
    EXPECT_TRUE(doubled) << "every frame twice, in order";
    EXPECT_EQ(after(r.out, "dsp: "), std::to_string(blocks) + " blocks (0 with bad arguments)");
    EXPECT_EQ(after(r.out, "visualisation: init 1 (latency 2000 ms, 44100 Hz), set info 1 (44100 Hz, 2 channels), "),
              "de-init 1, add-PCM " + std::to_string(blocks) + " + " + std::to_string(blocks) + " blocks")
        << "quit after the stop ends nothing more" << r.out;

    // With every block removed the output gets nothing, yet the end of the stream must still be
    // reported, and the result is a valid file without samples.
    std::string dropped = wav_path("drop.wav");
    r = host({"play", tune, "--out", dropped, "--dsp", "drop"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(after(r.out, "end-of-stream messages: "), "1");
    wav = read_wav(dropped);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_TRUE(wav.pcm.empty());
}

// Volume is held to 0 to 255 and pan to -127 to 127; the last case lies inside both ranges and
// must pass unchanged.
TEST_F(host_program, volume_and_pan_reach_the_output_clamped)
{
    std::string tune = module("level.mmd0", song_lengths(med_format_mmd0, {500}, "Level"));
    struct {
        const char* volume;
        const char* pan;
        const char* output_keeps;
    } cases[] = {{"300", "-200", "volume 255, pan -127"}, {"-5", "200", "volume 0, pan 127"}, {"77", "-3", "volume 77, pan -3"}};
    for (const auto& c : cases) {
        process_result r = host({"play", tune, "--out", wav_path("level.wav"), "--volume", c.volume, "--pan", c.pan});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        // The newline makes the match reach the end of the line, so a pan of -3 is not confirmed
        // by a longer number that starts the same way.
        EXPECT_NE(r.out.find(std::string(c.output_keeps) + "\n"), std::string::npos) << c.volume << " " << c.pan << "\n"
                                                                                   << r.out;
    }
}

// ---- dialogs -------------------------------------------------------------------------------

TEST_F(host_program, settings_dialog_driven_by_the_host_changes_what_info_shows)
{
    std::string tune = module("settings.mmd1", song_lengths(med_format_mmd1, {2000, 3000}, "Set"));
    process_result r = host({"info", tune});
    EXPECT_TRUE(has_line(r.out, tune + "\tSet (1/2)\t0:02 (2000 ms)")) << r.out;

    // The host confirms the dialog with play-all ticked. The run of info that follows is a new
    // process, so the choice can reach it only through the settings file.
    r = host({"settings", "--play-all", "on"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "settings confirmed"));
    r = host({"info", tune});
    // With play-all on the title loses its number, and the time is the sum of both songs, 2000 +
    // 3000 ms.
    EXPECT_TRUE(has_line(r.out, tune + "\tSet\t0:05 (5000 ms)")) << r.out;

    r = host({"settings", "--auto-close"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("id 2104 at 12,130 size 250x18 style 0x50010003 checked \"Play every song in the file\""),
              std::string::npos)
        << r.out;
}

// Energy of one channel's content above a frequency, from a plain DFT over windows of 2048
// frames spread through the recording.
double energy_above(const std::vector<int16_t>& pcm, double hz)
{
    const int n = 2048;
    const double pi = 3.14159265358979323846;
    double energy = 0;
    size_t frames = pcm.size() / 2;
    // The windows start an eighth of the recording apart, but at least one window length, so a
    // recording of less than 16384 frames is read window after window. One shorter than 2048
    // frames gives 0.
    for (size_t start = 0; start + n <= frames; start += frames / 8 > (size_t)n ? frames / 8 : (size_t)n) {
        // A bin is 44100 / 2048 = 21.5 Hz wide. 8000 Hz falls in bin 371 after rounding down, so
        // the sum begins a little below the frequency asked for.
        for (int k = (int)(hz * n / 44100); k < n / 2; k++) {
            double re = 0, im = 0;
            for (int i = 0; i < n; i++) {
                // Left and right are added together, so content that is opposite on the two sides
                // cancels out and is not counted.
                double v = pcm[2 * (start + (size_t)i)] + pcm[2 * (start + (size_t)i) + 1];
                re += v * cos(2 * pi * k * i / n);
                im -= v * sin(2 * pi * k * i / n);
            }
            // The sum is not scaled in any way; only the ratio of two recordings of the same
            // length means something.
            energy += re * re + im * im;
        }
    }
    return energy;
}

// A protected install: the settings chosen in the dialog come back when the plug-in is
// loaded again, by the next run of the host, and are what the next file plays with.
TEST_F(host_program, settings_chosen_in_a_plugin_folder_that_cannot_be_written_come_back)
{
    user_settings_folder_guard user(writer_path(folder / "user"));
    ASSERT_TRUE(user.active);
    // A folder sits where the plug-in's own settings file would go, so opening that file for
    // writing fails even for a user with full rights.
    ASSERT_TRUE(fs::create_directory(folder / "velloq.ini"));  // no file can be written there
    med_module_design plan = song_lengths(med_format_mmd2, {1000}, "Wide");
    plan.echo_type = 1;
    plan.stereo_separation = 2;
    plan.track_pans = true;
    plan.track_pan_values = {-12, 10, 4, -6};
    std::string tune = module("wide.mmd2", plan);

    process_result r = host({"settings", "--separation", "50", "--filter", "on"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "settings confirmed")) << r.out;
    // The settings must have gone to the user's folder instead; the next run finds them there.
    EXPECT_TRUE(fs::is_regular_file(folder / "user" / "velloq" / "velloq.ini"));

    std::string out = wav_path("wide.wav");
    r = host({"play", tune, "--out", out});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    wav_file wav = read_wav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;
    // Takes the chosen 50 and the filter together with what the file itself asks for, including
    // its echo. The separation of 2 in the file turns the 50 into 25.
    reference_options expected = reference_options_for_file(tune, 50, 1);
    EXPECT_EQ(expected.mix, 25) << "the file's own separation halves the setting";
    std::vector<int16_t> reference = reference_render(tune, expected);
    EXPECT_TRUE(wav.pcm == reference) << difference(wav.pcm, reference);
}

// Real modules at a separation of 50: what libxmp renders with the module's own pans and the
// mixer at 50, scaled by the file's own separation; and the filter takes the treble down.
TEST_F(host_program, real_modules_play_at_the_chosen_separation_and_the_filter_is_heard)
{
    fs::path corpus = VELLOQ_CORPUS_DIR;
    if (!fs::is_directory(corpus / "med")) GTEST_SKIP() << "no module corpus at " << corpus.string();
    user_settings_folder_guard user(writer_path(folder / "user"));
    process_result r = host({"settings", "--separation", "50"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> files;
    // The modules of a minute or less: the long ones add minutes and no other case.
    for (auto& entry : fs::directory_iterator(corpus / "med")) {
        // The libxmp calls are there to find the length of the first song, and files that do not
        // load are left out. The 60000 ms limit keeps the list to short modules.
        if (!entry.is_regular_file()) continue;
        xmp_context context = xmp_create_context();
        if (xmp_load_module(context, (char*)entry.path().string().c_str()) == 0) {
            xmp_module_info info;
            memset(&info, 0, sizeof info);
            xmp_get_module_info(context, &info);
            if (info.num_sequences > 0 && info.seq_data[0].duration <= 60000) files.push_back(entry.path().string());
        }
        xmp_free_context(context);
    }
    // A directory is read in no fixed order; sorting makes the choice of the treble file the same
    // on each run.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 3u);
    std::string treble_file;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string out = wav_path("real.wav");
        r = host({"play", file, "--out", out});
        if (r.exit_code != 0) continue;  // a file the plug-in refuses has no recording to compare
        wav_file wav = read_wav(out);
        ASSERT_TRUE(wav.valid) << wav.problem;
        std::vector<int16_t> expected = reference_render(file, reference_options_for_file(file, 50, 0));
        EXPECT_TRUE(wav.pcm == expected) << difference(wav.pcm, expected);
        // Takes the first recording of more than a second that has sound above 8 kHz. The filter
        // can be judged only on a file with treble to lose.
        if (treble_file.empty() && wav.pcm.size() > 44100 * 2 && energy_above(wav.pcm, 8000) > 0) treble_file = file;
    }
    ASSERT_FALSE(treble_file.empty()) << "no real module with sound above 8 kHz";

    std::string off_wav = wav_path("off.wav"), on_wav = wav_path("on.wav");
    ASSERT_EQ(host({"play", treble_file, "--out", off_wav}).exit_code, 0);
    // A second run of the dialog changes the filter between two recordings of the same file, so
    // the filter is what they differ by.
    r = host({"settings", "--filter", "on"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ASSERT_EQ(host({"play", treble_file, "--out", on_wav}).exit_code, 0);
    double off = energy_above(read_wav(off_wav).pcm, 8000);
    double on = energy_above(read_wav(on_wav).pcm, 8000);
    ASSERT_GT(off, 0);
    // Energies are compared, hence 10 and not 20 before the logarithm: -6 dB means that about a
    // quarter of the energy is left.
    EXPECT_LE(10 * log10(on / off), -6.0) << treble_file;
}

// The box must work for a file that is merely selected. It then describes the file's first song
// and lists them all, but cannot start one. For another format a warning takes the place of the
// whole dialog.
TEST_F(host_program, info_box_shows_a_file_that_is_not_playing_and_warns_about_other_formats)
{
    med_module_design plan = song_lengths(med_format_mmd2, {125000, 3000}, "Boxed");
    plan.annotation = "A comment";
    std::string tune = module("boxed.mmd2", plan);
    process_result r = host({"infobox", tune, "--auto-close"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "dialog \"OctaMED module\": 5 controls")) << r.out;
    // 125000 ms are 2:05. The list counts songs from 1 for the reader, while the data stored with
    // each item counts from 0.
    for (const char* line : {"      | Title: Boxed (1/2)", "      | Songs: 2", "      | Length: 2:05", "      | A comment",
                             "      item 0: \"Song 1  (2:05)\" data 0 selected", "      item 1: \"Song 2  (0:03)\" data 1"})
        EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("id 2003 at 260,192 size 110x22 style 0x58010000 disabled \"Play this song\""),
              std::string::npos)
        << "the play button is only for the playing file\n" << r.out;

    r = host({"infobox", bytes_file("other.mod", write_protracker_module()), "--auto-close"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "message box \"Quaverly\":")) << r.out;
    EXPECT_TRUE(has_line(r.out, "      | This file is not a MED or OctaMED module.")) << r.out;
    EXPECT_EQ(r.out.find("dialog \""), std::string::npos) << "no dialog follows the warning";
}

// The about text goes out as a message box, which the host prints line by line and closes by
// itself with --auto-close.
TEST_F(host_program, about_box_shows_the_about_text)
{
    process_result r = host({"about", "--auto-close"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "message box \"About Quaverly\":")) << r.out;
    EXPECT_TRUE(has_line(r.out, "      | Quaverly 1.0")) << r.out;
    EXPECT_TRUE(has_line(r.out, "      | MIDI-out instruments are not rendered as Amiga audio.")) << r.out;
}

}  // namespace
