// Text at the widget edge: the program works in byte strings, the widgets in characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tk {

// The characters that stand for a byte string on screen: runs of valid UTF-8 are decoded as
// such, every other byte on its own as Windows-1252 (the five bytes that code page leaves
// unassigned become U+FFFD).
std::u32string DecodeBytes(std::string_view Bytes);

// Typed characters as bytes: UTF-8. A surrogate or a value beyond U+10FFFF becomes U+FFFD.
std::string EncodeUtf8(std::u32string_view Text);

// Valid UTF-8 as Windows-1252 bytes, as older peers send and key with; nullopt when the text
// is not valid UTF-8 or holds a character that the code page lacks.
std::optional<std::string> EncodeCp1252(std::string_view Utf8);

// Replaces every character that would break or hide a line by a visible symbol: C0 controls
// (CR, LF and TAB included) and DEL by their control pictures (U+2400 block); C1 controls, the
// line and paragraph separators, and the invisible format characters (bidirectional marks,
// embeddings, overrides and isolates, zero-width characters, the byte order mark, tags) by
// U+FFFD. The result always shows as one line, and nothing in it can reorder, join or hide what
// it holds.
std::u32string ShowControls(std::u32string_view Text);

// What every control of both faces shows of a text that the program gives it (a caption, a
// title, a panel's text, a message): decoded, its controls and invisible format characters
// made visible by ShowControls, so that the window and the terminal show the same. An access
// key's & is left for the control to read.
std::u32string VisibleText(std::string_view Bytes);

// Laying out one line takes time that grows faster than its length: a line of a megabyte would
// hold a view for a minute. A view shows at most this many characters of a line.
inline constexpr std::size_t MaxShownChars = 10000;

// A memo's line as its view shows it: decoded, its controls made visible, and beyond
// MaxShownChars its beginning and how much more it holds. The memo keeps all of it.
std::u32string ShownLine(std::string_view Bytes);

}  // namespace tk
