// The KeyValues reader: never a crash, and whatever it reads, written back out
// by the plain writer below, reads back as the same pairs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "server/build_id.h"
#include "server/key_values.h"

using namespace quorvane_fuzz;

namespace {

// Every token quoted, every quote, backslash, tab and line feed escaped.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        // Without the doubling, a backslash followed by the letter n would read back as a line
        // feed, and one at the end of a text would escape the closing quote.
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Appends to one shared buffer and calls itself for each block, one tab deeper. A plain pair takes
// one line; a block puts its braces on lines of their own at the key's indent.
void write(const std::vector<server::KeyValue>& pairs, int depth, std::string& out) {
    for (const auto& kv : pairs) {
        out += std::string(static_cast<std::size_t>(depth), '\t') + quoted(kv.key);
        // The flag decides the form, not the children, so an empty block still gets its braces and
        // can read back as a block.
        if (kv.block) {
            out += "\n" + std::string(static_cast<std::size_t>(depth), '\t') + "{\n";
            write(kv.children, depth + 1, out);
            out += std::string(static_cast<std::size_t>(depth), '\t') + "}\n";
        } else {
            // This branch writes only the value, so children here would vanish from the output.
            check(kv.children.empty(), "a plain pair has children");
            out += "\t\t" + quoted(kv.value) + "\n";
        }
    }
}

// Counts nested blocks only: a list of plain pairs gives 0, an empty block 1, and a block inside a
// block 2.
std::size_t depth_of(const std::vector<server::KeyValue>& pairs) {
    std::size_t d = 0;
    for (const auto& kv : pairs)
        if (kv.block) d = std::max(d, 1 + depth_of(kv.children));
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const server::KeyValuesResult r = server::parse_key_values(text);
    if (r.error) {
        check(r.error->line >= 1, "an error without a line");
        check(!r.error->message.empty(), "an error without a message");
    } else {
        // Checked before write, which recurses once for each level.
        check(depth_of(r.pairs) <= server::KEY_VALUES_MAX_DEPTH, "nested deeper than allowed");
        std::string again;
        write(r.pairs, 0, again);
        const server::KeyValuesResult back = server::parse_key_values(again);
        check(!back.error, "written pairs do not read back");
        check(back.pairs == r.pairs, "written pairs read back different");
    }
    // The searches over SteamCMD's output take any text too.
    if (const auto id = server::public_build_id(text))
        for (char c : *id) check(c >= '0' && c <= '9', "a build id that is not digits");
    (void)server::installed_build_id(text);
    return 0;
}
