/*
 * Pins the bytes of the RCON packet format and the reading of two kinds of reply text. encode and
 * decode are checked against hand-written bytes and against each other; decode must tell an
 * incomplete packet, where more input may help, from a malformed one, where it can't. The later
 * tests take plain reply strings and need no packet.
 */
#include "server/rcon_packet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace server::rcon;
using Status = Decoded::Status;
using namespace std::string_literals;

TEST(RconPacket, EncodesSizeIdTypeBodyAndTwoNuls) {
    // The size counts what follows it: 4 bytes of id, 4 of type, 2 of body and 2 NULs make 12,
    // written 0c first because integers are little-endian. The s suffix keeps the NULs inside the
    // literals.
    EXPECT_EQ(encode({7, SERVERDATA_AUTH, "pw"}),
              "\x0c\0\0\0"s "\x07\0\0\0"s "\x03\0\0\0"s "pw\0\0"s);
    EXPECT_EQ(encode({-1, SERVERDATA_EXECCOMMAND, ""}),
              "\x0a\0\0\0"s "\xff\xff\xff\xff"s "\x02\0\0\0"s "\0\0"s);
    // A NUL ends the body, as the server would read it.
    EXPECT_EQ(encode({1, 2, "Save\0World"s}), encode({1, 2, "Save"}));
}

TEST(RconPacket, DecodesWhatItEncodesIncludingLongAndChineseBodies) {
    const Packet cases[] = {
        {0, SERVERDATA_RESPONSE_VALUE, ""},
        {42, SERVERDATA_AUTH_RESPONSE, "ok"},
        {AUTH_FAILED_ID, SERVERDATA_AUTH_RESPONSE, ""},
        {2147483647, 0, std::string(4000, 'x')},
        {5, 0, "0. 晨曦, 000212\n1. Bob, 0003\n"},
    };
    for (const auto& p : cases) {
        const std::string bytes = encode(p);
        const Decoded d = decode(bytes + "tail");
        ASSERT_EQ(d.status, Status::packet) << p.body.size();
        EXPECT_EQ(d.packet, p);
        EXPECT_EQ(d.consumed, bytes.size());
    }
}

TEST(RconPacket, WaitsForMoreWhileAnyPartIsMissing) {
    const std::string bytes = encode({3, 0, "Game saved"});
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(decode(std::string_view(bytes).substr(0, n)).status, Status::incomplete) << n;
}

TEST(RconPacket, RejectsSizesOutOfBoundsAndMissingNuls) {
    // The rows with a negative or too large size hold just four bytes, so a bad size has to be
    // refused at once instead of waiting for the rest; 01 00 01 00 is 65537.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"size below ten", "\x09\0\0\0"s "\0\0\0\0\0\0\0\0\0"s},
        {"negative size", "\xff\xff\xff\xff"s},
        {"huge size", "\x00\x00\x00\x10"s},
        {"size just above the bound", "\x01\x00\x01\x00"s},
        {"no closing NULs", "\x0c\0\0\0"s "\1\0\0\0"s "\0\0\0\0"s "abcd"s},
        {"one closing NUL", "\x0c\0\0\0"s "\1\0\0\0"s "\0\0\0\0"s "abc\0"s},
        {"text, not a packet", "HTTP/1.1 400 Bad Request\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes).status, Status::malformed) << c.what;
}

TEST(RconPacket, BodyEndsAtItsFirstNul) {
    // 0x0e is 14: id 4, type 4, body 4, closing NULs 2. The c after the inner NUL is dropped from
    // the body but still consumed.
    const std::string bytes = "\x0e\0\0\0"s "\1\0\0\0"s "\0\0\0\0"s "ab\0c\0\0"s;
    const Decoded d = decode(bytes);
    ASSERT_EQ(d.status, Status::packet);
    EXPECT_EQ(d.packet.body, "ab");
    EXPECT_EQ(d.consumed, bytes.size());
}

TEST(RconPlayers, CountsPlayerLines) {
    // -1 marks a reply that is not a player list, kept apart from 0 for an empty server. A number
    // and a dot are enough for a line to count.
    struct Case {
        const char* reply;
        int players;
    } cases[] = {
        {"No Players Connected", 0},
        {"No Players Connected\n ", 0},
        {"0. Alice, 0002a1b2\n", 1},
        {"0. Alice, 0002a1b2\r\n1. 晨曦, 0002c3d4\r\n", 2},
        {"\n 0. A, 1\n\n10. B, 2\n", 2},
        {"", -1},
        {"Server received, But no response!!", -1},
        {"0 Alice", -1},
        {"0.", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(players_in_list(c.reply), c.players) << c.reply;
}

}  // namespace

namespace {

TEST(RconPacket, OnlyWorldSavedConfirmsASave) {
    struct Case {
        const char* reply;
        bool saved;
    };
    // Whitespace around the reply is ignored, but the rest must match in full and in case.
    const Case cases[] = {
        {"World Saved", true},
        {"World Saved\n", true},
        {"  World Saved \r\n", true},
        {"Failed to save world: disk full", false},
        {"Server received, But no response!!", false},
        {"", false},
        {"world saved", false},
        {"World Saved but not really", false},
        {"Not World Saved", false},
    };
    for (const auto& c : cases) EXPECT_EQ(server::rcon::confirms_save(c.reply), c.saved) << c.reply;
}

}  // namespace
