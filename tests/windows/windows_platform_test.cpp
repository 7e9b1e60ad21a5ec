// The Windows platform layer against the real system (run under Wine with a display).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

namespace {

// Calls the platform_ functions and checks most of their effects by independent means, such as
// direct Win32 calls or the raw bytes of a file. The file tests work in a temp_folder that they
// make at the start and remove at the end. The message box test needs a second thread to press the
// button, while the dialog tests run a template built in memory whose procedure answers itself and
// records what it saw for checks afterwards. Casts between char16_t and wchar_t run throughout and
// rely on both being 16 bits wide on Windows.
const wchar_t* w(const char16_t* text) { return (const wchar_t*)text; }

// A fresh folder with a non-ASCII name under the temporary folder, removed with its files.
struct temp_folder {
    wchar_t path[MAX_PATH];
};

// Starts from the tick count and counts upward until a name is free, so leftovers of earlier runs
// do no harm.
void make_temp_folder(temp_folder* folder, const wchar_t* stem)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    for (unsigned n = GetTickCount();; n++) {
        swprintf(folder->path, MAX_PATH, L"%ls%ls-%u", base, stem, n);
        if (CreateDirectoryW(folder->path, nullptr)) return;
        // Only a name already in use is worth another try. Any other error, such as a missing
        // temporary folder, would come back for every number and keep the loop going.
        ASSERT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    }
}

// Deletes the files directly inside the folder and then the folder itself. RemoveDirectoryW takes
// only empty folders, so a test that makes subfolders has to remove them first.
void remove_temp_folder(temp_folder* folder)
{
    wchar_t pattern[MAX_PATH];
    swprintf(pattern, MAX_PATH, L"%ls\\*", folder->path);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Also passes over the "." and ".." entries, which the search returns as folders.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            wchar_t file[MAX_PATH];
            swprintf(file, MAX_PATH, L"%ls\\%ls", folder->path, found.cFileName);
            DeleteFileW(file);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder->path);
}

std::u16string in_folder(const temp_folder& folder, const char16_t* name)
{
    return std::u16string((const char16_t*)folder.path) + u"\\" + name;
}

// Binary mode keeps each \r\n as written. The content ends at its first zero byte, so this is for
// text only.
void write_file(const std::u16string& path, const char* bytes)
{
    FILE* file = _wfopen(w(path.c_str()), L"wb");
    ASSERT_NE(file, nullptr);
    fputs(bytes, file);
    fclose(file);
}

// A missing file gives a marker text instead of an empty string, so it can be told from an empty
// file in a failure message.
std::string read_all(const std::u16string& path)
{
    std::string text;
    FILE* file = _wfopen(w(path.c_str()), L"rb");
    if (!file) return "<missing>";
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    fclose(file);
    return text;
}

// ---- threads and locks ---------------------------------------------------------------------

int return_argument(void* argument) { return (int)(intptr_t)argument; }

struct release_signal {
    HANDLE release;
};

// Stays blocked until the test sets the event, so the thread is certain to be running while the
// timeouts are checked.
int wait_for_release(void* raw)
{
    WaitForSingleObject(((release_signal*)raw)->release, INFINITE);
    return 5;
}

TEST(WindowsThreads, EntryResultIsTheExitCode)
{
    platform_thread* thread = nullptr;
    // A negative value shows that the result survives the trip through the unsigned exit code: -3
    // is stored as 0xFFFFFFFD and cast back to -3.
    ASSERT_EQ(platform_thread_start(return_argument, (void*)(intptr_t)-3, &thread), platform_ok);
    ASSERT_TRUE(platform_thread_ended(thread, 5000));
    DWORD code = 0;
    // Uses the platform_thread pointer as the Windows thread handle itself, so this must come
    // before platform_thread_close.
    ASSERT_TRUE(GetExitCodeThread((HANDLE)thread, &code));
    EXPECT_EQ((int)code, -3);
    platform_thread_close(thread);
}

TEST(WindowsThreads, WaitTimesOutWhileTheThreadRuns)
{
    // A manual-reset event that starts unset: once set it stays set, whether or not the thread has
    // reached its wait.
    release_signal g = {CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    platform_thread* thread = nullptr;
    ASSERT_EQ(platform_thread_start(wait_for_release, &g, &thread), platform_ok);
    // A timeout of 0 only asks for the state, while 20 really waits; both must report a thread
    // that still runs.
    EXPECT_FALSE(platform_thread_ended(thread, 0));
    EXPECT_FALSE(platform_thread_ended(thread, 20));
    SetEvent(g.release);
    // The thread has to end before the event is closed and g goes out of scope, because it reads
    // the handle from g.
    EXPECT_TRUE(platform_thread_ended(thread, 5000));
    platform_thread_close(thread);
    CloseHandle(g.release);
}

TEST(WindowsThreads, NullEntryStartsNothing)
{
    platform_thread* thread = nullptr;
    EXPECT_EQ(platform_thread_start(nullptr, nullptr, &thread), platform_refused);
    // A refused start must leave the output pointer alone or null, so that a caller never closes a
    // thread that does not exist.
    EXPECT_EQ(thread, nullptr);
}

// ---- files and folders ---------------------------------------------------------------------

TEST(WindowsFiles, SeparatorIsBackslash) { EXPECT_EQ(platform_path_separator, u'\\'); }

TEST(WindowsFiles, OpensUnicodeNamesWithoutACodePage)
{
    temp_folder folder;
    make_temp_folder(&folder, L"vq-\u00FC\u20AC");
    // Letters outside every 8-bit code page, and one outside the basic plane.
    std::u16string path = in_folder(folder, u"\u0416\u65E5\U0001D11E.mmd0");
    write_file(path, "MMD0rest");
    FILE* file = nullptr;
    ASSERT_EQ(platform_open_read(path.c_str(), &file), platform_ok);
    ASSERT_NE(file, nullptr);
    // One byte more than is read and all zero, so the eight bytes end in a terminator for the
    // string comparison.
    char bytes[9] = {};
    EXPECT_EQ(fread(bytes, 1, 8, file), 8u);
    EXPECT_STREQ(bytes, "MMD0rest");
    // Read-only: writing must fail.
    EXPECT_EQ(fputc('x', file), EOF);
    fclose(file);
    remove_temp_folder(&folder);
}

TEST(WindowsFiles, RefusesWhatCannotBeOpened)
{
    temp_folder folder;
    make_temp_folder(&folder, L"vq-open");
    std::u16string good = in_folder(folder, u"a\U0001D11E.bin");
    write_file(good, "x");
    // The same name with its surrogate pair broken up.
    std::u16string lone_high = in_folder(folder, u"a\xD834.bin");
    // U+1D11E is stored as the pair D834 DD1E. Each half alone is invalid UTF-16, and a careless
    // conversion might replace it with some other character.
    std::u16string lone_low = in_folder(folder, u"a\xDD1E.bin");
    std::u16string missing = in_folder(folder, u"missing.bin");
    const char16_t* refused[] = {nullptr, u"", lone_high.c_str(), lone_low.c_str(), missing.c_str()};
    for (const char16_t* path : refused) {
        FILE* file = nullptr;
        EXPECT_EQ(platform_open_read(path, &file), platform_refused);
        EXPECT_EQ(file, nullptr);
        if (file) fclose(file);
    }
    // The intact name opens, so the refusals above do not come from surrogate pairs as such.
    FILE* file = nullptr;
    EXPECT_EQ(platform_open_read(good.c_str(), &file), platform_ok);
    EXPECT_NE(file, nullptr);
    if (file) fclose(file);
    remove_temp_folder(&folder);
}

// A long has 32 bits on Windows and ends at 2147483647. The offset 0xF0000000 is 4026531840 and
// would turn into -268435456 if it passed through one.
TEST(WindowsFiles, SeeksPastWhatALongHolds)
{
    temp_folder folder;
    make_temp_folder(&folder, L"vq-seek");
    std::u16string path = in_folder(folder, u"seek.bin");
    write_file(path, "0123456789");
    FILE* file = nullptr;
    ASSERT_EQ(platform_open_read(path.c_str(), &file), platform_ok);
    ASSERT_EQ(platform_seek_from_start(file, 7), platform_ok);
    EXPECT_EQ(fgetc(file), '7');
    // Seeking past the end is allowed and does not lengthen the file; only the read that follows
    // reports EOF.
    ASSERT_EQ(platform_seek_from_start(file, 0xF0000000u), platform_ok);
    EXPECT_EQ(_ftelli64(file), (__int64)0xF0000000u);
    EXPECT_EQ(fgetc(file), EOF);
    // A seek back must also clear the end-of-file state, or the next read would fail although the
    // position is valid.
    ASSERT_EQ(platform_seek_from_start(file, 2), platform_ok);
    EXPECT_EQ(fgetc(file), '2');
    fclose(file);
    EXPECT_EQ(platform_seek_from_start(nullptr, 0), platform_refused);
    remove_temp_folder(&folder);
}

// GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small. Both
// cases give an empty string, which no real folder equals.
std::u16string current_folder()
{
    wchar_t here[MAX_PATH + 8];
    DWORD n = GetCurrentDirectoryW(MAX_PATH + 8, here);
    return n > 0 && n < MAX_PATH + 8 ? std::u16string((const char16_t*)here) : std::u16string();
}

TEST(WindowsFiles, EnteringAFolderAndReturningRoundTripsUnicode)
{
    const std::u16string start = current_folder();
    ASSERT_FALSE(start.empty());
    temp_folder folder;
    make_temp_folder(&folder, L"vq-cwd-\u0416\U0001D11E");
    platform_folder_mark back;
    ASSERT_EQ(platform_enter_folder((const char16_t*)folder.path, &back), platform_ok);
    EXPECT_EQ(current_folder(), std::u16string((const char16_t*)folder.path));
    // The current folder belongs to the whole process. Left changed, it would reach later tests
    // and, on Windows, keep the temporary folder from being deleted.
    EXPECT_EQ(platform_return_to_folder(&back), platform_ok);
    EXPECT_EQ(current_folder(), start);
    EXPECT_EQ(platform_return_to_folder(&back), platform_refused);  // the mark is used up

    // What cannot be entered leaves the process where it is, with nothing marked.
    const char16_t lone_surrogate[] = {u'x', 0xD800, 0};
    for (const std::u16string& path : {in_folder(folder, u"not-there"), std::u16string(lone_surrogate)}) {
        EXPECT_EQ(platform_enter_folder(path.c_str(), &back), platform_refused);
        EXPECT_EQ(platform_return_to_folder(&back), platform_refused);
        EXPECT_EQ(current_folder(), start);
    }
    EXPECT_EQ(platform_enter_folder(nullptr, &back), platform_refused);
    remove_temp_folder(&folder);
}

// Windows keeps a current folder from being deleted; Wine does not. Where it was deleted, the
// way back fails and says so.
TEST(WindowsFiles, AMarkedFolderThatWasDeletedIsAFailedReturn)
{
    const std::u16string start = current_folder();
    temp_folder folder;
    make_temp_folder(&folder, L"vq-cwd-gone");
    std::u16string left = in_folder(folder, u"left"), entered = in_folder(folder, u"entered");
    ASSERT_TRUE(CreateDirectoryW((const wchar_t*)left.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((const wchar_t*)entered.c_str(), nullptr));
    // Entering marks whatever folder is current at that moment, so the process has to stand in
    // "left" before the call.
    ASSERT_TRUE(SetCurrentDirectoryW((const wchar_t*)left.c_str()));
    platform_folder_mark back;
    ASSERT_EQ(platform_enter_folder(entered.c_str(), &back), platform_ok);
    // The outcome of the deletion picks the expectations, which lets one test cover both systems.
    if (RemoveDirectoryW((const wchar_t*)left.c_str())) {
        EXPECT_EQ(platform_return_to_folder(&back), platform_failed);
        // A failed return must not move the process: it stays in the folder it had entered.
        EXPECT_EQ(current_folder(), entered);
    } else {
        EXPECT_EQ(platform_return_to_folder(&back), platform_ok);
        EXPECT_EQ(current_folder(), left);
    }
    // Goes back by full path without using the mark, since both folders must be free before they
    // can be removed. Where "left" is already gone, the second removal simply fails.
    ASSERT_TRUE(SetCurrentDirectoryW((const wchar_t*)start.c_str()));
    RemoveDirectoryW((const wchar_t*)left.c_str());
    RemoveDirectoryW((const wchar_t*)entered.c_str());
    remove_temp_folder(&folder);
}

// A folder whose full path is exactly `units` long, made inside `parent`; empty on failure.
std::wstring make_folder_of_length(const wchar_t* parent, size_t units)
{
    std::wstring path = std::wstring(parent) + L"\\";
    // At least one letter has to follow the backslash. Equal lengths would leave an empty name, so
    // they count as failure too.
    if (path.size() >= units) return L"";
    // With a parent of 40 units the path has 41 after the backslash, so a target of 258 adds 217
    // letters.
    path.append(units - path.size(), L'n');
    // The long form, because plain names stop short of MAX_PATH when creating folders.
    if (!CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) return L"";
    return path;
}

TEST(WindowsFiles, EnteringRefusesWhatWindowsCannotHold)
{
    const std::u16string start = current_folder();
    ASSERT_FALSE(start.empty());
    temp_folder folder;
    make_temp_folder(&folder, L"vq-cwd-long");

    // MAX_PATH units hold the folder, its trailing backslash and the terminator.
    std::wstring fits = make_folder_of_length(folder.path, MAX_PATH - 2);
    // MAX_PATH is 260. A path of 258 units plus backslash and terminator fills it exactly, while
    // 259 would need 261, so these two lengths sit on either side of the limit.
    std::wstring too_long = make_folder_of_length(folder.path, MAX_PATH - 1);
    ASSERT_FALSE(fits.empty());
    ASSERT_FALSE(too_long.empty());
    platform_folder_mark back;
    EXPECT_EQ(platform_enter_folder((const char16_t*)fits.c_str(), &back), platform_ok);
    EXPECT_EQ(current_folder().size(), (size_t)MAX_PATH - 2);
    ASSERT_EQ(platform_return_to_folder(&back), platform_ok);

    // 259 units, a backslash and 200 letters make 460, so the refusal is tested just past the
    // limit and far beyond it.
    std::wstring far_too_long = too_long + L"\\" + std::wstring(200, L'x');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + far_too_long).c_str(), nullptr));
    for (const std::wstring& path : {too_long, far_too_long}) {
        EXPECT_EQ(platform_enter_folder((const char16_t*)path.c_str(), &back), platform_refused)
            << path.size() << " units";
        // Checked after each refusal, because a call that reports failure but has already moved
        // the process would go unnoticed otherwise.
        EXPECT_EQ(current_folder(), start);
    }
    // Wine had corrupted its loader with such a directory; the next thread start showed it.
    platform_thread* thread = nullptr;
    ASSERT_EQ(platform_thread_start(return_argument, (void*)(intptr_t)9, &thread), platform_ok);
    EXPECT_TRUE(platform_thread_ended(thread, 5000));
    platform_thread_close(thread);

    // The inner folder goes first, since its parent must be empty. The long prefix is needed again
    // here, and remove_temp_folder would pass over these folders.
    RemoveDirectoryW((L"\\\\?\\" + far_too_long).c_str());
    RemoveDirectoryW((L"\\\\?\\" + fits).c_str());
    RemoveDirectoryW((L"\\\\?\\" + too_long).c_str());
    remove_temp_folder(&folder);
}

TEST(WindowsFiles, ModuleFileNameIsCutAndTerminated)
{
    void* program = GetModuleHandleW(nullptr);
    wchar_t expected[MAX_PATH];
    DWORD full = GetModuleFileNameW((HMODULE)program, expected, MAX_PATH);
    // Makes sure the name is longer than the small buffer below, or nothing would be cut.
    ASSERT_GT(full, 6u);

    char16_t name[MAX_PATH];
    int length = -1;
    EXPECT_EQ(platform_module_file_name(program, name, MAX_PATH, &length), platform_ok);
    EXPECT_EQ(length, (int)full);
    EXPECT_EQ(std::u16string(name), std::u16string((const char16_t*)expected));

    char16_t cut[6];
    // Filled with a visible character, so the terminator has to come from the call and not from
    // memory that happened to be zero.
    for (char16_t& unit : cut) unit = u'#';
    // Six units hold five of the name and the terminator. The length counts the five, and a cut
    // name still answers platform_ok.
    EXPECT_EQ(platform_module_file_name(program, cut, 6, &length), platform_ok);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::u16string(cut), std::u16string((const char16_t*)expected, 5));

    EXPECT_EQ(platform_module_file_name(nullptr, name, MAX_PATH, &length), platform_refused)
        << "no instance must not name the program";
    // A value that is no loaded module must be refused, not merely a null one.
    EXPECT_EQ(platform_module_file_name((void*)0x10, name, MAX_PATH, &length), platform_refused);
    EXPECT_EQ(platform_module_file_name(program, nullptr, MAX_PATH, &length), platform_refused);
}

// ---- settings file -------------------------------------------------------------------------

// One key written alone: 0 when written, -1 otherwise.
int write_key(const char16_t* path, const char16_t* section, const char16_t* key, const char16_t* value)
{
    platform_ini_value one = {key, value};
    return platform_ini_write_values(path, section, &one, 1) == platform_ok ? 0 : -1;
}

TEST(WindowsIniFile, ReadsWhatWasWrittenAndKeepsTheRest)
{
    temp_folder folder;
    make_temp_folder(&folder, L"vq-ini-\u00E9");
    std::u16string path = in_folder(folder, u"velloq.ini");
    write_file(path, "[other]\r\nkeep=me\r\n[velloq]\r\nseparation=80\r\nplay_all=-4\r\nodd=12abc\r\n");

    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"separation", 100), 80);
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"play_all", 0), -4);
    // Reading takes the leading digits and stops at the first other character, so "12abc" gives
    // 12.
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"odd", 0), 12);
    // A missing key and a missing section both give the caller's default, here 1 and 55.
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"interpolation", 1), 1);
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"nowhere", u"separation", 55), 55);

    // One write replaces an existing value and the next adds a new key, the two ways a settings
    // file changes.
    ASSERT_EQ(write_key(path.c_str(), u"velloq", u"separation", u"25"), 0);
    ASSERT_EQ(write_key(path.c_str(), u"velloq", u"interpolation", u"2"), 0);
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"separation", 100), 25);
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"interpolation", 1), 2);
    // The raw text shows what reading by key cannot: the foreign section is still there, and the
    // old line was replaced rather than left beside the new one.
    std::string text = read_all(path);
    EXPECT_NE(text.find("[other]"), std::string::npos) << text;
    EXPECT_NE(text.find("keep=me"), std::string::npos) << text;
    EXPECT_EQ(text.find("separation=80"), std::string::npos) << text;
    remove_temp_folder(&folder);
}

TEST(WindowsIniFile, CreatesAMissingFileAndFallsBackWithoutOne)
{
    temp_folder folder;
    make_temp_folder(&folder, L"vq-ini-new");
    std::u16string path = in_folder(folder, u"velloq.ini");
    // Reading comes first, while the file does not exist yet. The write below then has to create
    // it.
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"separation", 100), 100);
    ASSERT_EQ(write_key(path.c_str(), u"velloq", u"play_all", u"1"), 0);
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"play_all", 0), 1);
    EXPECT_NE(read_all(path).find("play_all=1"), std::string::npos);
    remove_temp_folder(&folder);
}

TEST(WindowsIniFile, RefusesMissingArgumentsInsteadOfDeleting)
{
    temp_folder folder;
    make_temp_folder(&folder, L"vq-ini-args");
    std::u16string path = in_folder(folder, u"velloq.ini");
    write_file(path, "[velloq]\r\nseparation=30\r\n");
    // For the Windows profile functions a null value deletes the key and a null key deletes the
    // whole section. Both must be refused before they get that far.
    EXPECT_EQ(write_key(path.c_str(), u"velloq", u"separation", nullptr), -1);
    EXPECT_EQ(write_key(path.c_str(), u"velloq", nullptr, u"1"), -1);
    // Still 30, so neither refused call removed the key or its section.
    EXPECT_EQ(platform_ini_read_int(path.c_str(), u"velloq", u"separation", 100), 30);
    // An empty path would mean a file in the Windows folder.
    EXPECT_EQ(write_key(u"", u"velloq", u"separation", u"1"), -1);
    // Each call has its own default, so the answer can only come from that call.
    EXPECT_EQ(platform_ini_read_int(u"", u"velloq", u"separation", 77), 77);
    EXPECT_EQ(platform_ini_read_int(nullptr, u"velloq", u"separation", 78), 78);
    remove_temp_folder(&folder);
}

// ---- messages ------------------------------------------------------------------------------

TEST(WindowsMessages, PostsToTheWindowAndNeverToTheThreadQueue)
{
    // A message-only window needs no place on the screen. It belongs to this thread, so its
    // messages can be fetched here without a message loop.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    platform_post_message(window, WM_USER, 0, 243);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, window, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 243);

    // With no window nothing may arrive anywhere (PostMessageW would use the thread's queue).
    platform_post_message(nullptr, WM_USER + 2, 0, 0);
    // Peeking with a null window covers both the thread's own messages and those of all its
    // windows. A number not used above keeps the first message out of the result.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    DestroyWindow(window);
}

// Shared between the test and the thread that presses the button. The flag is atomic because one
// thread stores it and the other loads it.
struct box_answer {
    const wchar_t* caption;
    WPARAM button;
    std::atomic<int> found;
};

// Looks for the box every 10 ms, up to 1000 times, because it starts before the box exists.
// "#32770" is the window class of Windows dialogs, which message boxes use as well.
DWORD WINAPI press_button_of_box(LPVOID raw)
{
    box_answer* answer = (box_answer*)raw;
    for (int tries = 0; tries < 1000; tries++) {
        HWND box = FindWindowW(L"#32770", answer->caption);
        if (box) {
            answer->found.store(1);
            // Posted rather than sent, so this thread does not wait for the box to handle the
            // press.
            PostMessageW(box, WM_COMMAND, answer->button, 0);
            return 0;
        }
        Sleep(10);
    }
    return 1;
}

TEST(WindowsMessages, MessageBoxShowsTextAndReturnsTheButton)
{
    box_answer answer;
    answer.caption = L"Quaverly \u00E9 test";
    answer.button = IDNO;
    answer.found.store(0);
    // Started before the box opens, since platform_message_box does not return until a button is
    // chosen.
    HANDLE presser = CreateThread(nullptr, 0, press_button_of_box, &answer, 0, nullptr);
    ASSERT_NE(presser, nullptr);
    int result = platform_message_box(nullptr, u"Text \u0416", (const char16_t*)answer.caption, MB_YESNO);
    // Longer than the roughly ten seconds of searching, so the thread has ended before answer goes
    // out of scope.
    WaitForSingleObject(presser, 15000);
    CloseHandle(presser);
    EXPECT_EQ(answer.found.load(), 1);
    EXPECT_EQ(result, IDNO);
}

// ---- dialogs -------------------------------------------------------------------------------

// An empty modal dialog: caption, size, 9-point "MS Shell Dlg", no controls.
struct dialog_block {
    // Windows wants a dialog template aligned to four bytes. Class name and caption have to fit
    // into the block along with the fixed fields; the longest one built here takes 110 bytes.
    alignas(4) unsigned char bytes[256];
};

// Writes the fields in the fixed order of a dialog template. The strings vary in length and each
// field starts right after the one before, so leaving out even an empty one would shift everything
// behind it.
void build_template(dialog_block* block, const char16_t* caption, const char16_t* window_class)
{
    memset(block->bytes, 0, sizeof block->bytes);
    WORD* p = (WORD*)block->bytes;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT;
    memcpy(p, &style, 4);
    // Four 16-bit units for two 32-bit fields. The extended style stays at the zero set by memset.
    p += 4;  // style, extended style
    *p++ = 0;  // controls
    *p++ = 0;
    *p++ = 0;  // x, y
    *p++ = 220;
    *p++ = 130;
    *p++ = 0;  // menu
    // Without a class name only the zero below is written, which selects the standard dialog
    // class.
    if (window_class) {
        while (*window_class) *p++ = *window_class++;
    }
    *p++ = 0;
    while (*caption) *p++ = *caption++;
    *p++ = 0;
    *p++ = 9;
    // Size and face name are read only because the style contains DS_SETFONT; style and fields
    // have to change together.
    for (const char16_t* face = u"MS Shell Dlg"; *face; face++) *p++ = *face;
    *p++ = 0;
}

enum { id_static = 3001, id_combo = 3002, id_check = 3003, id_edit = 3004 };

// Filled by the dialog procedure and checked once the dialog has ended. The tests start it at
// zero, so a step that never ran shows up as a wrong value.
struct dialog_observations {
    intptr_t init_parameter;
    intptr_t user_data;
    int controls_created;
    int items_found;
    int font_present;
    intptr_t combo_count;
    intptr_t combo_selection;
    intptr_t combo_data;
    intptr_t check_state;
    wchar_t static_class[32];
    wchar_t edit_text[32];
    int unknown_class_refused;
};

// Does its work while the dialog is being set up, then posts itself an OK that ends the dialog, so
// the test needs no second thread and no user.
intptr_t VQ_CALLBACK observing_dialog(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    if (message == WM_INITDIALOG) {
        dialog_observations* seen = (dialog_observations*)lparam;
        seen->init_parameter = lparam;
        // Only WM_INITDIALOG brings the pointer in lparam. Stored here, it can be found again when
        // WM_COMMAND arrives.
        platform_set_user_data(dialog, lparam);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        const uint32_t child = VQ_WS_CHILD | VQ_WS_VISIBLE;
        void* made[4] = {};
        platform_result results[] = {
            platform_create_control(dialog, u"STATIC", u"Label", child, 5, 5, 100, 14, id_static, instance, &made[0]),
            platform_create_control(dialog, u"COMBOBOX", u"", child | VQ_CBS_DROPDOWNLIST | VQ_WS_VSCROLL, 5, 25,
                                    100, 80, id_combo, instance, &made[1]),
            platform_create_control(dialog, u"BUTTON", u"Check", child | VQ_BS_AUTOCHECKBOX, 5, 50, 100, 14,
                                    id_check, instance, &made[2]),
            platform_create_control(dialog, u"EDIT", u"\u0416 text", child | VQ_ES_READONLY, 5, 70, 100, 14, id_edit,
                                    instance, &made[3]),
        };
        const int ids[] = {id_static, id_combo, id_check, id_edit};
        // Creation and lookup are counted apart, so a control that exists but does not answer to
        // its id is noticed.
        for (int i = 0; i < 4; i++) {
            if (results[i] == platform_ok && made[i]) seen->controls_created++;
            if (made[i] && platform_dialog_item(dialog, ids[i]) == made[i]) seen->items_found++;
        }
        // Starts as its own address, which is not null, so a null afterwards proves that the
        // refused call cleared it.
        void* unknown = &unknown;
        seen->unknown_class_refused =
            platform_create_control(dialog, u"NoSuchVelloqClass", u"", child, 0, 0, 1, 1, 3999, instance, &unknown) ==
                platform_refused &&
            unknown == nullptr;
        // WM_GETFONT answers 0 when a window uses the system font, so any other answer means the
        // template's font was set.
        seen->font_present = platform_send_message(dialog, vq_wm_getfont, 0, 0) != 0;

        void* combo = platform_dialog_item(dialog, id_combo);
        platform_send_message(combo, vq_cb_addstring, 0, (intptr_t)u"first");
        // Adding a string returns its position. The second one gets 1, and data and selection are
        // then attached to that position.
        intptr_t second = platform_send_message(combo, vq_cb_addstring, 0, (intptr_t)u"second");
        platform_send_message(combo, vq_cb_setitemdata, (uintptr_t)second, 4321);
        platform_send_message(combo, vq_cb_setcursel, (uintptr_t)second, 0);
        seen->combo_count = platform_send_message(combo, CB_GETCOUNT, 0, 0);
        seen->combo_selection = platform_send_message(combo, vq_cb_getcursel, 0, 0);
        // Looked up through the selection just read back, not through second, so text position,
        // selection and data must agree: 1 leads to 4321.
        seen->combo_data = platform_send_message(combo, vq_cb_getitemdata, (uintptr_t)seen->combo_selection, 0);
        void* check = platform_dialog_item(dialog, id_check);
        platform_send_message(check, vq_bm_setcheck, vq_bst_checked, 0);
        seen->check_state = platform_send_message(check, vq_bm_getcheck, 0, 0);
        // The class name comes back as it was registered, "Static", although the control was asked
        // for as "STATIC".
        GetClassNameW((HWND)platform_dialog_item(dialog, id_static), seen->static_class, 32);
        GetWindowTextW((HWND)platform_dialog_item(dialog, id_edit), seen->edit_text, 32);
        // Confirm through the queue, as a click would.
        PostMessageW((HWND)dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
        dialog_observations* seen = (dialog_observations*)platform_get_user_data(dialog);
        seen->user_data = (intptr_t)seen;
        // A value that is no button id, so the test can tell that the result was passed through
        // from here.
        platform_end_dialog(dialog, 4242);
        return TRUE;
    }
    return FALSE;
}

TEST(WindowsDialogs, RunsAnInMemoryDialogWithItsControls)
{
    dialog_block block;
    build_template(&block, u"Quaverly \u00E9", nullptr);
    // The procedure writes into this struct through the pointer given as init parameter. It may
    // live on the stack because the call returns only after the dialog has ended.
    dialog_observations seen = {};
    intptr_t ended_with = 0;
    EXPECT_EQ(platform_run_dialog_template(GetModuleHandleW(nullptr), block.bytes, nullptr, observing_dialog,
                                           (intptr_t)&seen, &ended_with),
              platform_ok);
    EXPECT_EQ(ended_with, 4242);
    EXPECT_EQ(seen.init_parameter, (intptr_t)&seen);
    EXPECT_EQ(seen.user_data, (intptr_t)&seen) << "user data set at init must come back later";
    EXPECT_EQ(seen.controls_created, 4);
    EXPECT_EQ(seen.items_found, 4);
    EXPECT_EQ(seen.unknown_class_refused, 1);
    EXPECT_EQ(seen.font_present, 1) << "a DS_SETFONT template gives the dialog a font";
    EXPECT_EQ(seen.combo_count, 2);
    EXPECT_EQ(seen.combo_selection, 1);
    EXPECT_EQ(seen.combo_data, 4321);
    EXPECT_EQ(seen.check_state, vq_bst_checked);
    EXPECT_EQ(std::wstring(seen.static_class), L"Static");
    EXPECT_EQ(std::wstring(seen.edit_text), L"\u0416 text");
}

TEST(WindowsDialogs, ReportsADialogThatCannotBeCreated)
{
    dialog_block block;
    // A class that was never registered makes Windows fail to create the dialog. That counts as
    // platform_failed, while unusable arguments count as platform_refused.
    build_template(&block, u"Broken", u"NoSuchVelloqDialogClass");
    dialog_observations seen = {};
    // No call here hands out 55, so finding it after all three attempts shows that none of them
    // touched the result.
    intptr_t ended_with = 55;
    EXPECT_EQ(platform_run_dialog_template(GetModuleHandleW(nullptr), block.bytes, nullptr, observing_dialog,
                                           (intptr_t)&seen, &ended_with),
              platform_failed);
    EXPECT_EQ(seen.init_parameter, 0) << "the procedure must not have run";
    EXPECT_EQ(platform_run_dialog_template(nullptr, nullptr, nullptr, observing_dialog, 0, &ended_with),
              platform_refused);
    // A parent that is no window: Windows would answer 0, as if the dialog had ended with it.
    dialog_block good;
    build_template(&good, u"Orphan", nullptr);
    EXPECT_EQ(platform_run_dialog_template(GetModuleHandleW(nullptr), good.bytes, (void*)(intptr_t)0x7FFF0,
                                           observing_dialog, (intptr_t)&seen, &ended_with),
              platform_refused);
    EXPECT_EQ(seen.init_parameter, 0) << "the procedure must not have run";
    EXPECT_EQ(ended_with, 55) << "nothing ended";
}

}  // namespace
