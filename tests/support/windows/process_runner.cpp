/*
 * Runs a program to its end and returns its exit code with what it wrote to standard output and
 * standard error. run_process joins the UTF-8 arguments into one quoted UTF-16 command line, sends
 * both streams to two files in the working folder, waits, then reads the files back and deletes
 * them. The file names are fixed, so two runs at the same time need different folders.
 */
#include "support/process_runner.h"

#include <windows.h>

#include <fstream>
#include <sstream>

static std::wstring wide(const std::string& text)
{
    // n counts the terminating null: "ab" gives 3 and a string of 2, and the null lands on the
    // string's own terminator.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    return out;
}

// One argument as the C runtime's command-line parser reads it back.
static void append_quoted(std::wstring* line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        *line += argument;
        return;
    }
    *line += L'"';
    // Backslashes count double just before a quote, so a run is held back until the next character
    // is known: one before a quote becomes three, one at the end becomes two, and one before a
    // letter stays one.
    int backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        *line += std::wstring(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    *line += std::wstring(backslashes * 2, L'\\');
    *line += L'"';
}

static std::string read_all(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

process_result run_process(const std::vector<std::string>& arguments, const std::string& folder)
{
    process_result result;
    if (arguments.empty()) return result;
    std::wstring line;
    for (size_t i = 0; i < arguments.size(); i++) {
        if (i) line += L' ';
        append_quoted(&line, wide(arguments[i]));
    }
    std::wstring where = wide(folder);
    std::wstring out_file = where + L"\\.process-out", err_file = where + L"\\.process-err";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    std::wstring program = wide(arguments[0]);
    BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, where.c_str(),
                                  &startup, &process);
    // The child holds inherited copies; with the parent's still open, the files could not be
    // deleted below.
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) result.exit_code = (int)code;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    result.out = read_all(out_file);
    result.err = read_all(err_file);
    DeleteFileW(out_file.c_str());
    DeleteFileW(err_file.c_str());
    return result;
}
