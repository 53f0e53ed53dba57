// The chat message protocol: how a line is sealed and sent, and how what arrives is opened.
// It knows the cipher component and a connection, nothing of the window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat/message_reader.h"
#include "chat/protocol_texts.h"

class TBlowfish;
class TCustomWinSocket;

// "**** " + Nick + " has entered the chat."
std::string JoinAnnouncement(const std::string& Nick);
// "< " + Nick + " >: " + Text
std::string ChatLine(const std::string& Nick, const std::string& Text);

// Hands the whole cipher text to the connection in a single send.
using TSendFn = std::function<void(const std::string& CipherText)>;

// Seals Plain under ChatPassword (blow in ECB and smEncode) and sends it. Returns the transcript
// line to show instead when there is no password to seal with; then nothing is sent. The key is
// wiped at the end, also when the send throws.
std::optional<std::string> SealMessage(TBlowfish& blow, const std::string& Plain,
                                       const TSendFn& Send);

// Opens what one read brought under ChatPassword: the transcript lines, in order, of the messages
// that it completes. Nothing received gives no line. The key schedule runs once, and the key is
// wiped at the end, also when a step throws.
std::vector<std::string> OpenMessages(TBlowfish& blow, TMessageReader& Reader,
                                      const std::string& Received);

// The same on a connection. The protocol keeps the connection's reader in its Data, so that what
// waits goes with the connection.
std::optional<std::string> SendMessage(TBlowfish& blow, TCustomWinSocket* Socket,
                                       const std::string& Plain);
// For a read event: every byte that can be read now.
std::vector<std::string> ReceiveMessages(TBlowfish& blow, TCustomWinSocket* Socket);
// For the close of a connection: what can still be read, then what waits, as far as it can be
// read. Run it at every close: the client's connection object serves one connection after
// another, and nothing that waits may pass on to the next.
std::vector<std::string> FlushMessages(TBlowfish& blow, TCustomWinSocket* Socket);
