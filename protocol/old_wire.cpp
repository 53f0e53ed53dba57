#include "protocol/old_wire.h"

#include "base/sysutils.h"
#include "base/textcodec.h"
#include "cipher/Blowfish.h"

namespace proto {

TWipeOnExit::~TWipeOnExit() {
  FBlow.Wipe();
}

std::string JoinAnnouncement(const std::string& Nick) {
  return std::string(JoinHead) + Nick + " has entered the chat.";
}

std::string ChatLine(const std::string& Nick, const std::string& Text) {
  return std::string(ChatLineHead) + Nick + " >: " + Text;
}

std::string OldWireBytes(const std::string& Text) {
  std::optional<std::string> bytes = tk::EncodeCp1252(Text);
  return bytes ? std::move(*bytes) : Text;
}

void LoadKey(TBlowfish& blow, const std::string& Key) {
  blow.SetIVString(std::string(VectorText));
  blow.SetKeyString(Key);
}

std::optional<std::string> SealMessage(TBlowfish& blow, const std::string& Key,
                                       const std::string& Plain) {
  TWipeOnExit wipe(blow);
  LoadKey(blow, Key);
  std::string cipherText;
  if (blow.EncryptString(Plain, cipherText) == bfNoKey) return std::nullopt;
  return cipherText;
}

std::string OpenAsOneLine(TBlowfish& blow, const std::string& Text) {
  std::string plain;
  const int32_t result = blow.DecryptString(Text, plain);
  if (result == bfNoKey) return std::string(UnreadableNoPassword);
  // Under another key, or not sealed as a message: no honest peer of ours sends such a text, and
  // whatever it begins with, it could pass for one of the window's own lines.
  if (result != bfDone || !BeginsAsMessage(plain)) {
    SecureClear(plain);
    return std::string(Unreadable);
  }
  return plain;
}

}  // namespace proto
