#include "chat/protocol.h"

#include "chat/main.h"
#include "cipher/Blowfish.h"

namespace {

// Wipes the key material when a sequence ends, however it ends.
class TWipeOnExit {
 public:
  explicit TWipeOnExit(TBlowfish& Blow) : FBlow(Blow) {}
  ~TWipeOnExit() { FBlow.Wipe(); }
  TWipeOnExit(const TWipeOnExit&) = delete;
  TWipeOnExit& operator=(const TWipeOnExit&) = delete;

 private:
  TBlowfish& FBlow;
};

// Every message is sealed or opened as if it were the first: a fresh vector and key schedule.
void LoadKey(TBlowfish& Blow) {
  Blow.SetIVString(std::string(VectorText));
  Blow.SetKeyString(ChatPassword);
}

}  // namespace

std::string JoinAnnouncement(const std::string& Nick) {
  return std::string(JoinHead) + Nick + " has entered the chat.";
}

std::string ChatLine(const std::string& Nick, const std::string& Text) {
  return std::string(ChatLineHead) + Nick + " >: " + Text;
}

std::optional<std::string> SealMessage(TBlowfish& blow, const std::string& Plain,
                                       const TSendFn& Send) {
  TWipeOnExit wipe(blow);
  LoadKey(blow);
  std::string cipherText;
  if (blow.EncryptString(Plain, cipherText) == bfNoKey) return std::string(NotSentNoPassword);
  Send(cipherText);
  return std::nullopt;
}

std::vector<std::string> OpenMessages(TBlowfish& blow, TMessageReader& Reader,
                                      const std::string& Received) {
  if (Received.empty()) return {};
  TWipeOnExit wipe(blow);
  LoadKey(blow);
  return Reader.Read(blow, Received);
}
