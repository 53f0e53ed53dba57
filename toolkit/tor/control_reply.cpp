/*
 * Turns the control port's bytes into whole replies: Feed appends to a buffer, and Next cuts
 * CRLF-ended lines off it and gathers them in FPartial until a line with a space after its code
 * closes the reply. A '+' line opens a data block, ended by a lone dot, whose lines are joined
 * onto it. Any malformed line sets FBroken, and from then on Next returns nothing. ValueOf and
 * BootstrapOf pick KEY=value words out of one line.
 */
#include "toolkit/tor/control_reply.h"

#include <charconv>

namespace tor {

void TReplyReader::Feed(std::string_view Bytes) {
  FBuffer.append(Bytes);
}

std::optional<std::string> TReplyReader::TakeLine() {
  const std::size_t end = FBuffer.find("\r\n");
  if (end == std::string::npos) {
    // With no line end yet, a buffer past MaxLine marks the reader broken.
    if (FBuffer.size() > MaxLine) FBroken = true;
    return std::nullopt;
  }
  std::string line = FBuffer.substr(0, end);
  // Drops the line and its two CRLF bytes.
  FBuffer.erase(0, end + 2);
  return line;
}

std::optional<TReply> TReplyReader::Next() {
  while (!FBroken) {
    std::optional<std::string> line = TakeLine();
    if (!line) return std::nullopt;
    if (FInData) {
      if (*line == ".") {
        FInData = false;
        continue;
      }
      // A leading dot is doubled in a data block.
      std::string_view text = *line;
      if (text.starts_with("..")) text.remove_prefix(1);
      // Lines is never empty here, since the '+' head line was pushed before FInData was set.
      FPartial.Lines.back() += '\n';
      FPartial.Lines.back() += text;
      continue;
    }
    int code = 0;
    // Size 4 keeps index 3 in range; "250-x" gives code 250 and separator '-', while "25x x" fails
    // because from_chars stops before the third character.
    const bool numbered =
        line->size() >= 4 &&
        std::from_chars(line->data(), line->data() + 3, code).ptr == line->data() + 3 &&
        code >= 100 && code <= 999;
    const char separator = numbered ? (*line)[3] : '?';
    if (!numbered || (separator != ' ' && separator != '-' && separator != '+') ||
        (!FPartial.Lines.empty() && code != FPartial.Code) || FPartial.Lines.size() >= MaxLines) {
      FBroken = true;
      return std::nullopt;
    }
    FPartial.Code = code;
    FPartial.Lines.push_back(line->substr(4));
    if (separator == '+') FInData = true;
    if (separator == ' ') {
      TReply reply = std::move(FPartial);
      // Resets FPartial, so the next reply starts with no lines.
      FPartial = {};
      return reply;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ValueOf(std::string_view Line, std::string_view Key) {
  std::size_t at = 0;
  while (at < Line.size()) {
    while (at < Line.size() && Line[at] == ' ') ++at;
    const std::size_t word = at;
    // A word runs to the next space outside quotes.
    bool quoted = false;
    std::string value;
    std::size_t equals = std::string_view::npos;
    for (; at < Line.size(); ++at) {
      const char c = Line[at];
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (c == '\\' && quoted && at + 1 < Line.size()) {
        value += Line[++at];
        continue;
      }
      if (c == ' ' && !quoted) break;
      if (c == '=' && equals == std::string_view::npos) {
        equals = at;
        // Only the first '=' splits; what was gathered before it, the key, is dropped from value.
        value.clear();
        continue;
      }
      value += c;
    }
    // The key is compared with the raw text before '='.
    if (equals != std::string_view::npos && Line.substr(word, equals - word) == Key) return value;
  }
  return std::nullopt;
}

std::optional<TProgress> BootstrapOf(std::string_view Line) {
  if (Line.find("BOOTSTRAP") == std::string_view::npos) return std::nullopt;
  const std::optional<std::string> progress = ValueOf(Line, "PROGRESS");
  if (!progress) return std::nullopt;
  TProgress result;
  const auto [end, error] =
      std::from_chars(progress->data(), progress->data() + progress->size(), result.Percent);
  // Trailing characters ("45%") or a percent outside 0..100 reject the line.
  if (error != std::errc() || end != progress->data() + progress->size() || result.Percent < 0 ||
      result.Percent > 100)
    return std::nullopt;
  result.Summary = ValueOf(Line, "SUMMARY").value_or("");
  return result;
}

}  // namespace tor
