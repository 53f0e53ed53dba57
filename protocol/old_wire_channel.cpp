#include "protocol/old_wire_channel.h"

#include "protocol/old_wire.h"

namespace proto {
namespace {

void ShowMessages(std::vector<std::string> Lines, TStep& Step) {
  for (auto& line : Lines) Step.Message(std::move(line));
}

}  // namespace

void TOldWireChannel::Receive(const std::string& Bytes, const std::string& Key, TStep& Step) {
  if (Bytes.empty()) return;
  TWipeOnExit wipe(FBlow);
  LoadKey(FBlow, Key);
  ShowMessages(FReader.Read(FBlow, Bytes), Step);
}

void TOldWireChannel::Send(const std::string& Plain, const std::string& Key, TStep& Step) {
  if (auto wire = SealMessage(FBlow, Key, Plain))
    Step.Send += *wire;
  else
    Step.Note(std::string(NotSentNoPassword));
}

void TOldWireChannel::Ended(TStep& Step) {
  ShowMessages(FReader.Flush(), Step);
}

}  // namespace proto
