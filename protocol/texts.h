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

// How the channel was chosen, and how a connection ended.
inline constexpr std::string_view SecureChosen =
    "*** Secure connection: the password matched; lines are encrypted and authenticated. "
    "Check code: ";
inline constexpr std::string_view OldChosen =
    "*** Old protocol: lines are weakly encrypted and can be changed on the way.";
inline constexpr std::string_view PasswordDiffers =
    "*** The other side's password is different. Closed.";
inline constexpr std::string_view FailedCheck = "*** A message failed its check. Closed.";
inline constexpr std::string_view OtherSideLeft = "*** The other side left.";
inline constexpr std::string_view ConnectionCut =
    "*** The connection was cut; lines sent last may be lost.";
inline constexpr std::string_view OldConnectorRefused =
    " runs an old version; secure peers only is on. Closed.";  // after "*** <address>"
inline constexpr std::string_view OldListenerRefused =
    "*** The other side runs an old version; secure peers only is on. Closed.";
inline constexpr std::string_view NoPassword = "*** No password is set. Closed.";
inline constexpr std::string_view NoSecureAnswer = "*** No secure answer within 30 s. Closed.";
inline constexpr std::string_view NotAnsweredSecurely =
    "*** The other side did not answer securely; it may be an old version. Closed.";
inline constexpr std::string_view NotNuvak = " does not speak Nuvak. Closed.";  // after the address
// "*** <address> did not prove the password; the next connector is answered in <N> s."
inline constexpr std::string_view NotProved =
    " did not prove the password; the next connector "
    "is answered in ";

}  // namespace proto
