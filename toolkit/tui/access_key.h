// The access key of a caption: "&Mode" shows as "Mode" with M marked, and Alt+M chooses it.
#pragma once

#include <string>
#include <string_view>

namespace tk::tui {

struct TAccessCaption {
  std::u32string Text;        // what is shown (tk::VisibleText), "&&" as one "&"
  std::size_t Marked = npos;  // index in Text of the marked character, or npos
  char32_t Key = 0;           // the marked character in lower case, or 0
  static constexpr std::size_t npos = std::u32string::npos;
};

TAccessCaption ParseCaption(std::string_view Utf8);

// Whether C (as typed, any case) is the caption's access key.
bool IsAccessKey(const TAccessCaption& Caption, char32_t C);

// Lower case for the letters that access keys use; others as they are.
char32_t FoldKey(char32_t C);

}  // namespace tk::tui
