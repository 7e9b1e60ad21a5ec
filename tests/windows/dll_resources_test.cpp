// in_velloq.dll as Windows sees it: its version resource, its manifest, and its one entry point.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "base/plugin_record.h"

namespace {

// Two steps are needed: the outer macro expands its argument first, and the inner one then puts L
// before the resulting literal. With one step the L would be glued to the macro's name.
#define VQ_WIDEN2(text) L##text
#define VQ_WIDEN(text) VQ_WIDEN2(text)

// VELLOQ_CHECKED_DLL names another file to read the resources of (the shipped 32-bit plug-in,
// from a 64-bit test program); the entry point is always this build's own plug-in's.
std::wstring resource_file()
{
    // A variable that is set but empty counts as unset.
    const wchar_t* other = _wgetenv(L"VELLOQ_CHECKED_DLL");
    return other && *other ? other : VQ_WIDEN(VELLOQ_PLUGIN_FILE);
}

std::wstring plugin_path() { return VQ_WIDEN(VELLOQ_PLUGIN_FILE); }

// An empty result stands for both a missing resource and a failed read, so callers need only test
// empty() before querying.
std::vector<unsigned char> version_block()
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(resource_file().c_str(), &ignored);
    std::vector<unsigned char> block(size);
    if (size == 0 || !GetFileVersionInfoW(resource_file().c_str(), 0, size, block.data())) block.clear();
    return block;
}

// The value of a string entry, or "<missing>".
std::wstring version_string(std::vector<unsigned char>& block, const wchar_t* table, const wchar_t* name)
{
    // VerQueryValueW hands back a pointer into the block, not a copy, so the block must stay alive
    // until the text is copied out below.
    std::wstring query = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value) return L"<missing>";
    // For string entries the length is in characters and takes in the terminator, which the loop
    // strips so that comparisons with literals work.
    std::wstring text((const wchar_t*)value, length);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
}

// Cuts each character to one byte, which is enough for ASCII and gives gtest something it can
// print.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(DllVersionResource, StringTableForUsEnglishUnicode)
{
    std::vector<unsigned char> block = version_block();
    ASSERT_FALSE(block.empty()) << "no version resource in " << narrow(resource_file());
    struct {
        const wchar_t* name;
        const wchar_t* value;
    } const entries[] = {
        {L"FileDescription", L"Quaverly"},
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductName", L"velloq Winamp input plugin"},
        {L"ProductVersion", L"1.0"},
    };
    // The table's key is the language 0x0409 followed by the code page 0x04B0, which is 1200 in
    // decimal: the same pair the translation entry must hold.
    for (const auto& entry : entries)
        EXPECT_EQ(narrow(version_string(block, L"040904B0", entry.name)), narrow(entry.value)) << narrow(entry.name);
}

TEST(DllVersionResource, TranslationIsUsEnglishInUnicode)
{
    std::vector<unsigned char> block = version_block();
    ASSERT_FALSE(block.empty());
    WORD* pairs = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", (void**)&pairs, &length));
    // The length is in bytes here: one pair is two WORDs, so a second language would make it 8.
    ASSERT_EQ(length, 4u) << "exactly one language and code page pair";
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 1200);
}

TEST(DllVersionResource, FixedPartNamesVersionOneAndADll)
{
    std::vector<unsigned char> block = version_block();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", (void**)&fixed, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major number and the low word the minor, so 0x00010000 is 1.0; with the
    // zero low half it agrees with the string 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_DLL);
}

TEST(DllManifest, IsResourceTwoAndRunsAsInvoker)
{
    // Mapped as data, the file runs no code and may be built for another processor type, which an
    // ordinary load would refuse.
    HMODULE data = LoadLibraryExW(resource_file().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    HRSRC found = FindResourceW(data, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no RT_MANIFEST resource with ID 2";
    HGLOBAL loaded = LoadResource(data, found);
    ASSERT_NE(loaded, nullptr);
    const char* bytes = (const char*)LockResource(loaded);
    // The resource has no terminator, so its size bounds the copy. The copy also has to be made
    // before the library is freed.
    std::string manifest(bytes, SizeofResource(data, found));
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\""), std::string::npos)
        << manifest;
    FreeLibrary(data);
}

TEST(DllEntry, LoadsAndHandsOutOneRecord)
{
    HMODULE library = LoadLibraryW(plugin_path().c_str());
    ASSERT_NE(library, nullptr) << "LoadLibraryW failed with error " << GetLastError();
    typedef plugin_record*(VQ_HOOK * get_record)(void);
    get_record get = (get_record)(void*)GetProcAddress(library, "winampGetInModule2");
    ASSERT_NE(get, nullptr);
    plugin_record* first = get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((uint32_t)first->version, 0xFF000101u);
    // The mark is written through the first pointer and must be seen through the second, which
    // shows that the export neither makes a new record nor clears the old one.
    first->main_window = (void*)0x1234;
    plugin_record* second = get();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->main_window, (void*)0x1234) << "a second call must not reset the host's slots";
    first->main_window = nullptr;
    FreeLibrary(library);
}
