// Stand-in for the certificate utility. Records its argv; writes
// QUORVANE_CERTUTIL_STDOUT and QUORVANE_CERTUTIL_STDERR in the OEM code page,
// as the real one does into a pipe, each LF written as CR LF as a console
// program would, then the bytes that QUORVANE_CERTUTIL_STDOUT_HEX and
// QUORVANE_CERTUTIL_STDERR_HEX spell in hex, as they are; with
// QUORVANE_CERTUTIL_FLOOD_BYTES it first writes that many bytes to both
// outputs, in turns; ends with QUORVANE_CERTUTIL_EXIT_CODE, or with
// QUORVANE_CERTUTIL_FAIL_CODE when its last argument contains
// QUORVANE_CERTUTIL_FAIL_FOR; with QUORVANE_CERTUTIL_FAIL_RUNS=n only the first
// n runs (counted by the records already there) fail so, later ones end with
// QUORVANE_CERTUTIL_LATER_CODE (0 when not set). With
// QUORVANE_CERTUTIL_STARTED_EVENT and QUORVANE_CERTUTIL_HOLD_EVENT it first
// sets the one event and waits for the other.
#include "helper_common.h"

#include <algorithm>

namespace {

void write_all(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote,
                       nullptr))
            return;
        done += wrote;
    }
}

std::string oem_with_crlf(const std::wstring& text) {
    std::wstring crlf;
    for (wchar_t c : text) {
        if (c == L'\n') crlf += L'\r';
        crlf += c;
    }
    if (crlf.empty()) return {};
    const int n = WideCharToMultiByte(CP_OEMCP, 0, crlf.data(), static_cast<int>(crlf.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, crlf.data(), static_cast<int>(crlf.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// 64 characters a line, CR LF included, so a test can tell lost or doubled bytes.
std::string flood_chunk(std::size_t bytes, char tag) {
    std::string line(62, tag);
    line += "\r\n";
    std::string out;
    while (out.size() + line.size() <= bytes) out += line;
    out.append(bytes - out.size(), tag);
    return out;
}

// "d6a4" -> the bytes D6 A4; stops at the first character that is no hex digit.
std::string from_hex(const std::wstring& hex) {
    const auto digit = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

}  // namespace

// Runs of this stand-in before this one, by the records they left.
long earlier_runs() {
    const std::wstring dir = helper::env(L"QUORVANE_RECORD_DIR");
    if (dir.empty()) return 0;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\certutil-*.rec").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    long n = 0;
    do ++n;
    while (FindNextFileW(h, &found));
    FindClose(h);
    return n;
}

int wmain(int argc, wchar_t** argv) {
    const long before = earlier_runs();
    helper::write_record(L"certutil", argc, argv);
    // Held while the test looks: it signals that it runs, then waits for the
    // test's word (both named events the test made).
    if (const std::wstring started = helper::env(L"QUORVANE_CERTUTIL_STARTED_EVENT"); !started.empty()) {
        if (HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, started.c_str())) {
            SetEvent(e);
            CloseHandle(e);
        }
    }
    if (const std::wstring hold = helper::env(L"QUORVANE_CERTUTIL_HOLD_EVENT"); !hold.empty()) {
        if (HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, hold.c_str())) {
            WaitForSingleObject(e, INFINITE);
            CloseHandle(e);
        }
    }
    const long fail_runs = helper::env_number(L"QUORVANE_CERTUTIL_FAIL_RUNS", -1);
    if (fail_runs >= 0 && before >= fail_runs)
        return static_cast<int>(helper::env_number(L"QUORVANE_CERTUTIL_LATER_CODE", 0));
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);

    const long flood = helper::env_number(L"QUORVANE_CERTUTIL_FLOOD_BYTES", 0);
    const std::size_t step = 64 * 1024;
    for (std::size_t done = 0; done < static_cast<std::size_t>(flood); done += step) {
        const std::size_t n = std::min<std::size_t>(step, static_cast<std::size_t>(flood) - done);
        write_all(out, flood_chunk(n, 'o'));
        write_all(err, flood_chunk(n, 'e'));
    }
    write_all(out, oem_with_crlf(helper::env(L"QUORVANE_CERTUTIL_STDOUT")));
    write_all(err, oem_with_crlf(helper::env(L"QUORVANE_CERTUTIL_STDERR")));
    write_all(out, from_hex(helper::env(L"QUORVANE_CERTUTIL_STDOUT_HEX")));
    write_all(err, from_hex(helper::env(L"QUORVANE_CERTUTIL_STDERR_HEX")));

    const std::wstring fail_for = helper::env(L"QUORVANE_CERTUTIL_FAIL_FOR");
    if (!fail_for.empty() && argc > 1 && std::wstring(argv[argc - 1]).find(fail_for) != std::wstring::npos)
        return static_cast<int>(helper::env_number(L"QUORVANE_CERTUTIL_FAIL_CODE", 1));
    return static_cast<int>(helper::env_number(L"QUORVANE_CERTUTIL_EXIT_CODE", 0));
}
