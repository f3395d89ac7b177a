// The process as Windows starts it: wide arguments, and no console of its own.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop.hpp"

#include <windows.h>
#include <shellapi.h>

namespace glimtra {
namespace {

std::string utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string result(static_cast<std::size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    return result;
}

bool usable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A program without a console of its own writes nowhere unless its output was redirected; when it
// was started from a console, what it prints goes there.
void reach_parent_console() {
    const bool out = usable(STD_OUTPUT_HANDLE), error = usable(STD_ERROR_HANDLE);
    if ((out && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

std::vector<std::string> process_arguments(int argc, char** argv) {
    reach_parent_console();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(utf8(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace glimtra
