// The ini reader and the line rewriting on a generated 10 MB file of about
// 200,000 lines, against splitting (reader) and copying line by line
// (rewriting) the same buffer. Argument 1 is the 10 MB file, 2 the file
// doubled. The whole paths, as start-up and a save take them, go through
// files: read, UTF-8 check, then read the values, or rewrite and write both
// copies (each beside its target, then renamed over it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "big_ini.h"
#include "ini/catalogue.h"
#include "ini/lines.h"
#include "ini/reader.h"
#include "ini/writer.h"
#include "platform/text.h"

namespace {

// Both texts are built on the first call, whichever scale is asked for, and live until the program
// ends, so callers may hold the reference. A benchmark function is run several times while the
// library settles its iteration count, and the statics keep those runs from generating the text
// again. Any scale other than 1 gives the doubled text.
const std::string& ini_text(int scale) {
    static const std::string one = bench::big_ini_text("[/Script/ShooterGame.ShooterGameMode_Section0]");
    // The generated text ends with a line break, so the second copy starts on a line of its own
    // and its section header stays a header.
    static const std::string two = one + one;
    return scale == 1 ? one : two;
}

ini::ConfigDict save_map() {
    ini::ConfigDict d;
    for (const auto& s : ini::GAME_CONFIG_OPTIONS)
        for (const auto& o : s.options) {
            if (std::holds_alternative<bool>(o.default_val))
                d[std::string(o.key)] = std::string(std::get<bool>(o.default_val) ? "true" : "false");
            else
                d[std::string(o.key)] = std::get<double>(o.default_val) + 0.25;
        }
    return d;
}

// Call it after the timed loop, when iterations() is the number of passes done. The rate counts
// input bytes: 100 passes over 10,000,000 bytes report 1,000,000,000 bytes processed, however much
// a pass wrote.
void finish(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& text = ini_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        ini::detail::for_each_line(text, [&](std::string_view line, bool) {
            // Using the pointer and the sum keeps the compiler from dropping a walk whose result
            // nobody reads.
            benchmark::DoNotOptimize(line.data());
            n += line.size();
        });
        benchmark::DoNotOptimize(n);
    }
    finish(state, text);
}

// The text is walked once per catalogue, while the rate from finish counts its bytes once.
void BM_ReadBothCatalogues(benchmark::State& state) {
    const std::string& text = ini_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto game = ini::read_values(text, ini::GAME_CONFIG_OPTIONS);
        auto user = ini::read_values(text, ini::GAME_USER_SETTINGS_OPTIONS);
        benchmark::DoNotOptimize(game);
        benchmark::DoNotOptimize(user);
    }
    finish(state, text);
}

void BM_CopyLines(benchmark::State& state) {
    const std::string& text = ini_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out;
        // An eighth of headroom, so 8,000,000 bytes reserve 9,000,002 and appending doesn't
        // normally reallocate inside the timed pass.
        out.reserve(text.size() + text.size() / 8 + 2);
        ini::detail::for_each_line(text, [&](std::string_view line, bool has_break) {
            out.append(line);
            if (has_break) out += "\r\n";
        });
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, text);
}

void BM_RewriteLines(benchmark::State& state) {
    const std::string& text = ini_text(static_cast<int>(state.range(0)));
    // Built before the loop, so making the map isn't part of the measured time.
    const ini::ConfigDict map = save_map();
    long long count = 0;
    for (auto _ : state) {
        auto r = ini::rewrite_lines(text, map);
        // Overwritten, not summed: the counter shows the lines rewritten in one pass.
        count = r.count;
        benchmark::DoNotOptimize(r.text.data());
    }
    finish(state, text);
    state.counters["rewritten"] = static_cast<double>(count);
}

// Plain C library and POSIX file input and output: what the Win32 read and
// the atomic write do, natively.
std::filesystem::path bench_dir() {
    // The directory is made on the first call and removed with its files when the static is
    // destroyed at exit. The random number in the name keeps separate runs apart.
    struct Dir {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("quorvane_ini_bench_" + std::to_string(std::random_device{}()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            // With an error code remove_all reports a failure instead of throwing, and an
            // exception leaving a destructor would end the program.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

std::string read_whole(const std::filesystem::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) throw std::runtime_error("open for reading failed");
    std::string bytes;
    bytes.reserve(std::filesystem::file_size(p));
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

void write_beside_and_rename(const std::filesystem::path& p, const std::string& bytes) {
    // In the target's own directory, so the rename stays within one file system and can replace
    // the target in one step.
    const auto tmp = p.string() + ".tmp";
    // The order of the checks below matters: fflush hands the C library's buffer to the system,
    // and only then can fsync bring all of it to the disk.
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    // Flushed to the disk before the swap, as the tool's write is.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 ||
        fsync(fileno(f)) != 0 || std::fclose(f) != 0)
        throw std::runtime_error("write failed");
    std::filesystem::rename(tmp, p);
}

// Written once per scale and then reused. The name appears only through the rename after a
// complete write, so a file that exists is whole.
std::filesystem::path ini_file(int scale) {
    const auto p = bench_dir() / ("Game" + std::to_string(scale) + ".ini");
    if (!std::filesystem::exists(p)) write_beside_and_rename(p, ini_text(scale));
    return p;
}

// For benchmarks that read from a file: the cached text is looked up only for its size, which
// equals the file's.
void finish_file(benchmark::State& state) { finish(state, ini_text(static_cast<int>(state.range(0)))); }

// The baseline for BM_StartupReadFile: the same read and walk over lines, without the UTF-8 check
// and the value lookup.
void BM_ReadFileAndSplit(benchmark::State& state) {
    const auto path = ini_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string text = read_whole(path);
        std::size_t n = 0;
        ini::detail::for_each_line(text, [&](std::string_view line, bool) {
            benchmark::DoNotOptimize(line.data());
            n += line.size();
        });
        benchmark::DoNotOptimize(n);
    }
    finish_file(state);
}

// Start-up's path for one file and its catalogue.
template <int Which>
void BM_StartupReadFile(benchmark::State& state) {
    const auto path = ini_file(static_cast<int>(state.range(0)));
    // Both variants read the same generated file, which holds the keys of both catalogues; only
    // the catalogue looked up differs.
    const ini::Catalogue catalogue = Which == 0 ? ini::GAME_CONFIG_OPTIONS : ini::GAME_USER_SETTINGS_OPTIONS;
    for (auto _ : state) {
        const std::string text = read_whole(path);
        if (!platform::is_valid_utf8(text)) throw std::runtime_error("not UTF-8");
        auto values = ini::read_values(text, catalogue);
        benchmark::DoNotOptimize(values);
    }
    finish_file(state);
}

void BM_Utf8Check(benchmark::State& state) {
    const std::string& text = ini_text(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::is_valid_utf8(text));
    finish(state, text);
}

// The baseline for BM_SaveFile: the same read and two flushed writes, with a plain copy in place
// of the check and the rewriting.
void BM_ReadCopyWriteBoth(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const auto path = ini_file(scale);
    const auto working = bench_dir() / "working.ini", server = bench_dir() / "server.ini";
    for (auto _ : state) {
        const std::string text = read_whole(path);
        std::string out;
        out.reserve(text.size() + text.size() / 8 + 2);
        ini::detail::for_each_line(text, [&](std::string_view line, bool has_break) {
            out.append(line);
            if (has_break) out += "\r\n";
        });
        write_beside_and_rename(working, out);
        write_beside_and_rename(server, out);
    }
    finish_file(state);
}

// A save's path: the working copy read, checked, rewritten, written, and
// mirrored to the server's copy.
void BM_SaveFile(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const auto path = ini_file(scale);
    // The targets are separate from the file read, so each pass starts from the same unrewritten
    // text and not from the last pass's output.
    const auto working = bench_dir() / "working.ini", server = bench_dir() / "server.ini";
    const ini::ConfigDict map = save_map();
    for (auto _ : state) {
        const std::string text = read_whole(path);
        if (!platform::is_valid_utf8(text)) throw std::runtime_error("not UTF-8");
        auto r = ini::rewrite_lines(text, map);
        write_beside_and_rename(working, r.text);
        write_beside_and_rename(server, r.text);
    }
    finish_file(state);
}

// The argument is the scale given to ini_text: work that grows in line with the file takes about
// twice as long at 2 as at 1.
BENCHMARK(BM_SplitLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBothCatalogues)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Check)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileAndSplit)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Named explicitly, since the template argument alone wouldn't tell which catalogue is read.
BENCHMARK_TEMPLATE(BM_StartupReadFile, 0)->Name("BM_StartupReadGameIni")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StartupReadFile, 1)->Name("BM_StartupReadUserSettings")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCopyWriteBoth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
