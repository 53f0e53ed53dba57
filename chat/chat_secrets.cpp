// The values of unit main that the setup dialog writes and the window hands to the protocol.
#include "chat/chat_secrets.h"

#include "base/sysutils.h"

std::string ChatPassword;
std::string ChatNick;
bool ChatSecureOnly = false;
bool ChatOpenRouterPort = true;
bool ChatListenOnion = false;

void ClearChatSecrets() {
  SecureClear(ChatPassword);
  SecureClear(ChatNick);
}

namespace {

// Backstop for a program that ends without reaching the call at the end of its main routine.
// Defined after the two values, so it goes before them.
struct TSecretsBackstop {
  ~TSecretsBackstop() { ClearChatSecrets(); }
} SecretsBackstop;

}  // namespace
