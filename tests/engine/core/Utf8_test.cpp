// The one UTF-8 module: which byte sequences are well formed, decoding, encoding and repair.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf8.h"

namespace utf8 = engine::utf8;

// Puts each byte sequence through SequenceLength, IsValid and Next, which must agree on whether it
// is well formed, and encodes the good ones again with Append.
TEST(Utf8, OnlyShortestFormsOfScalarValuesAreWellFormed) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t length;  // of the sequence at the start; 0: malformed
        char32_t cp;         // what Next decodes there
    };
    // The last case splits its literal because a hex escape takes every hex digit that follows:
    // written together, \xE6 and the letter A would be read as one escape.
    const Case cases[] = {
        {"ASCII", "A", 1, U'A'},
        {"two bytes", "\xC3\xA9", 2, U'\u00E9'},
        {"three bytes", "\xE6\x8B\xBC", 3, U'\u62FC'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"last scalar value", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"just below the surrogates", "\xED\x9F\xBF", 3, U'\uD7FF'},
        {"over-long two bytes", "\xC0\x80", 0, utf8::REPLACEMENT},
        {"over-long two bytes (C1)", "\xC1\xBF", 0, utf8::REPLACEMENT},
        {"over-long three bytes", "\xE0\x80\xAF", 0, utf8::REPLACEMENT},
        {"over-long four bytes", "\xF0\x8F\xBF\xBF", 0, utf8::REPLACEMENT},
        {"high surrogate", "\xED\xA0\x80", 0, utf8::REPLACEMENT},
        {"low surrogate", "\xED\xBF\xBF", 0, utf8::REPLACEMENT},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, utf8::REPLACEMENT},
        {"lead byte F5", "\xF5\x80\x80\x80", 0, utf8::REPLACEMENT},
        {"lead byte FF", "\xFF", 0, utf8::REPLACEMENT},
        {"lone continuation", "\x80", 0, utf8::REPLACEMENT},
        {"cut short", "\xE6\x8B", 0, utf8::REPLACEMENT},
        {"broken by ASCII",
         "\xE6"
         "A\xBC",
         0, utf8::REPLACEMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::SequenceLength(c.bytes, 0), c.length) << c.name;
        // Each case holds a single sequence, so the whole string is valid exactly when that
        // sequence spans it. A malformed case has length 0, which never equals its size.
        EXPECT_EQ(utf8::IsValid(c.bytes), c.length == c.bytes.size()) << c.name;
        std::size_t pos = 0;
        EXPECT_EQ(utf8::Next(c.bytes, pos), c.cp) << c.name;
        // Next steps over just one byte of a malformed sequence. A decoding loop therefore always
        // moves on, and loses no good character behind the bad byte: after E6 it goes on at the
        // "A".
        EXPECT_EQ(pos, c.length == 0 ? 1u : c.length) << c.name;
        // Malformed input decodes to the replacement character, whose encoding is other bytes, so
        // only well-formed cases can make the round trip.
        if (c.length > 0) {
            std::string encoded;
            utf8::Append(encoded, c.cp);
            EXPECT_EQ(encoded, c.bytes) << c.name;
        }
    }
}

TEST(Utf8, RepairEncodeCountAndPop) {
    EXPECT_EQ(utf8::ToValid("plain ascii text, long enough for the fast path"),
              "plain ascii text, long enough for the fast path");
    // Each malformed byte gets its own replacement character: C0 80 becomes two, and ED A0 80
    // becomes three. The literals are split because b and c are hex digits too.
    EXPECT_EQ(utf8::ToValid("a\xC0\x80"
                            "b\xED\xA0\x80"
                            "c"),
              "a\uFFFD\uFFFD"
              "b\uFFFD\uFFFD\uFFFD"
              "c");
    // A bad byte at the very end, after a run of ASCII, must still be found.
    EXPECT_EQ(utf8::ToValid("0123456789\xFF"), "0123456789\uFFFD");
    std::string out;
    // Append can't encode a surrogate or a value above 0x10FFFF and writes the replacement
    // character instead; 0x24 is a plain "$".
    for (char32_t cp : {char32_t{0xD800}, char32_t{0x110000}, char32_t{0x24}}) utf8::Append(out, cp);
    EXPECT_EQ(out, "\uFFFD\uFFFD$");
    // Eight bytes but five code points: Z, o, a two-byte letter, a space and a three-byte
    // character.
    EXPECT_EQ(utf8::CountCodePoints("Zo\xC3\xAB \xE6\x9D\x8E"), 5u);
    std::string text = "a\xC3\xAB\xF0\x9F\x98\x80";
    // Removes a whole code point: four bytes here, then two, then one. The fourth call meets an
    // empty string and leaves it empty.
    utf8::PopBack(text);
    EXPECT_EQ(text, "a\xC3\xAB");
    utf8::PopBack(text);
    utf8::PopBack(text);
    utf8::PopBack(text);
    EXPECT_EQ(text, "");
}
