// The fixed texts of the message protocol.
#pragma once

#include <string_view>

namespace proto {

// Given to SetIVString before every message; in ECB it does not change the cipher text.
inline constexpr std::string_view VectorText = "Pale Harbor";

// How the plain text of every message begins.
inline constexpr std::string_view ChatLineHead = "< ";
inline constexpr std::string_view JoinHead = "**** ";

// Whether an opened text begins as every message does. Nothing else that opens is shown as it
// stands, so no text of a peer's can pass for one of the window's own lines.
inline bool BeginsAsMessage(std::string_view Plain) {
  return Plain.starts_with(ChatLineHead) || Plain.starts_with(JoinHead);
}

// How the line for a failed step of the client socket begins.
inline constexpr std::string_view ConnectErrorHead = "Error connecting to : ";

// Transcript lines in place of a message that could not be sealed or opened.
inline constexpr std::string_view NotSentNoPassword = "*** Not sent: no password is set.";
inline constexpr std::string_view UnreadableNoPassword =
    "*** Unreadable message: no password is set.";
inline constexpr std::string_view Unreadable = "*** Unreadable message.";

}  // namespace proto
