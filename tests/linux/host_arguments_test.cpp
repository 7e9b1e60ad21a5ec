// The host program takes each argument whole: a name that is not valid UTF-8, or too long to
// be held, is refused with a message instead of opening some other file; and the working
// folder is the same before and after every file, whatever its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/med_writer.h"
#include "support/process_runner.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

struct HostArguments : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        folder = make_test_folder("arguments");
        ASSERT_FALSE(folder.empty());
        std::error_code error;
        fs::copy_file(VELLOQ_PLUGIN_FILE, folder / fs::path(VELLOQ_PLUGIN_FILE).filename(), error);
        ASSERT_FALSE(error) << error.message();
    }
    void TearDown() override { remove_test_folder(folder); }
    process_result host(const fs::path& where, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {VELLOQ_HOST_FILE, "--plugin",
                                             (folder / fs::path(VELLOQ_PLUGIN_FILE).filename()).string()});
        return run_process(arguments, where.string());
    }
    void module(const fs::path& file, const char* name)
    {
        fs::create_directories(file.parent_path());
        med_module_design plan = med_design_with_song_lengths(med_format_mmd1, {1000});
        plan.name = name;
        ASSERT_TRUE(write_med_file(writer_path(file), plan));
    }
};

TEST_F(HostArguments, NamesThatAreNotValidUtf8AreRefused)
{
    // Each of these, mended, would name a module that exists.
    module(folder / "a" / "b.med", "Slash");
    module(folder / "x.med", "Cut");
    module(folder / "caf\xef\xbf\xbd.med", "Replaced");
    const struct {
        const char* argument;
        int index;
    } cases[] = {
        {"a\xC0\xAF" "b.med", 2},               // an overlong '/'
        {"x.med\xC0\x80.txt", 2},               // an overlong terminator
        {"caf\xe9.med", 2},                     // Latin-1, a stray byte
        {"\xED\xA0\x80.med", 2},                // an encoded surrogate
        {"\xF4\x90\x80\x80.med", 2},            // past U+10FFFF
        {"caf\xC3", 2},                         // cut in the middle of a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        process_result r = host(folder, {"info", c.argument});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find("is not valid UTF-8"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("\t"), std::string::npos) << "a file was described: " << r.out;
    }
    // The same names in valid UTF-8 are described.
    process_result r = host(folder, {"info", "a/b.med", "caf\xef\xbf\xbd.med"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Slash"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Replaced"), std::string::npos) << r.out;
}

TEST_F(HostArguments, AnArgumentThatWouldBeCutIsRefused)
{
    // 4,095 characters are held; one more would be cut to another name.
    const std::string held(4095, 'n'), cut(4096, 'n');
    process_result r = host(folder, {"info", held});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    r = host(folder, {"info", cut});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("longer than 4095 characters"), std::string::npos) << r.err;
}

TEST_F(HostArguments, AFolderWhoseNameIsNotUtf8IsTheSameAfterEveryFile)
{
    fs::path odd = folder / "caf\xe9";
    module(odd / "y.med", "Outer");
    module(odd / "sub" / "first.med", "First");
    module(odd / "sub" / "y.med", "Inner");
    process_result r = host(odd, {"info", "y.med", "sub/first.med", "y.med"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> described;
    size_t start = 0;
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        if (r.out.compare(start, 1, "y") == 0) described.push_back(r.out.substr(start, end - start));
    ASSERT_EQ(described.size(), 2u) << r.out;
    EXPECT_EQ(described[0], described[1]);
    EXPECT_NE(described[0].find("Outer"), std::string::npos) << r.out;
}

}  // namespace
