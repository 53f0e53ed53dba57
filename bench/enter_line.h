// The conversation that the Enter-to-peer benches type, in the window and in the terminal: the
// same password, nicks and line, sealed as the chat seals them.
#pragma once

#include <string>

#include "cipher/Blowfish.h"
#include "protocol/old_wire.h"

namespace bench {

inline const std::string Password = "harbor lights";
inline const std::string Nick = "marguerite";
inline const std::string PeerNick = "tobias";
inline const std::string Text = "did you get the file I sent yesterday?";

// The wire text of a message, sealed as the chat seals it.
inline std::string WireOf(const std::string& Plain) {
  TBlowfish blow(nullptr);
  return proto::SealMessage(blow, Password, Plain).value();
}

}  // namespace bench
