// The launcher settings loader, two ways chosen by the first byte:
// - raw bytes: never a crash, and whatever it loads is written and loaded
//   back unchanged;
// - a document built from the bytes (members, kinds of values, duplicate
//   keys, white space, whole-file faults) against a model of which members
//   survive and with what text.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "platform/text.h"
#include "settings/config_file.h"

using namespace quorvane_fuzz;

namespace {

using Member = std::optional<std::string> settings::LoadedConfig::*;
// Ties each JSON key to the field it fills, so both modes can go from a key's text to the loaded
// value. The entry count is repeated as the index range 0 to 8 in the key choice of structured(),
// and the two must change together.
constexpr std::array<std::pair<std::string_view, Member>, 9> members{{
    {"map", &settings::LoadedConfig::map},
    {"session_name", &settings::LoadedConfig::session_name},
    {"port", &settings::LoadedConfig::port},
    {"query_port", &settings::LoadedConfig::query_port},
    {"rcon_port", &settings::LoadedConfig::rcon_port},
    {"server_password", &settings::LoadedConfig::server_password},
    {"admin_password", &settings::LoadedConfig::admin_password},
    {"max_players", &settings::LoadedConfig::max_players},
    {"mods", &settings::LoadedConfig::mods},
}};

// Keys the record lacks, some a near miss of one it has.
constexpr std::string_view other_keys[] = {"Map", "port ", "ports", "", "extra", "\xe5\x9c\xb0\xe5\x9b\xbe"};

void raw(std::string_view bytes) {
    const settings::LoadedConfig loaded = settings::parse_config_text(bytes);
    // What the warning says agrees with what the form shows.
    const settings::ConfigRead read = settings::read_config_text(bytes);
    check(read.config == loaded, "the read and the parse differ");
    // A problem with the whole file excludes a list of single members: the result is the full
    // defaults and unusable is empty.
    if (read.problem)
        check(loaded == settings::loaded_from(core::DEFAULT_CONFIG) && read.unusable.empty(),
              "an unusable file gave more than the defaults");
    for (const auto& u : read.unusable)
        for (const auto& [key, member] : members)
            if (key == u.key) check(!(loaded.*member), "a member named unusable was kept");
    // Members the input did not give keep their default here, so the record is complete before it
    // is written.
    core::LauncherConfig record = core::DEFAULT_CONFIG;
    auto take = [](std::string& to, const std::optional<std::string>& from) {
        if (from) {
            check(platform::is_valid_utf8(*from), "a loaded member is not UTF-8");
            to = *from;
        }
    };
    // A field left out of this list would keep its default in the record, and its loaded text
    // would never go through the write and read below.
    take(record.map, loaded.map);
    take(record.session_name, loaded.session_name);
    take(record.port, loaded.port);
    take(record.query_port, loaded.query_port);
    take(record.rcon_port, loaded.rcon_port);
    take(record.server_password, loaded.server_password);
    take(record.admin_password, loaded.admin_password);
    take(record.max_players, loaded.max_players);
    take(record.mods, loaded.mods);

    const auto again = settings::parse_config_text(settings::config_file_text(record));
    // Compared with the record and not with loaded, whose empty members have been filled with
    // defaults by now.
    check(again == settings::loaded_from(record), "written settings do not load back");
}

// What the model expects of one member.
struct Expected {
    // Covers both a key that never appears and one whose last value is true, false, null, an array
    // or an object.
    enum Kind { absent, text, whole, real } kind = absent;
    std::string value;  // text, or the whole number's digits
    // Compared as a number, since the same double can be spelled in several ways.
    double number = 0;
};

// Bytes made valid UTF-8: every byte that does not start a well-formed
// sequence becomes "?".
std::string valid_utf8(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        // code_point accepts only a sequence of exactly the given length, so at most one length
        // matches.
        for (std::size_t len = 1; len <= 4 && i + len <= s.size(); ++len)
            if (code_point(std::string_view(s).substr(i, len))) { n = len; break; }
        // A sequence of one byte is below 0x80, so n still 1 on a higher byte means nothing
        // matched. The bytes 61 C3 28 give "a?(": C3 fails alone and also with 28 after it, and 28
        // is then copied as itself.
        if (n == 1 && static_cast<unsigned char>(s[i]) >= 0x80) out += '?';
        else out.append(s, i, n);
        i += n;
    }
    return out;
}

// A JSON string of the text, with the escapes chosen by the input.
std::string json_string(FuzzedDataProvider& in, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    auto u = [](std::string& out, unsigned v) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
    };
    const bool escape_all = in.ConsumeBool();
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        for (std::size_t len = 1; len <= 4 && i + len <= text.size(); ++len)
            if (code_point(text.substr(i, len))) { n = len; break; }
        // Dereferenced without a test, so the text must be valid UTF-8. The keys in both tables
        // are, and values pass through valid_utf8 first.
        const char32_t c = *code_point(text.substr(i, n));
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += in.ConsumeBool() ? "\\\\" : "\\u005c";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || (escape_all && c >= 0x80)) {
            if (c >= 0x10000) {
                u(out, 0xD800 + ((c - 0x10000) >> 10));
                u(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                u(out, c);
            }
        } else if (c == '/' && escape_all) out += "\\/";
        else out.append(text.substr(i, n));
        i += n;
    }
    return out + "\"";
}

void json_space(FuzzedDataProvider& in, std::string& out) {
    static constexpr char blanks[] = {' ', '\t', '\r', '\n'};
    for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) out += blanks[in.ConsumeIntegralInRange(0, 3)];
}

void structured(FuzzedDataProvider& in) {
    std::map<std::string, Expected> model;
    std::string doc;
    json_space(in, doc);
    doc += '{';
    const int count = in.ConsumeIntegralInRange(0, 14);
    for (int i = 0; i < count; ++i) {
        // Keys are drawn with repeats, so duplicates of one key come up within a document.
        const std::string key(in.ConsumeBool() ? members[in.ConsumeIntegralInRange<std::size_t>(0, 8)].first
                                               : other_keys[in.ConsumeIntegralInRange<std::size_t>(0, 5)]);
        if (i) doc += ',';
        json_space(in, doc);
        doc += json_string(in, key);
        json_space(in, doc);
        doc += ':';
        json_space(in, doc);
        Expected e;
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
            case 1:
            case 2: {
                // Cleaned before it is stored, so the model holds the very text that the document
                // encodes.
                e = {Expected::text, valid_utf8(in.ConsumeRandomLengthString(24))};
                doc += json_string(in, e.value);
                break;
            }
            case 3: {
                char buf[32];
                // The longest value, the lowest 64-bit integer, takes 20 characters with its sign.
                const auto r = std::to_chars(buf, buf + sizeof buf, in.ConsumeIntegral<std::int64_t>());
                e = {Expected::whole, std::string(buf, r.ptr)};
                doc += e.value;
                break;
            }
            case 4: {
                double v = in.ConsumeFloatingPoint<double>();
                // JSON has no spelling for infinity or NaN.
                if (!std::isfinite(v)) v = 0.5;
                char buf[64];
                // Without a precision, to_chars writes the shortest text that reads back as the
                // same double, which the exact comparison at the end relies on.
                const auto r = std::to_chars(buf, buf + sizeof buf, v,
                                             in.ConsumeBool() ? std::chars_format::scientific : std::chars_format::general);
                e.kind = Expected::real;
                e.number = v;
                doc.append(buf, r.ptr);
                break;
            }
            // From here on e stays absent, so such a value also cancels an earlier usable one
            // under the same key.
            case 5: doc += in.ConsumeBool() ? "true" : "false"; break;
            case 6: doc += "null"; break;
            // The port inside the nested object is not entered in the model, so it must not be
            // taken for the outer member.
            default: doc += in.ConsumeBool() ? "[\"7777\", 1]" : "{\"port\": \"1\"}"; break;
        }
        model[key] = e;  // a later duplicate wins, whatever its kind
        json_space(in, doc);
    }
    doc += '}';

    // Faults of the whole file, or harmless white space after it.
    bool usable = true;
    switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: doc = "\xEF\xBB\xBF" + doc; usable = false; break;
        case 1: doc += in.ConsumeBool() ? "x" : "{}"; usable = false; break;
        // Still valid JSON, but the top level is an array instead of an object.
        case 2: doc = "[" + doc + "]"; usable = false; break;
        // Neither byte may stand raw anywhere in a JSON document, so the middle will do whatever
        // lies there.
        case 3: doc.insert(doc.size() / 2, 1, in.ConsumeBool() ? '\xFF' : '\0'); usable = false; break;
        // Nothing has been added after the closing brace yet, so that brace is what goes.
        case 4: doc.pop_back(); usable = false; break;
        default: json_space(in, doc); break;
    }

    const settings::LoadedConfig loaded = settings::parse_config_text(doc);
    if (!usable) {
        check(loaded == settings::loaded_from(core::DEFAULT_CONFIG), "a broken file did not give the defaults");
        return;
    }
    // Goes through the table and not the model, so members the document never named are checked to
    // be empty. A bare {} must load nine empty members, unlike a broken file, which gives the
    // defaults.
    for (const auto& [key, member] : members) {
        const std::optional<std::string>& got = loaded.*member;
        const auto it = model.find(std::string(key));
        const Expected e = it == model.end() ? Expected{} : it->second;
        switch (e.kind) {
            case Expected::absent: check(!got, "a member that is not text or number was loaded"); break;
            case Expected::text:
            case Expected::whole: check(got && *got == e.value, "a member did not survive as written"); break;
            case Expected::real: {
                check(got.has_value(), "a number member was dropped");
                double back = 0;
                const auto r = std::from_chars(got->data(), got->data() + got->size(), back);
                // The whole text must be consumed, so trailing characters fail even when the
                // number in front is right.
                check(r.ec == std::errc() && r.ptr == got->data() + got->size() && back == e.number,
                      "a number member does not read back as its number");
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte only chooses the mode: odd for raw bytes, even for a built document. It is
    // kept out of the data either one sees.
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        raw(rest);
    } else {
        FuzzedDataProvider in(data + 1, size - 1);
        structured(in);
    }
    return 0;
}
