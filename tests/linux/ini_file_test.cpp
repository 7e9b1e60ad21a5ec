// The Linux settings-file facility: the Windows profile functions' integer rule and lookups,
// and writes that change one value and keep every other byte.
#include <gtest/gtest.h>
#include <limits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <memory>

#include "platform/linux/file_faults.h"
#include "platform/platform.h"
#include "support/bounded_call.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"

namespace {

// One key written alone: 0 when written, -1 otherwise.
int write_key(const char16_t* path, const char16_t* section, const char16_t* key, const char16_t* value)
{
    platform_ini_value one = {key, value};
    return platform_ini_write_values(path, section, &one, 1) == platform_ok ? 0 : -1;
}

struct IniFile : ::testing::Test {
    scratch_folder scratch;
    std::string folder;
    std::string file;
    std::u16string path;
    void SetUp() override
    {
        folder = scratch.path;
        ASSERT_FALSE(folder.empty());
        file = scratch.file("velloq.ini");
        path = utf16_path(file);
    }
    int read(const char16_t* section, const char16_t* key, int fallback = -777)
    {
        return platform_ini_read_int(path.c_str(), section, key, fallback);
    }
    int write(const char16_t* section, const char16_t* key, const char16_t* value)
    {
        return write_key(path.c_str(), section, key, value);
    }
};

struct read_case {
    const char* content;  // null: no file at all
    const char16_t* section;
    const char16_t* key;
    int expected;
};

TEST_F(IniFile, ReadsIntegersByTheProfileRules)
{
    const read_case cases[] = {
        {nullptr, u"velloq", u"separation", -777},
        {"", u"velloq", u"separation", -777},
        {"[other]\r\nseparation=5\r\n", u"velloq", u"separation", -777},
        {"[velloq]\r\ninterpolation=2\r\n", u"velloq", u"separation", -777},
        {"[velloq]\r\nseparation=80\r\n", u"velloq", u"separation", 80},
        {"[VellOQ]\nSEPARATION=70\n", u"velloq", u"separation", 70},
        {"  [ velloq ]  \n\t separation \t=\t 42  \n", u"velloq", u"separation", 42},
        {"[velloq]\nseparation=abc\n", u"velloq", u"separation", 0},
        {"[velloq]\nseparation=12abc\n", u"velloq", u"separation", 12},
        {"[velloq]\nseparation=  -0012x\n", u"velloq", u"separation", -12},
        {"[velloq]\nseparation=+7\n", u"velloq", u"separation", 7},
        {"[velloq]\nseparation=-\n", u"velloq", u"separation", 0},
        {"[velloq]\nseparation=1.9\n", u"velloq", u"separation", 1},
        {"[velloq]\nseparation=\"33\"\n", u"velloq", u"separation", 33},
        {"[velloq]\nseparation=\n", u"velloq", u"separation", -777},
        {"[velloq]\nseparation=   \n", u"velloq", u"separation", -777},
        {"[velloq]\nseparation=4294967295\n", u"velloq", u"separation", -1},
        {"[velloq]\nseparation=2147483648\n", u"velloq", u"separation", INT_MIN},
        {"[velloq]\nseparation\n", u"velloq", u"separation", -777},
        {"[velloq]\n;separation=9\n", u"velloq", u"separation", -777},
        {"[velloq]\nseparation=1\nseparation=2\n", u"velloq", u"separation", 1},
        {"[velloq]\na=1\n[other]\nb=5\n[VELLOQ]\nb=2\n", u"velloq", u"b", 2},
        {"[velloq]\nseparation=9", u"velloq", u"separation", 9},
        {"\xEF\xBB\xBF[velloq]\r\nplay_all=1\r\n", u"velloq", u"play_all", 1},
        {"[velloq]\nsep=3\nseparation_x=4\n", u"velloq", u"separation", -777},
        {"[velloq2]\nseparation=3\n", u"velloq", u"separation", -777},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        unlink(file.c_str());
        if (c.content) {
            ASSERT_TRUE(write_text_file(file, c.content));
        }
        EXPECT_EQ(read(c.section, c.key), c.expected);
    }
}

TEST_F(IniFile, ReadingWithoutAPathGivesTheFallback)
{
    EXPECT_EQ(platform_ini_read_int(nullptr, u"velloq", u"a", 5), 5);
    EXPECT_EQ(platform_ini_read_int(u"", u"velloq", u"a", 6), 6);
    EXPECT_EQ(platform_ini_read_int(utf16_path(folder).c_str(), u"velloq", u"a", 7), 7);  // a folder
}

struct write_case {
    const char* before;  // null: no file
    const char16_t* key;
    const char16_t* value;
    const char* after;
};

TEST_F(IniFile, WritesOneValueAndKeepsEveryOtherByte)
{
    const write_case cases[] = {
        // Created from nothing, or from an empty file.
        {nullptr, u"play_all", u"1", "[velloq]\r\nplay_all=1\r\n"},
        {"", u"play_all", u"1", "[velloq]\r\nplay_all=1\r\n"},
        // Replaced in place; the blanks around the value, comments and other sections stay.
        {"; mine\r\n[other]\r\nseparation=5\r\n\r\n[velloq]\r\nseparation = 80  \r\nplay_all=0\r\n\r\n[z]\r\nq=1",
         u"separation", u"100",
         "; mine\r\n[other]\r\nseparation=5\r\n\r\n[velloq]\r\nseparation = 100  \r\nplay_all=0\r\n\r\n[z]\r\nq=1"},
        // Names found whatever their case; the file's own spelling stays.
        {"[VELLOQ]\nPLAY_ALL=0\n", u"play_all", u"1", "[VELLOQ]\nPLAY_ALL=1\n"},
        // A new key goes after the section's last line, before blank lines and the next section.
        {"[velloq]\r\na=1\r\n; note\r\n\r\n[z]\r\nb=2\r\n", u"play_all", u"1",
         "[velloq]\r\na=1\r\n; note\r\nplay_all=1\r\n\r\n[z]\r\nb=2\r\n"},
        // The file's own line breaks are used.
        {"[velloq]\na=1\n", u"play_all", u"1", "[velloq]\na=1\nplay_all=1\n"},
        {"[velloq]", u"play_all", u"1", "[velloq]\r\nplay_all=1\r\n"},
        {"[velloq]\na=1", u"play_all", u"1", "[velloq]\na=1\nplay_all=1\n"},
        // A missing section is added at the end.
        {"x=1", u"play_all", u"1", "x=1\r\n[velloq]\r\nplay_all=1\r\n"},
        {"[z]\nx=1\n", u"play_all", u"1", "[z]\nx=1\n[velloq]\nplay_all=1\n"},
        // A key with no '=' gets one.
        {"[velloq]\r\nplay_all\r\n", u"play_all", u"1", "[velloq]\r\nplay_all=1\r\n"},
        // A commented-out key is a comment, not the key.
        {"[velloq]\n;play_all=0\n", u"play_all", u"1", "[velloq]\n;play_all=0\nplay_all=1\n"},
        // The byte order mark stays.
        {"\xEF\xBB\xBF[velloq]\r\nplay_all=0\r\n", u"play_all", u"1", "\xEF\xBB\xBF[velloq]\r\nplay_all=1\r\n"},
        // Only the first of two same-named keys changes.
        {"[velloq]\nk=1\nk=2\n", u"k", u"3", "[velloq]\nk=3\nk=2\n"},
        // Lines end at "\n": a lone "\r" belongs to the value it stands in, and the value is
        // replaced whole; the next line stays (an input of the settings-file fuzz target).
        {"[velloq]\r\nseparation=1\r)x=1\r\nplay_all=1\r\n", u"separation", u"5",
         "[velloq]\r\nseparation=5\r\nplay_all=1\r\n"},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(no file)");
        unlink(file.c_str());
        if (c.before) {
            ASSERT_TRUE(write_text_file(file, c.before));
        }
        ASSERT_EQ(write(u"velloq", c.key, c.value), 0);
        EXPECT_EQ(read_text_file(file), c.after);
    }
}

TEST_F(IniFile, WrittenValuesReadBack)
{
    const int values[] = {0, 1, -1, 100, 2147483647, -2147483647 - 1};
    for (int v : values) {
        std::string text = std::to_string(v);
        std::u16string value(text.begin(), text.end());
        ASSERT_EQ(write(u"velloq", u"separation", value.c_str()), 0);
        EXPECT_EQ(read(u"velloq", u"separation"), v);
    }
    EXPECT_EQ(read_text_file(file), "[velloq]\r\nseparation=-2147483648\r\n");
}

TEST_F(IniFile, AReadOnlyFileIsNotWrittenAndLosesNothing)
{
    const std::string before = "[velloq]\r\nseparation=50\r\n";
    ASSERT_TRUE(write_text_file(file, before));
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(write(u"velloq", u"separation", u"100"), -1);
    EXPECT_EQ(write(u"velloq", u"play_all", u"1"), -1);
    EXPECT_EQ(read_text_file(file), before);
    EXPECT_EQ(read(u"velloq", u"separation"), 50);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
}

TEST_F(IniFile, RefusesWhatWouldNotReadBack)
{
    const std::string before = "[velloq]\nseparation=50\n";
    ASSERT_TRUE(write_text_file(file, before));
    EXPECT_EQ(write(u"velloq", u"separation", u"1\r\n[evil]"), -1);
    EXPECT_EQ(write(u"velloq", u"a=b", u"1"), -1);
    EXPECT_EQ(write(u"velloq", u"[x", u"1"), -1);
    EXPECT_EQ(write(u"velloq", u";x", u"1"), -1);
    EXPECT_EQ(write(u"velloq", u"", u"1"), -1);
    EXPECT_EQ(write(u"vel]loq", u"x", u"1"), -1);
    EXPECT_EQ(write(u"", u"x", u"1"), -1);
    EXPECT_EQ(write(u"velloq", u"x", nullptr), -1);
    const char16_t lone_surrogate[] = {u'x', 0xD800, 0};
    EXPECT_EQ(write(u"velloq", lone_surrogate, u"1"), -1);
    EXPECT_EQ(write_key(nullptr, u"velloq", u"x", u"1"), -1);
    EXPECT_EQ(write_key(u"", u"velloq", u"x", u"1"), -1);
    EXPECT_EQ(read_text_file(file), before);
}

TEST_F(IniFile, AFolderInThePlaceOfTheFileIsNotReplaced)
{
    ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    EXPECT_EQ(write(u"velloq", u"x", u"1"), -1);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
}

TEST_F(IniFile, AFifoOrALinkToOneIsAnsweredAtOnce)
{
    // Opened for reading, a FIFO waits for a writer that never comes.
    std::string fifo = folder + "/pipe.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("pipe.ini", file.c_str()), 0);
    for (const std::string& name : {fifo, file}) {
        SCOPED_TRACE(name);
        auto answers = std::make_shared<std::pair<int, int>>(0, 0);
        std::u16string named = utf16_path(name);
        ASSERT_TRUE(ends_within([answers, named] {
            answers->first = platform_ini_read_int(named.c_str(), u"velloq", u"separation", -777);
            answers->second = write_key(named.c_str(), u"velloq", u"separation", u"50");
        }, 1000)) << "a settings call is still waiting";
        EXPECT_EQ(answers->first, -777);
        EXPECT_EQ(answers->second, -1);
    }
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Writes key=value as a user who may write the file but not its folder: root's checks pass
// everything, so as root a child process takes an ordinary user's identity for the write.
// A size limit above 0 stands for a disk with that much room for the file: writing past it
// fails as on a full disk. 0 written, 1 refused, 2 the setup failed (the folder took a new
// file after all).
int write_without_folder_rights(const std::string& folder, const std::u16string& path, const char16_t* key,
                                const char16_t* value, rlim_t size_limit = 0)
{
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        if (geteuid() != 0 && chmod(folder.c_str(), 0555) != 0) _exit(2);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        int fd = open((folder + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) _exit(2);
        if (size_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
            struct rlimit limit;
            if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
            limit.rlim_cur = size_limit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        }
        _exit(write_key(path.c_str(), u"velloq", key, value) == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 2;
    return WEXITSTATUS(status);
}

TEST(IniFileInPlace, AWritableFileInAFolderThatIsNotIsUpdatedInPlace)
{
    // A folder of its own under /tmp, so that another user can reach it.
    char name[] = "/tmp/velloq-in-place-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string folder = name, file = folder + "/velloq.ini";
    ASSERT_TRUE(write_text_file(file, "; kept\n[velloq]\nseparation=100\ninterpolation=1\n"));
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    std::u16string path = utf16_path(file);

    EXPECT_EQ(write_without_folder_rights(folder, path, u"separation", u"50"), 0);
    EXPECT_EQ(write_without_folder_rights(folder, path, u"play_all", u"1"), 0);
    EXPECT_EQ(write_without_folder_rights(folder, path, u"interpolation", u"2"), 0);
    EXPECT_EQ(read_text_file(file), "; kept\n[velloq]\nseparation=50\ninterpolation=2\nplay_all=1\n");
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not updated in place";
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    // Shorter than before: the rest of the old file is cut off.
    EXPECT_EQ(write_without_folder_rights(folder, path, u"separation", u"0"), 0);
    EXPECT_EQ(read_text_file(file), "; kept\n[velloq]\nseparation=0\ninterpolation=2\nplay_all=1\n");
    // No file yet: nothing can be made there.
    std::u16string missing = utf16_path(folder + "/other.ini");
    EXPECT_EQ(write_without_folder_rights(folder, missing, u"x", u"1"), 1);

    chmod(folder.c_str(), 0700);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
    unlink(file.c_str());
    rmdir(folder.c_str());
}

TEST(IniFileInPlace, ARewriteThatDoesNotFitKeepsEveryByte)
{
    char name[] = "/tmp/velloq-full-disk-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string folder = name, file = folder + "/velloq.ini";
    // 4,082 bytes, another section at the end; room for exactly that much.
    std::string before = "[velloq]\nseparation=100\n[other]\n";
    const std::string tail = "\n[last]\nend=1\n";
    before += std::string(4082 - before.size() - tail.size(), ';') + tail;
    ASSERT_EQ(before.size(), 4082u);
    ASSERT_TRUE(write_text_file(file, before));
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    std::u16string path = utf16_path(file);

    EXPECT_EQ(write_without_folder_rights(folder, path, u"play_all", u"1", 4082), 1);
    EXPECT_EQ(read_text_file(file), before);
    // What fits is still written in place.
    EXPECT_EQ(write_without_folder_rights(folder, path, u"separation", u"50", 4082), 0);
    before.replace(before.find("100"), 3, "50");
    EXPECT_EQ(read_text_file(file), before);

    chmod(folder.c_str(), 0700);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
    unlink(file.c_str());
    rmdir(folder.c_str());
}

TEST_F(IniFile, SeveralKeysGoInOneWriteOrNotAtAll)
{
    const std::string before = "; mine\n[velloq]\nseparation=100\n[z]\nq=1\n";
    ASSERT_TRUE(write_text_file(file, before));
    struct stat first;
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    const platform_ini_value four[] = {
        {u"interpolation", u"2"}, {u"separation", u"50"}, {u"amiga_filter", u"1"}, {u"play_all", u"1"}};
    ASSERT_EQ(platform_ini_write_values(path.c_str(), u"velloq", four, 4), platform_ok);
    EXPECT_EQ(read_text_file(file),
              "; mine\n[velloq]\nseparation=50\ninterpolation=2\namiga_filter=1\nplay_all=1\n[z]\nq=1\n");
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, first.st_ino) << "an existing file is rewritten in place";

    // One key that would read back as something else refuses the whole write.
    const std::string now = read_text_file(file);
    const platform_ini_value one_bad[] = {{u"interpolation", u"0"}, {u"a=b", u"1"}};
    EXPECT_EQ(platform_ini_write_values(path.c_str(), u"velloq", one_bad, 2), platform_refused);
    EXPECT_EQ(read_text_file(file), now);
    EXPECT_EQ(platform_ini_write_values(path.c_str(), u"velloq", four, 0), platform_refused);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
}

// A disk that fills up or fails part way through a write: the file is what it was, whether it
// existed (rewritten in place) or not (a new file renamed into place), and nothing else is left.
TEST_F(IniFile, AWriteThatFailsLeavesEveryFileAsItWas)
{
    const std::string before = "[velloq]\r\ninterpolation=1\r\n[keep]\r\nk=v\r\n";
    const std::string four_keys = "[velloq]\r\ninterpolation=0\r\nseparation=50\r\namiga_filter=1\r\nplay_all=1\r\n";
    const std::string after = four_keys + "[keep]\r\nk=v\r\n";
    const platform_ini_value four[] = {
        {u"interpolation", u"0"}, {u"separation", u"50"}, {u"amiga_filter", u"1"}, {u"play_all", u"1"}};
    struct fault_case {
        const char* what;
        linux_file_fault fault;
        int64_t bytes;
        bool from_end;  // bytes counts from all that is needed: the room, or the bytes written
    };
    const fault_case cases[] = {
        {"no room at all", linux_fault_full_disk, 0, false},
        {"room for all but one byte", linux_fault_full_disk, -1, true},
        {"a write error at once", linux_fault_write_error, 0, false},
        {"a write error after one byte", linux_fault_write_error, 1, false},
        {"a write error after the first key", linux_fault_write_error, 27, false},
        {"a write error one byte short", linux_fault_write_error, -1, true},
    };
    for (bool exists : {true, false}) {
        const std::string& written = exists ? after : four_keys;
        // In place, only what the file grows by needs room.
        int64_t room_needed = exists ? (int64_t)(after.size() - before.size()) : (int64_t)four_keys.size();
        for (const fault_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (exists ? ", file there" : ", no file yet"));
            unlink(file.c_str());
            if (exists) {
                ASSERT_TRUE(write_text_file(file, before));
            }
            int64_t whole = c.fault == linux_fault_full_disk ? room_needed : (int64_t)written.size();
            linux_set_file_fault(c.fault, c.from_end ? whole + c.bytes : c.bytes);
            platform_result result = platform_ini_write_values(path.c_str(), u"velloq", four, 4);
            linux_set_file_fault(linux_fault_none, 0);
            EXPECT_EQ(result, c.fault == linux_fault_full_disk ? platform_no_room : platform_failed);
            if (exists) {
                EXPECT_EQ(read_text_file(file), before);
                EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
            } else {
                EXPECT_TRUE(folder_entries(folder).empty());
            }
        }
        // With the disk well again, the same write takes all four keys; room for exactly
        // what it needs is enough.
        linux_set_file_fault(linux_fault_full_disk, room_needed);
        EXPECT_EQ(platform_ini_write_values(path.c_str(), u"velloq", four, 4), platform_ok);
        linux_set_file_fault(linux_fault_none, 0);
        EXPECT_EQ(read_text_file(file), written);
    }
}

TEST_F(IniFile, AMissingFolderFailsTheWrite)
{
    std::u16string missing = utf16_path(folder + "/no/such/velloq.ini");
    EXPECT_EQ(write_key(missing.c_str(), u"velloq", u"x", u"1"), -1);
    EXPECT_EQ(platform_ini_read_int(missing.c_str(), u"velloq", u"x", 3), 3);
}

TEST_F(IniFile, ReplacingKeepsPermissionsAndLinksAndLeavesNoTemporaryFile)
{
    std::string real = folder + "/real.ini";
    ASSERT_TRUE(write_text_file(real, "[velloq]\nplay_all=0\n"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.ini", file.c_str()), 0);
    ASSERT_EQ(write(u"velloq", u"play_all", u"1"), 0);
    struct stat info;
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read_text_file(real), "[velloq]\nplay_all=1\n");
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"real.ini", "velloq.ini"}));
}

TEST_F(IniFile, LargeFilesAndLongLines)
{
    // 16 MB of other sections and a long comment before the one written, and a 1 MB line in it.
    std::string head;
    for (int i = 0; i < 200000; i++) head += "[s" + std::to_string(i) + "]\r\nkey=value " + std::to_string(i) + "\r\n";
    head.resize(16u << 20, ';');
    head += "\r\n";
    std::string long_line = "comment=" + std::string(1u << 20, 'x') + "\r\n";
    std::string before = head + "[velloq]\r\n" + long_line + "separation=50\r\n[tail]\r\nz=1\r\n";
    ASSERT_TRUE(write_text_file(file, before));
    EXPECT_EQ(read(u"velloq", u"separation"), 50);
    EXPECT_EQ(read(u"s199999", u"key"), 0);  // "value 199999" is not a number
    EXPECT_EQ(read(u"s200000", u"key"), -777);
    ASSERT_EQ(write(u"velloq", u"separation", u"70"), 0);
    ASSERT_EQ(write(u"velloq", u"play_all", u"1"), 0);
    EXPECT_EQ(read_text_file(file), head + "[velloq]\r\n" + long_line + "separation=70\r\nplay_all=1\r\n[tail]\r\nz=1\r\n");
}

TEST_F(IniFile, ThreadsWritingTheSameFileLoseNoKey)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; t++)
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; i++) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                std::u16string key16(key.begin(), key.end());
                write(u"velloq", key16.c_str(), u"7");
            }
        });
    for (std::thread& w : writers) w.join();
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 25; i++) {
            std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
            std::u16string key16(key.begin(), key.end());
            EXPECT_EQ(read(u"velloq", key16.c_str()), 7) << key;
        }
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"velloq.ini"});
}

}  // namespace
