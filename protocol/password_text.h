// The password as the handshake uses it.
#pragma once

#include <string_view>

#include "protocol/secret.h"

namespace proto {

// PRS: the password as typed (UTF-8) in Unicode NFC, as UTF-8, so that the same password typed
// composed or decomposed gives the same keys. Throws std::invalid_argument when Typed is not
// UTF-8. No copy of the password is left behind by this code.
TSecretBuffer PasswordPRS(std::string_view Typed);

}  // namespace proto
