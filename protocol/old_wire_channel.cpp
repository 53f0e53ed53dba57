#include "protocol/old_wire_channel.h"

#include "base/sysutils.h"
#include "protocol/old_wire.h"

namespace proto {
namespace {

// Messages as the peer's; what the reader could not read as a note of ours.
void ShowMessages(std::vector<std::string> Lines, TStep& Step) {
  for (auto& line : Lines) {
    if (BeginsAsMessage(line))
      Step.Message(std::move(line));
    else
      Step.Note(std::move(line));
  }
}

// The password as old peers key with it; wiped when it goes.
class TOldWireKey {
 public:
  explicit TOldWireKey(const std::string& Key) : FBytes(OldWireBytes(Key)) {}
  ~TOldWireKey() { SecureClear(FBytes); }
  TOldWireKey(const TOldWireKey&) = delete;
  TOldWireKey& operator=(const TOldWireKey&) = delete;
  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
};

}  // namespace

void TOldWireChannel::Receive(const std::string& Bytes, const std::string& Key, TStep& Step) {
  if (Bytes.empty()) return;
  const TOldWireKey key(Key);
  TWipeOnExit wipe(FBlow);
  LoadKey(FBlow, key.Bytes());
  ShowMessages(FReader.Read(FBlow, Bytes), Step);
}

void TOldWireChannel::Send(const std::string& Plain, const std::string& Key, TStep& Step) {
  const TOldWireKey key(Key);
  if (auto wire = SealMessage(FBlow, key.Bytes(), OldWireBytes(Plain)))
    Step.Send += *wire;
  else
    Step.Note(std::string(NotSentNoPassword));
}

void TOldWireChannel::Ended(TStep& Step) {
  ShowMessages(FReader.Flush(), Step);
}

}  // namespace proto
