// Tor's control protocol as bytes in and replies out, with no socket: the component feeds it what
// the control port sends and takes whole replies, in order; events (6xx) come as replies too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tor {

struct TReply {
  int Code = 0;
  // Each line after its code and separator; a data block's lines follow its head line, joined
  // into it with '\n'.
  std::vector<std::string> Lines;
  bool Ok() const { return Code == 250; }
  bool Event() const { return Code >= 600 && Code < 700; }
};

class TReplyReader {
 public:
  // A line longer than this, or a reply of more lines, ends the connection: tor sends none.
  static constexpr std::size_t MaxLine = 64 * 1024;
  static constexpr std::size_t MaxLines = 4096;

  void Feed(std::string_view Bytes);
  // The next whole reply, if one has come.
  std::optional<TReply> Next();
  // The control port sent something that is not a reply.
  bool Broken() const { return FBroken; }

 private:
  std::optional<std::string> TakeLine();
  std::string FBuffer;
  TReply FPartial;
  bool FInData = false;
  bool FBroken = false;
};

// The value of KEY=value or KEY="quoted value" among the words of Line, unquoted; nullopt when
// there is none.
std::optional<std::string> ValueOf(std::string_view Line, std::string_view Key);

// The text of a bootstrap status ("NOTICE BOOTSTRAP PROGRESS=45 TAG=... SUMMARY=\"...\"") as
// percent and summary, if it is one.
struct TProgress {
  int Percent = 0;
  std::string Summary;
};
std::optional<TProgress> BootstrapOf(std::string_view Line);

}  // namespace tor
