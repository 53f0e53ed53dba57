// The values of unit main that the setup dialog writes and the window hands to the protocol.
#pragma once

#include <string>

// The shared password: the key of every message sent and received. Empty at start.
extern std::string ChatPassword;
// The local user's nick, put into every message the local side sends. Empty at start.
extern std::string ChatNick;

// Refuse old peers: only the secure channel is spoken. Off at start.
extern bool ChatSecureOnly;
// Ask the router to forward the listening port to this computer. On at start.
extern bool ChatOpenRouterPort;
// Listen on an onion address through Nuvak's own tor, on loopback alone. Off at start.
extern bool ChatListenOnion;

// Clears both values in a way that the compiler may not drop; the program calls it as it ends.
void ClearChatSecrets();
