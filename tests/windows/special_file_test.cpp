// Names that are not disk files are refused by every hook that reads a file, at once: named
// pipes (also in the \\?\ form), reserved device names with any extension and in any folder,
// and folders. Lookalike names and the long-path form of a real file still open.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "module/med_header.h"
#include "platform/platform.h"
#include "support/special_file_checks.h"

namespace fs = std::filesystem;

namespace {

using SpecialFile = SpecialFileTest;

TEST_F(SpecialFile, ANamedPipeIsRefused)
{
    std::wstring name = L"\\\\.\\pipe\\velloq-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0,
                                   nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::u16string dot((const char16_t*)name.c_str());
    std::u16string question = dot;
    question[2] = u'?';
    for (const std::u16string& path : {dot, question, dot + u".med"}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        expect_refused(path, path.substr(path.rfind(u'\\') + 1));
    }
    CloseHandle(pipe);
}

TEST_F(SpecialFile, ReservedDeviceNamesAreRefusedWithAnyExtension)
{
    std::u16string in_folder = u16_path(folder) + u"\\";
    const char16_t* const names[] = {u"CON", u"con.med", u"NUL.mmd0", u"nul", u"aux.med", u"PRN.MED", u"COM1.med",
                                     u"lpt1.mmd3", u"com9", u"CONIN$", u"conout$.med", u"nul .med", u"Con.x.med"};
    for (const char16_t* name : names) {
        std::u16string bare(name);
        SCOPED_TRACE(std::string(bare.begin(), bare.end()));
        expect_refused(bare, bare);
        expect_refused(in_folder + bare, bare);
    }
    // The device namespace, whatever follows.
    expect_refused(u"\\\\.\\NUL", u"NUL");
    expect_refused(u"\\\\.\\C:", u"C:");
}

TEST_F(SpecialFile, AFolderIsRefused)
{
    fs::path named = folder / "folder.med";
    ASSERT_TRUE(fs::create_directory(named));
    expect_refused(u16_path(named), u"folder.med");
}

TEST_F(SpecialFile, NamesThatOnlyLookLikeDevicesAreFiles)
{
    for (const char* name : {"console.med", "com10.med", "nullify.mmd1", "lpt.med", "xcon.med", "con_.med"}) {
        SCOPED_TRACE(name);
        expect_read(module_file(name));
    }
    // The long-path form of a drive path names the same file.
    std::u16string path = module_file("long.med");
    std::u16string long_form = u"\\\\?\\" + path;
    EXPECT_EQ(recognize_file(long_form.c_str()), 1);
    FILE* file = nullptr;
    EXPECT_EQ(platform_open_read(long_form.c_str(), &file), platform_ok);
    EXPECT_NE(file, nullptr);
    if (file) fclose(file);
}

}  // namespace
