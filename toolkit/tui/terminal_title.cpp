/*
 * Chooses the byte sequences that set the terminal's title. The terminfo strings are used when the
 * terminal has them, otherwise fixed sequences for a few terminal name families. Names starting
 * with xterm also get save and restore codes. TitleSequence wraps a title in these codes after
 * dropping control characters.
 */
#include "toolkit/tui/terminal_title.h"

#include "base/textcodec.h"

namespace tk::tui {
namespace {

bool StartsWith(std::string_view S, std::string_view Prefix) {
  return S.substr(0, Prefix.size()) == Prefix;
}

}  // namespace

TTitleCodes TitleCodes(std::string_view Term, const char* Tsl, const char* Fsl) {
  TTitleCodes codes;
  const bool xterm = StartsWith(Term, "xterm");
  if (Tsl && *Tsl) {
    codes.Begin = Tsl;
    codes.End = Fsl ? Fsl : "";
  } else if (xterm || StartsWith(Term, "tmux") || StartsWith(Term, "screen") ||
             StartsWith(Term, "rxvt")) {
    codes.Begin = "\033]0;";
    codes.End = "\007";
  }
  // xterm keeps a stack of titles: push the user's now, pop it at the end.
  if (xterm && !codes.Begin.empty()) {
    codes.Save = "\033[22;0t";
    codes.Restore = "\033[23;0t";
  }
  return codes;
}

std::string TitleSequence(const TTitleCodes& Codes, std::string_view Title) {
  // With no known begin code, the result is empty and nothing is sent.
  if (Codes.Begin.empty()) return "";
  std::u32string chars = DecodeBytes(Title);
  std::u32string kept;
  for (char32_t c : chars)
    if (!(c < 0x20 || (c >= 0x7F && c <= 0x9F))) kept.push_back(c);
  return Codes.Begin + EncodeUtf8(kept) + Codes.End;
}

}  // namespace tk::tui
