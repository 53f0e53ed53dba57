// The old wire: a message is the printable ECB cipher text of one line under the password, with
// nothing that frames it. How a line is sealed, and how a text is opened as one message.
#pragma once

#include <optional>
#include <string>

#include "protocol/texts.h"

class TBlowfish;

namespace proto {

// "**** " + Nick + " has entered the chat."
std::string JoinAnnouncement(const std::string& Nick);
// "< " + Nick + " >: " + Text
std::string ChatLine(const std::string& Nick, const std::string& Text);

// Text (UTF-8) as the bytes that go to old peers, which send and key with Windows-1252: those
// bytes whenever every character has one, else the text as it stands.
std::string OldWireBytes(const std::string& Text);

// The wire text of Plain sealed under Key (blow in ECB and smEncode), or nullopt when there is no
// key to seal with. The key is wiped at the end, also when a step throws.
std::optional<std::string> SealMessage(TBlowfish& blow, const std::string& Key,
                                       const std::string& Plain);

// Every message is sealed or opened as if it were the first: a fresh vector and key schedule.
void LoadKey(TBlowfish& blow, const std::string& Key);

// Text opened as one message, as a peer that cuts nothing does; blow holds the key. A text that
// does not open as a message does shows as the note for an unreadable message.
std::string OpenAsOneLine(TBlowfish& blow, const std::string& Text);

// Wipes the key material when a sequence ends, however it ends.
class TWipeOnExit {
 public:
  explicit TWipeOnExit(TBlowfish& Blow) : FBlow(Blow) {}
  ~TWipeOnExit();
  TWipeOnExit(const TWipeOnExit&) = delete;
  TWipeOnExit& operator=(const TWipeOnExit&) = delete;

 private:
  TBlowfish& FBlow;
};

}  // namespace proto
