// A load enters the module's folder and comes back to exactly the folder it left, by a handle
// rather than by name; when it cannot come back, the load fails instead of moving the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <xmp.h>

#include "module/module_loader.h"
#include "platform/platform.h"
#include "support/med_writer.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

std::string loaded_name(xmp_context context)
{
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    return info.mod ? std::string(info.mod->name) : std::string("<none>");
}

bool write_named_module(const fs::path& file, const char* name)
{
    fs::create_directories(file.parent_path());
    med_module_design plan;
    plan.format = med_format_mmd1;
    plan.name = name;
    return write_med_file(writer_path(file), plan);
}

// Device and inode of the current folder: the same pair is the same folder, whatever its name.
std::pair<dev_t, ino_t> here()
{
    struct stat info;
    memset(&info, 0, sizeof info);
    stat(".", &info);
    return {info.st_dev, info.st_ino};
}

struct WorkingFolder : ::testing::Test {
    fs::path folder;
    fs::path start;
    xmp_context context = nullptr;
    void SetUp() override
    {
        start = fs::current_path();
        folder = make_test_folder("working");
        ASSERT_FALSE(folder.empty());
        context = xmp_create_context();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        if (context) xmp_free_context(context);
        fs::current_path(start);
        remove_test_folder(folder);
    }
};

TEST_F(WorkingFolder, ANameThatIsNotUtf8StillLeadsBack)
{
    // y.med here and another y.med in sub/: after loading from sub/, "y.med" is this one again.
    fs::path odd = folder / "caf\xe9";
    ASSERT_TRUE(write_named_module(odd / "y.med", "Outer"));
    ASSERT_TRUE(write_named_module(odd / "sub" / "first.med", "First"));
    ASSERT_TRUE(write_named_module(odd / "sub" / "y.med", "Inner"));
    fs::current_path(odd);
    const auto before = here();
    const struct {
        const char16_t* path;
        const char* name;
    } loads[] = {{u"y.med", "Outer"}, {u"sub/first.med", "First"}, {u"y.med", "Outer"}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        ASSERT_EQ(load_module(context, load.path, nullptr, 1), load_ok);
        EXPECT_EQ(loaded_name(context), load.name);
        EXPECT_EQ(here(), before);
    }
}

TEST_F(WorkingFolder, ADeletedFolderIsReturnedTo)
{
    ASSERT_TRUE(write_named_module(folder / "mods" / "tune.med", "Tune"));
    fs::path gone = folder / "gone";
    ASSERT_TRUE(fs::create_directory(gone));
    fs::current_path(gone);
    const auto before = here();
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    ASSERT_EQ(load_module(context, u16_path(folder / "mods" / "tune.med").c_str(), nullptr, 1), load_ok);
    EXPECT_EQ(loaded_name(context), "Tune");
    EXPECT_EQ(here(), before) << "the process stayed in the module's folder";
}

TEST_F(WorkingFolder, EnteringAFolderThatIsNotThereMovesNothing)
{
    const auto before = here();
    platform_folder_mark back;
    EXPECT_EQ(platform_enter_folder(u16_path(folder / "missing").c_str(), &back), platform_refused);
    const char16_t lone_surrogate[] = {u'x', 0xD800, 0};
    EXPECT_EQ(platform_enter_folder(lone_surrogate, &back), platform_refused);
    EXPECT_EQ(platform_return_to_folder(&back), platform_refused);  // nothing was marked
    EXPECT_EQ(here(), before);
}

// Where the process is, read from the kernel: "." cannot be looked at in a folder that may
// not be searched.
std::string current_folder_name()
{
    std::error_code error;
    fs::path here = fs::read_symlink("/proc/self/cwd", error);
    return error ? std::string("<unknown>") : here.string();
}

// A folder the process may not search cannot be marked, and one that may no longer be searched
// cannot be returned to. Root searches every folder, so as root a child process takes an
// ordinary user's identity; the child reports by its status: 0 as expected, 2 the setup failed,
// 3 a folder was left that could not be marked, 4 the load failed, 5 a return that failed was
// not reported or moved the process.
int lose_the_way_back(void)
{
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    char name[] = "/tmp/velloq-return-XXXXXX";
    if (!mkdtemp(name)) return 2;
    const fs::path root = name, start = root / "start", mods = root / "mods";
    int status = 2;
    xmp_context context = xmp_create_context();
    if (context && write_named_module(mods / "tune.med", "Tune") && mkdir(start.c_str(), 0700) == 0 &&
        chdir(start.c_str()) == 0 && chmod(start.c_str(), 0) == 0) {
        // Not even "." can be opened here: the load stays where it is and still loads.
        int32_t result = load_module(context, u16_path(mods / "tune.med").c_str(), nullptr, 1);
        status = current_folder_name() != start.string() ? 3 : result != 0 ? 4 : 0;
        // Marked while it could be searched, then closed: the way back fails, and says so.
        platform_folder_mark back;
        if (status == 0 && chmod(start.c_str(), 0700) == 0 &&
            platform_enter_folder(u16_path(mods).c_str(), &back) == platform_ok && chmod(start.c_str(), 0) == 0) {
            bool reported = platform_return_to_folder(&back) == platform_failed;
            status = reported && current_folder_name() == mods.string() ? 0 : 5;
        }
    }
    if (context) xmp_free_context(context);
    chmod(start.c_str(), 0700);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}

// The starting folder closes while a load from its subfolder runs: a watcher closes it as soon
// as it sees the process anywhere else. Afterwards "c.med" must still be the starting folder's.
// Child status: 0 as expected, 2 the setup failed, 3 a load failed, 4 the process left its
// folder during a load, 5 "c.med" named another file.
int close_the_start_during_loads(void)
{
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    char name[] = "/tmp/velloq-closed-XXXXXX";
    if (!mkdtemp(name)) return 2;
    const fs::path start = name;
    med_module_design plan;
    plan.format = med_format_med2;
    plan.name = "Sub";
    // A long instrument file keeps each load busy for a while.
    const std::vector<uint8_t> long_wave(8u << 20, 0x40);
    std::error_code error;
    if (!fs::create_directory(start / "sub", error) || !write_med_file((start / "sub" / "c.med").string(), plan) ||
        !write_bytes_file((start / "sub" / "wave").string(), long_wave) ||
        !write_named_module(start / "c.med", "Start") || chdir(start.c_str()) != 0) {
        fs::remove_all(start, error);
        return 2;
    }
    std::atomic<int> loading{1}, left{0};
    std::thread watcher([&] {
        while (loading.load()) {
            if (current_folder_name() != start.string() && !left.exchange(1)) chmod(start.c_str(), 0);
        }
    });
    int status = 0;
    xmp_context context = xmp_create_context();
    for (int i = 0; i < 5 && status == 0; i++)
        if (!context || load_module(context, u"sub/c.med", nullptr, 0) != load_ok) status = 3;
    loading.store(0);
    watcher.join();
    chmod(start.c_str(), 0700);
    if (status == 0 && left.load()) status = 4;
    if (status == 0 && (load_module(context, u"c.med", nullptr, 1) != load_ok || loaded_name(context) != "Start"))
        status = 5;
    if (context) xmp_free_context(context);
    std::error_code ignored;
    fs::remove_all(start, ignored);
    return status;
}

TEST(WorkingFolderLost, AFolderClosedDuringALoadStrandsNoLaterPath)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(close_the_start_during_loads());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WorkingFolderLost, AFolderThatCannotBeReturnedToIsNeverLeftSilently)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(lose_the_way_back());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
