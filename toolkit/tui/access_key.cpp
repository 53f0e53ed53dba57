/*
 * Parses a UTF-8 caption into its shown text and access key, and tests typed characters against
 * that key; FoldKey lower-cases both sides, so case never matters.
 */
#include "toolkit/tui/access_key.h"

#include <cwctype>

#include "base/textcodec.h"

namespace tk::tui {

char32_t FoldKey(char32_t C) {
  return static_cast<char32_t>(std::towlower(static_cast<wint_t>(C)));
}

TAccessCaption ParseCaption(std::string_view Utf8) {
  TAccessCaption out;
  const std::u32string chars = VisibleText(Utf8);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'&' && i + 1 < chars.size()) {
      ++i;
      // Only the first single & marks a key: "&&" leaves one "&", and an & at the very end stays
      // as text.
      if (chars[i] != U'&' && out.Marked == TAccessCaption::npos) {
        out.Marked = out.Text.size();
        out.Key = FoldKey(chars[i]);
      }
    }
    out.Text.push_back(chars[i]);
  }
  return out;
}

bool IsAccessKey(const TAccessCaption& Caption, char32_t C) {
  return Caption.Key != 0 && FoldKey(C) == Caption.Key;
}

}  // namespace tk::tui
