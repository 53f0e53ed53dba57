/*
 * Checks the text codec. DecodeBytes turns bytes into characters, and EncodeUtf8 and EncodeCp1252
 * write them back. ShowControls replaces characters that break a line or are invisible with
 * visible ones, and ShownLine cuts long lines with a count of the rest. The CP1252 tests compare
 * against glibc's iconv, resetting its state before each one-character conversion.
 */
#include "base/textcodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

struct Decoding {
  const char* what;
  std::string bytes;
  std::u32string shown;
};

// Valid UTF-8 decodes as such; every byte outside a valid sequence stands alone as 1252.
const Decoding kDecodings[] = {
    {"ascii", "Nuvak 1212", U"Nuvak 1212"},
    {"empty", "", U""},
    {"nul and controls stay characters", std::string("a\0b\r\n", 5),
     std::u32string(U"a\0b\r\n", 5)},
    {"two-byte utf-8", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
    {"three-byte utf-8", "\xE2\x82\xAC", U"\u20AC"},
    {"four-byte utf-8", "\xF0\x9F\x98\x80", U"\U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    {"latin-1 range as 1252", "\xE9t\xE9", U"\u00E9t\u00E9"},
    {"0xA0-0xFF are U+00A0-U+00FF", "\xA0\xFF", U"\u00A0\u00FF"},
    {"euro sign", "\x80", U"\u20AC"},
    {"1252 punctuation", "\x82\x84\x85\x91\x92\x93\x94\x96\x97",
     U"\u201A\u201E\u2026\u2018\u2019\u201C\u201D\u2013\u2014"},
    {"1252 letters", "\x83\x8A\x8C\x8E\x9A\x9C\x9E\x9F",
     U"\u0192\u0160\u0152\u017D\u0161\u0153\u017E\u0178"},
    {"1252 signs", "\x86\x87\x88\x89\x8B\x95\x98\x99\x9B",
     U"\u2020\u2021\u02C6\u2030\u2039\u2022\u02DC\u2122\u203A"},
    {"bytes 1252 leaves unassigned", "\x81\x8D\x8F\x90\x9D", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lone continuation byte", "a\xA9z", U"a\u00A9z"},
    {"truncated sequence", "\xE2\x82", U"\u00E2\u201A"},
    {"lead byte before ascii", "\xC3(", U"\u00C3("},
    {"overlong slash", "\xC0\xAF", U"\u00C0\u00AF"},
    {"overlong three-byte", "\xE0\x80\xAF", U"\u00E0\u20AC\u00AF"},
    {"utf-16 surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\u00F4\uFFFD\u20AC\u20AC"},
    {"F5 lead byte", "\xF5\x80", U"\u00F5\u20AC"},
    {"valid after invalid", "\xFF\xC3\xA9", U"\u00FF\u00E9"},
};

class DecodeBytes : public testing::TestWithParam<Decoding> {};

TEST_P(DecodeBytes, ShowsUtf8OrElseCp1252) {
  EXPECT_EQ(tk::DecodeBytes(GetParam().bytes), GetParam().shown);
}

// Turns each case's description into a test name, since gtest names allow only letters, digits and
// underscores: "two-byte utf-8" becomes two_byte_utf_8.
INSTANTIATE_TEST_SUITE_P(Table, DecodeBytes, testing::ValuesIn(kDecodings), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// Any single byte is either ASCII or outside a valid sequence, so it must give exactly one
// character.
TEST(DecodeBytes, EveryByteAloneGivesOneCharacter) {
  for (int b = 0; b < 256; ++b) {
    const std::u32string shown = tk::DecodeBytes(std::string(1, static_cast<char>(b)));
    ASSERT_EQ(shown.size(), 1u) << b;
    // Bytes 0x80-0x9F map to assorted characters or U+FFFD, so for them only the count is checked
    // here. Every other byte maps to its own code point.
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(shown[0], static_cast<char32_t>(b)) << b;
    }
  }
}

// glibc's own CP1252 table as the oracle for every byte that is not valid UTF-8 on its own.
TEST(DecodeBytes, HighBytesMatchTheSystemsCp1252) {
  // Converts to UTF-32LE so one byte's result fits in out, a single char32_t.
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    // Resets the converter's state so no byte's conversion depends on the byte before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool mapped = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
    // A byte iconv cannot convert is one CP1252 leaves unassigned, and it must decode to U+FFFD.
    const char32_t expected = mapped ? out : 0xFFFD;
    EXPECT_EQ(tk::DecodeBytes(std::string(1, in)), std::u32string(1, expected)) << std::hex << b;
  }
  iconv_close(cd);
}

struct Encoding {
  std::u32string typed;
  std::string bytes;
};

// Covers each UTF-8 length at its boundaries: U+007F/U+0080, U+07FF/U+0800 and U+FFFF/U+10000.
const Encoding kEncodings[] = {
    {U"abc", "abc"},
    {U"\u00E9", "\xC3\xA9"},
    {U"\u20AC", "\xE2\x82\xAC"},
    {U"\U0001F600", "\xF0\x9F\x98\x80"},
    {U"\u007F\u0080\u07FF\u0800\uFFFF\U00010000",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"},
    {std::u32string(1, 0xD800), "\xEF\xBF\xBD"},
    {std::u32string(1, 0x110000), "\xEF\xBF\xBD"},
};

TEST(EncodeUtf8, TypedTextBecomesUtf8) {
  for (const auto& e : kEncodings) {
    EXPECT_EQ(tk::EncodeUtf8(e.typed), e.bytes);
    // Surrogates and values past U+10FFFF encode as U+FFFD, so they cannot come back as typed and
    // are left out of the round trip.
    if (e.typed[0] < 0xD800 || (e.typed[0] > 0xDFFF && e.typed[0] <= 0x10FFFF)) {
      EXPECT_EQ(tk::DecodeBytes(e.bytes), e.typed) << "round trip";
    }
  }
}

struct Visible {
  std::u32string text;
  std::u32string shown;
};

// C0 controls become the Control Pictures character at U+2400 plus their code, and DEL becomes
// U+2421. C1 controls and the line and paragraph separators become U+FFFD.
const Visible kVisibles[] = {
    {U"plain text", U"plain text"},
    {U"a\r\nb", U"a\u240D\u240Ab"},
    {U"\t", U"\u2409"},
    {std::u32string(1, 0), U"\u2400"},
    {U"\u001F\u007F", U"\u241F\u2421"},
    {U"\u000B\u000C", U"\u240B\u240C"},
    {U"\u0080\u0085\u009F", U"\uFFFD\uFFFD\uFFFD"},
    {U"x\u2028y\u2029z", U"x\uFFFDy\uFFFDz"},
    {U"\u00A0\u00E9\u20AC", U"\u00A0\u00E9\u20AC"},
    // Bidirectional marks, embeddings, overrides and isolates; zero-width and other invisible
    // format characters; tags. Letters of every direction stay.
    {U"\u200E\u200F\u061C", U"\uFFFD\uFFFD\uFFFD"},
    {U"\u202A\u202B\u202C\u202D\u202E", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {U"\u2066\u2067\u2068\u2069", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {U"a\u200Bb\u200Cc\u200Dd\uFEFFe\u2060f\u00ADg",
     U"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg"},
    {U"\U000E0001\U000E0041\U000E007F", U"\uFFFD\uFFFD\uFFFD"},
    {U"\u05D0\u0627 abc", U"\u05D0\u0627 abc"},
};

TEST(ShowControls, NothingThatBreaksALineSurvives) {
  for (const auto& v : kVisibles) EXPECT_EQ(tk::ShowControls(v.text), v.shown);
}

}  // namespace

namespace {

// glibc's CP1252 encoder as the oracle: every character it can write, and only those, becomes
// its one byte; a text with any other character, or that is not UTF-8, has no such form.
TEST(EncodeCp1252, MatchesTheSystemsCp1252) {
  iconv_t cd = iconv_open("CP1252", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Scans code points below U+3000, which includes every character CP1252 can write. It skips the
  // surrogates, which UTF-8 cannot hold.
  for (char32_t c = 0; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char32_t in = c;
    char out = 0;
    char* inp = reinterpret_cast<char*>(&in);
    char* outp = &out;
    size_t inLeft = sizeof in, outLeft = 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool mapped = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
    // The character goes through EncodeUtf8 first because EncodeCp1252 takes UTF-8 bytes, as the
    // checks after the loop show.
    const auto encoded = tk::EncodeCp1252(tk::EncodeUtf8(std::u32string(1, c)));
    // If iconv maps the character, EncodeCp1252 must give that same byte; if it does not, the text
    // has no CP1252 form at all.
    if (mapped)
      EXPECT_EQ(encoded, std::string(1, out)) << std::hex << static_cast<unsigned>(c);
    else
      EXPECT_EQ(encoded, std::nullopt) << std::hex << static_cast<unsigned>(c);
  }
  iconv_close(cd);
  EXPECT_EQ(tk::EncodeCp1252("Schl\xC3\xBCssel \xE2\x82\xAC"), "Schl\xFCssel \x80");
  EXPECT_EQ(tk::EncodeCp1252("\xE6\x97\xA5 and \xC3\xA9"), std::nullopt);  // one without
  EXPECT_EQ(tk::EncodeCp1252("Schl\xFCssel"), std::nullopt);               // not UTF-8
  // An empty text is valid UTF-8 with nothing to map, so it gives an empty string, not nullopt.
  EXPECT_EQ(tk::EncodeCp1252(""), "");
}

// What a memo shows of a line: all of a short one; of a long one its first MaxShownChars
// characters and a count of the rest, as many as DecodeBytes makes of it (an invalid byte is a
// character of its own, a UTF-8 sequence one).
TEST(ShownLine, CutsLongLinesAndCountsTheRest) {
  const std::size_t max = tk::MaxShownChars;
  const std::string head(max, 'a');
  const struct {
    const char* name;
    std::string bytes;
    std::size_t rest;  // 0: nothing cut
  } cases[] = {
      {"short", "abc\tdef", 0},
      {"exactly the bound", head, 0},
      {"one more", head + "b", 1},
      {"multi-byte rest", head + "\xc3\xa9\xe4\xb8\xad", 2},
      {"invalid bytes count one each", head + "\xff\xc3", 2},
      {"a cut inside the head's last sequence", std::string(max - 1, 'a') + "\xe4\xb8\xad!", 1},
  };
  // Counting is in decoded characters, not bytes. In the last case, max-1 letters and a three-byte
  // character fill the head exactly, leaving only "!" to count as 1 more.
  for (const auto& c : cases) {
    const std::u32string shown = tk::ShownLine(c.bytes);
    const std::u32string all = tk::ShowControls(tk::DecodeBytes(c.bytes));
    if (c.rest == 0) {
      EXPECT_EQ(shown, all) << c.name;
      continue;
    }
    EXPECT_EQ(shown.substr(0, max), all.substr(0, max)) << c.name;
    // The note is written as UTF-8 and decoded for the comparison, so U+2026 counts as one
    // character of the result.
    const std::string note = " \u2026 (" + std::to_string(c.rest) + " more characters not shown)";
    EXPECT_EQ(shown.substr(max), tk::DecodeBytes(note)) << c.name;
  }
}

}  // namespace
