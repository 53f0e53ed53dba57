// The protocol on the toolkit's connections.
#include <any>
#include <memory>

#include "chat/protocol.h"
#include "toolkit/scktcomp.h"

namespace {

// std::any holds only what can be copied; the reader is shared, never copied.
using TReaderHandle = std::shared_ptr<TMessageReader>;

// Null when Data is empty or holds anything other than a reader handle.
TMessageReader* FindReader(TCustomWinSocket& Socket) {
  auto* handle = std::any_cast<TReaderHandle>(&Socket.Data);
  return handle ? handle->get() : nullptr;
}

// Makes the reader on first use and replaces whatever else Data held. The same reader then keeps a
// connection's unfinished bytes from one read to the next.
TMessageReader& ReaderOf(TCustomWinSocket& Socket) {
  if (TMessageReader* reader = FindReader(Socket)) return *reader;
  Socket.Data = std::make_shared<TMessageReader>();
  return *FindReader(Socket);
}

}  // namespace

std::optional<std::string> SendMessage(TBlowfish& blow, TCustomWinSocket* Socket,
                                       const std::string& Plain) {
  // The lambda hands the whole cipher text to SendText in one call.
  return SealMessage(blow, Plain,
                     [Socket](const std::string& CipherText) { Socket->SendText(CipherText); });
}

std::vector<std::string> ReceiveMessages(TBlowfish& blow, TCustomWinSocket* Socket) {
  const std::string received = Socket->ReceiveText();
  // An empty read returns before a reader is made or a key is loaded.
  if (received.empty()) return {};
  return OpenMessages(blow, ReaderOf(*Socket), received);
}

std::vector<std::string> FlushMessages(TBlowfish& blow, TCustomWinSocket* Socket) {
  // What can still be read is taken first, so it reaches the reader before Flush gives up what
  // waits. A socket that never got a reader adds nothing more.
  std::vector<std::string> lines = ReceiveMessages(blow, Socket);
  if (TMessageReader* reader = FindReader(*Socket)) {
    std::vector<std::string> rest = reader->Flush();
    lines.insert(lines.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
  }
  return lines;
}
