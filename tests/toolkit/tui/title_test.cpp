// Which terminals get a title, with what bytes, and that no text can send commands of its own.
#include <gtest/gtest.h>

#include "toolkit/tui/terminal_title.h"

namespace {

using tk::tui::TitleCodes;
using tk::tui::TitleSequence;

TEST(TerminalTitle, TheTerminalsOwnStringsFirstThenTheKnownOnes) {
  const struct {
    const char* term;
    const char* tsl;
    const char* fsl;
    std::string sequence;  // for the title "T"
    bool restores;
  } cases[] = {
      {"tmux-256color", "\033]0;", "\007", "\033]0;T\007", false},
      {"xterm-256color", nullptr, nullptr, "\033]0;T\007", true},
      {"screen", nullptr, nullptr, "\033]0;T\007", false},
      {"rxvt-unicode", nullptr, nullptr, "\033]0;T\007", false},
      {"linux", nullptr, nullptr, "", false},
      {"vt100", "", "", "", false},
  };
  for (const auto& c : cases) {
    const auto codes = TitleCodes(c.term, c.tsl, c.fsl);
    EXPECT_EQ(TitleSequence(codes, "T"), c.sequence) << c.term;
    EXPECT_EQ(!codes.Restore.empty(), c.restores) << c.term;
  }
}

TEST(TerminalTitle, ControlsInTheTitleAreLeftOut) {
  const auto codes = TitleCodes("xterm", nullptr, nullptr);
  // A BEL would end the title early, an ESC begin a command; C1's 0x9D begins one too.
  EXPECT_EQ(TitleSequence(codes, "(3) a\007b\033]0;evil\033\\c\xc2\x9d"),
            "\033]0;(3) ab]0;evil\\c\007");
}

TEST(TerminalTitle, UnicodeStaysUtf8) {
  const auto codes = TitleCodes("xterm", nullptr, nullptr);
  EXPECT_EQ(TitleSequence(codes, "caf\xc3\xa9"), "\033]0;caf\xc3\xa9\007");
}

}  // namespace
