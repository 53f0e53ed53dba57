// The fixed texts of the message protocol.
#pragma once

#include <string_view>

namespace proto {

// Given to SetIVString before every message; in ECB it does not change the cipher text.
inline constexpr std::string_view VectorText = "Pale Harbor";

// How the plain text of every message begins.
inline constexpr std::string_view ChatLineHead = "< ";
inline constexpr std::string_view JoinHead = "**** ";

// How the window's own lines begin: its notes, and the line for a failed step of the client
// socket. No message from a peer may begin so.
inline constexpr std::string_view NoteHead = "*** ";
inline constexpr std::string_view ConnectErrorHead = "Error connecting to : ";

inline bool BeginsLikeOurOwnLine(std::string_view Line) {
  return Line.starts_with(NoteHead) || Line.starts_with(ConnectErrorHead);
}

// Transcript lines in place of a message that could not be sealed or opened.
inline constexpr std::string_view NotSentNoPassword = "*** Not sent: no password is set.";
inline constexpr std::string_view UnreadableNoPassword =
    "*** Unreadable message: no password is set.";
inline constexpr std::string_view Unreadable = "*** Unreadable message.";

}  // namespace proto
