// The values of unit main that the setup dialog writes and the window hands to the protocol.
#pragma once

#include <string>

// The shared password: the key of every message sent and received. Empty at start.
extern std::string ChatPassword;
// The local user's nick, put into every message the local side sends. Empty at start.
extern std::string ChatNick;

// Clears both values in a way that the compiler may not drop; the program calls it as it ends.
void ClearChatSecrets();
