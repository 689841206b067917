#include "platform/process_command_line.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "platform/handles.h"
#include "platform/text.h"

namespace platform {
namespace {

// From the documented layout of winternl.h; ProcessCommandLineInformation
// (Windows 8.1 and later) is not named in every SDK.
constexpr PROCESSINFOCLASS COMMAND_LINE_INFORMATION = static_cast<PROCESSINFOCLASS>(60);

using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

QueryFn query_function() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                 : nullptr;
}

// The documented way since Windows 8.1. Wine 8 answers this class with
// STATUS_INVALID_INFO_CLASS, so under Wine the PEB below is what works.
std::optional<std::wstring> from_query(QueryFn query, HANDLE process) {
    ULONG size = 0;
    query(process, COMMAND_LINE_INFORMATION, nullptr, 0, &size);
    if (size < sizeof(UNICODE_STRING)) return std::nullopt;
    std::wstring buffer((size + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
    if (query(process, COMMAND_LINE_INFORMATION, buffer.data(), size, &size) < 0) return std::nullopt;
    const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    if (!text->Buffer) return std::wstring();
    return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

// The fallback (older Windows, and Wine): the process parameters in the
// other process's PEB, of the same bitness as the tool.
std::optional<std::wstring> from_peb(QueryFn query, HANDLE process) {
    PROCESS_BASIC_INFORMATION basic{};
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) < 0 || !basic.PebBaseAddress)
        return std::nullopt;
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS params{};
    if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) ||
        !ReadProcessMemory(process, peb.ProcessParameters, &params, sizeof params, nullptr))
        return std::nullopt;
    std::wstring text(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!text.empty() &&
        !ReadProcessMemory(process, params.CommandLine.Buffer, text.data(), params.CommandLine.Length, nullptr))
        return std::nullopt;
    return text;
}

}  // namespace

Result<std::string> process_command_line(unsigned long pid) {
    const QueryFn query = query_function();
    if (!query) return system_error(ERROR_PROC_NOT_FOUND);
    unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return last_error();
    if (auto text = from_query(query, process.get())) return to_utf8(*text);
    process = unique_handle(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return last_error();
    if (auto text = from_peb(query, process.get())) return to_utf8(*text);
    return last_error();
}

}  // namespace platform
