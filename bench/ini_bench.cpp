// The ini reader and the line rewriting on a generated 10 MB file of about
// 200,000 lines, against splitting (reader) and copying line by line
// (rewriting) the same buffer. Argument 1 is the 10 MB file, 2 the file
// doubled.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ini/catalogue.h"
#include "ini/lines.h"
#include "ini/reader.h"
#include "ini/writer.h"

namespace {

// A server owner's file grown large: sections, comments, blank lines, many
// keys the editor doesn't offer (mod settings), and every catalogue key a few
// times, spread over the whole file, the last copies near its end.
std::string make_ini(int scale) {
    std::vector<std::string_view> keys;
    for (ini::Catalogue c : {ini::GAME_CONFIG_OPTIONS, ini::GAME_USER_SETTINGS_OPTIONS})
        for (const auto& s : c)
            for (const auto& o : s.options) keys.push_back(o.key);

    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const std::size_t lines = 200000 * static_cast<std::size_t>(scale);
    std::string text;
    text.reserve(10'500'000 * static_cast<std::size_t>(scale));
    std::size_t catalogue_line = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        const auto r = next() % 1000;
        if (i % 5000 == 0) {
            text += "[/Script/ShooterGame.ShooterGameMode_Section" + std::to_string(i / 5000) + "]\r\n";
        } else if (r < 40) {
            text += "; a comment written by hand, kept as it is " + std::to_string(r) + "\r\n";
        } else if (r < 60) {
            text += "\r\n";
        } else if (r < 62 || (lines - i) <= keys.size()) {
            text += std::string(keys[catalogue_line++ % keys.size()]) + "=" + std::to_string(next() % 100) + ".5\r\n";
        } else {
            text += "ModSetting_" + std::to_string(next() % 100000) + "_Multiplier=(Value=" +
                    std::to_string(next() % 1000) + ",Other=abc)\r\n";
        }
    }
    return text;
}

const std::string& ini_text(int scale) {
    static const std::string one = make_ini(1);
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

void finish(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& text = ini_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        ini::detail::for_each_line(text, [&](std::string_view line, bool) {
            benchmark::DoNotOptimize(line.data());
            n += line.size();
        });
        benchmark::DoNotOptimize(n);
    }
    finish(state, text);
}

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
    const ini::ConfigDict map = save_map();
    long long count = 0;
    for (auto _ : state) {
        auto r = ini::rewrite_lines(text, map);
        count = r.count;
        benchmark::DoNotOptimize(r.text.data());
    }
    finish(state, text);
    state.counters["rewritten"] = static_cast<double>(count);
}

BENCHMARK(BM_SplitLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBothCatalogues)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
