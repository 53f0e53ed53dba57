// What get_wch returns, as the toolkit's keys: Esc as Alt, control keys, focus reports, mouse.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/tui/input.h"

namespace {

using tk::tui::TInput;
using tk::tui::TKeyDecoder;

// One result of get_wch, with the time it came and whether more input was read in the same go.
struct Raw {
  int status;
  wint_t value;
  long at;    // ms
  bool more;  // read in the same go as the next
};

// A character as get_wch returns it, with status OK.
Raw Ch(wint_t c, long at = 0, bool more = false) {
  return {OK, c, at, more};
}
// A function key as get_wch returns it, with status KEY_CODE_YES; the code is cast to wint_t to
// fit the value field.
Raw Code(int c, long at = 0, bool more = false) {
  return {KEY_CODE_YES, static_cast<wint_t>(c), at, more};
}

// As the terminal reads: a waiting Esc that has had its time goes first; at the end the
// clock runs on (EndAt) as the face's timer does.
std::vector<TInput> Decode(const std::vector<Raw>& raws, long EndAt = 100000) {
  // A fresh decoder per call, so no waiting Esc carries over from one case to the next.
  TKeyDecoder decoder;
  std::vector<TInput> out;
  for (const Raw& r : raws) {
    // Expire runs before Feed so that an Esc whose wait has run out by this input's time comes out
    // first: Esc at 0 and 'a' at 5000 give Esc, then 'A'.
    if (auto esc = decoder.Expire(r.at)) out.push_back(*esc);
    if (auto in = decoder.Feed(r.status, r.value, r.at, r.more)) out.push_back(*in);
  }
  // The last Expire flushes an Esc still waiting at the end, which is how a lone Esc ever comes
  // out here.
  if (auto esc = decoder.Expire(EndAt)) out.push_back(*esc);
  return out;
}

// A sequence as the terminal sends it: Esc and the rest read in one go.
std::vector<Raw> Sent(const std::string& Bytes, long At = 0) {
  // Each byte gets the same time and all but the last are marked as read with the next, so a
  // leading Esc is never left to wait.
  std::vector<Raw> raws;
  for (std::size_t i = 0; i < Bytes.size(); ++i)
    raws.push_back(Ch(static_cast<unsigned char>(Bytes[i]), At, i + 1 < Bytes.size()));
  return raws;
}

// One case: its name for failure messages, what get_wch returned, and the keys with their shift
// state expected, in order.
struct KeyCase {
  const char* name;
  std::vector<Raw> raws;
  std::vector<std::pair<TKey, TShiftState>> keys;
};

TEST(KeyDecoder, KeysAndModifiers) {
  using namespace tk::tui;
  // The two timed Esc cases need the wait to be over 300 ms and at most 5000 ms: Expire(300) must
  // not fire, Expire(5000) must.
  const KeyCase cases[] = {
      {"a letter", {Ch('m')}, {{'M', 0}}},
      {"Alt+M as the terminal sends it", {Ch(27, 0, true), Ch('m')}, {{'M', ssAlt}}},
      {"Esc, then the letter typed soon after: Alt+letter alone",
       {Ch(27, 0), Ch('a', 300)},
       {{'A', ssAlt}}},
      {"Esc alone is Esc once its wait is over", {Ch(27, 0)}, {{VK_ESCAPE, 0}}},
      {"Esc, then a letter much later", {Ch(27, 0), Ch('a', 5000)}, {{VK_ESCAPE, 0}, {'A', 0}}},
      {"Esc Esc is Esc at once, no Alt after",
       {Ch(27, 0), Ch(27, 10), Ch('a', 20)},
       {{VK_ESCAPE, 0}, {'A', 0}}},
      {"Enter as CR or LF",
       {Ch(13), Ch(10), Code(KEY_ENTER)},
       {{VK_RETURN, 0}, {VK_RETURN, 0}, {VK_RETURN, 0}}},
      {"Tab and Shift+Tab", {Ch(9), Code(KEY_BTAB)}, {{VK_TAB, 0}, {VK_TAB, ssShift}}},
      {"Backspace in all its forms",
       {Ch(127), Ch(8), Code(KEY_BACKSPACE)},
       {{VK_BACK, 0}, {VK_BACK, 0}, {VK_BACK, 0}}},
      {"Ctrl+Q, Ctrl+W, Ctrl+C, Ctrl+Z",
       {Ch(17), Ch(23), Ch(3), Ch(26)},
       {{'Q', ssCtrl}, {'W', ssCtrl}, {'C', ssCtrl}, {'Z', ssCtrl}}},
      {"Ctrl+Z as the suspend key of the linux console's description",
       {Code(KEY_SUSPEND)},
       {{'Z', ssCtrl}}},
      {"F10 and the pages",
       {Code(KEY_F(10)), Code(KEY_PPAGE), Code(KEY_NPAGE)},
       {{VK_F10, 0}, {VK_PRIOR, 0}, {VK_NEXT, 0}}},
      {"editing keys",
       {Code(KEY_HOME), Code(KEY_END), Code(KEY_DC), Code(KEY_LEFT)},
       {{VK_HOME, 0}, {VK_END, 0}, {VK_DELETE, 0}, {VK_LEFT, 0}}},
      {"Alt+arrow", {Ch(27, 0, true), Code(KEY_LEFT)}, {{VK_LEFT, ssAlt}}},
      {"space", {Ch(' ')}, {{VK_SPACE, 0}}},
  };
  for (const KeyCase& c : cases) {
    const std::vector<TInput> got = Decode(c.raws);
    // ASSERT ends the whole test at the first case whose count differs, since indexing past got
    // would follow.
    ASSERT_EQ(got.size(), c.keys.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Kind, TInput::TKind::Key) << c.name;
      EXPECT_EQ(got[i].Key, c.keys[i].first) << c.name << " #" << i;
      EXPECT_EQ(got[i].Shift, c.keys[i].second) << c.name << " #" << i;
    }
  }
}

TEST(KeyDecoder, CharactersKeepWhatWasTyped) {
  // Characters beyond ASCII come out as they were typed in Char.
  const std::vector<TInput> got = Decode({Ch(0xE9), Ch(0x4E2D), Ch('A')});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Char, U'\u00e9');
  EXPECT_EQ(got[1].Char, U'\u4e2d');
  EXPECT_EQ(got[2].Char, U'A');
  // A letter's Key is its capital, while Char keeps the case as typed.
  EXPECT_EQ(got[2].Key, 'A');
}

TEST(KeyDecoder, ALoneEscWaitsForTheNextKey) {
  TKeyDecoder decoder;
  // Feed gives nothing for a lone Esc that no more input follows.
  EXPECT_FALSE(decoder.Feed(OK, 27, 1000, false)) << "not yet: a letter may follow";
  ASSERT_TRUE(decoder.EscapeWaiting());
  EXPECT_EQ(*decoder.EscapeWaiting(), 1000);
  // One millisecond short of the wait gives nothing; at exactly the start plus kEscapeWaitMs the
  // Esc comes out, so the bound is inclusive.
  EXPECT_FALSE(decoder.Expire(1000 + TKeyDecoder::kEscapeWaitMs - 1));
  const auto esc = decoder.Expire(1000 + TKeyDecoder::kEscapeWaitMs);
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->Key, VK_ESCAPE);
  EXPECT_FALSE(decoder.EscapeWaiting());
  // Ten ms after the Esc came out, the next letter is plain: an Esc is used once.
  const auto in = decoder.Feed(OK, 'h', 1000 + TKeyDecoder::kEscapeWaitMs + 10, false);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Shift, 0) << "the Esc was used up on its own";
}

TEST(KeyDecoder, SequencesNotInTheDescriptionAreKeysOrNothing) {
  using namespace tk::tui;
  // As a terminal whose description lacks them (TERM=vt100) sends them: never typed.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<TKey, TShiftState>> keys;
  };
  // A sequence the decoder does not know yields no key, and no stray characters from its bytes
  // either.
  const Case cases[] = {
      {"F10", "\033[21~", {{VK_F10, 0}}},
      {"PageUp", "\033[5~", {{VK_PRIOR, 0}}},
      {"Delete", "\033[3~", {{VK_DELETE, 0}}},
      {"an arrow in cursor mode", "\033OA", {{VK_UP, 0}}},
      {"F1 as SS3", "\033OP", {{112, 0}}},
      {"an arrow with a modifier", "\033[1;5C", {{VK_RIGHT, 0}}},
      {"Shift+Tab", "\033[Z", {{VK_TAB, ssShift}}},
      {"an unknown number", "\033[99~", {}},
      {"an unknown final", "\033[2q", {}},
      {"F10 then typing", "\033[21~hi", {{VK_F10, 0}, {'H', 0}, {'I', 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<TInput> got = Decode(Sent(c.bytes));
    ASSERT_EQ(got.size(), c.keys.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Key, c.keys[i].first) << c.name << " #" << i;
      EXPECT_EQ(got[i].Shift, c.keys[i].second) << c.name << " #" << i;
      // Only the typed letters carry a Char; keys made from sequences carry 0.
      EXPECT_EQ(got[i].Char, c.keys[i].first == 'H'   ? U'h'
                             : c.keys[i].first == 'I' ? U'i'
                                                      : 0)
          << c.name << " #" << i;
    }
  }
  // Esc and [ typed by hand, one after the other: Alt+[ , nothing swallowed after.
  const std::vector<TInput> slow = Decode({Ch(27, 0), Ch('[', 100), Ch('2', 200)});
  // Esc at 0 and '[' at 100 fall within the wait and make one Alt+[; '2' at 200 is a key of its
  // own.
  ASSERT_EQ(slow.size(), 2u);
  EXPECT_EQ(slow[0].Shift, ssAlt);
  EXPECT_EQ(slow[0].Char, U'[');
  EXPECT_EQ(slow[1].Char, U'2');
}

TEST(KeyDecoder, FocusReportsResizeAndMouse) {
  TKeyDecoder decoder;
  // Focus reports reach the decoder as key codes of the toolkit's own, not as characters.
  EXPECT_EQ(decoder.Feed(KEY_CODE_YES, tk::tui::kKeyFocusIn, 0, false)->Kind,
            TInput::TKind::FocusIn);
  EXPECT_EQ(decoder.Feed(KEY_CODE_YES, tk::tui::kKeyFocusOut, 0, false)->Kind,
            TInput::TKind::FocusOut);
  EXPECT_EQ(decoder.Feed(KEY_CODE_YES, KEY_RESIZE, 0, false)->Kind, TInput::TKind::Resize);

  // Zero-initialised so that only the fields set below matter.
  MEVENT click{};
  click.x = 7;
  click.y = 3;
  click.bstate = BUTTON1_PRESSED;
  // A mouse event is passed as the fifth argument, beside KEY_MOUSE.
  const auto in = decoder.Feed(KEY_CODE_YES, KEY_MOUSE, 0, false, &click);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Kind, TInput::TKind::Mouse);
  EXPECT_EQ(in->Mouse, TInput::TMouse::Click);
  EXPECT_EQ(in->X, 7);
  EXPECT_EQ(in->Y, 3);
  MEVENT wheel{};
  // Button 5 is the wheel turned down.
  wheel.bstate = BUTTON5_PRESSED;
  EXPECT_EQ(decoder.Feed(KEY_CODE_YES, KEY_MOUSE, 0, false, &wheel)->Mouse,
            TInput::TMouse::WheelDown);
  // A report of something not asked for is no input.
  MEVENT moved{};
  moved.bstate = REPORT_MOUSE_POSITION;
  // A report of the position alone is no input.
  EXPECT_FALSE(decoder.Feed(KEY_CODE_YES, KEY_MOUSE, 0, false, &moved));
}

}  // namespace
