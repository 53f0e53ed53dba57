/*
 * Builds the transcript notes for failed connects, failed listens and broken connections, and the
 * status text while listening. Well-known error numbers get plain words, with the system's term in
 * brackets. Any other code falls back to the system's own message, lowered so that it reads on
 * after a colon.
 */
#include "chat/socket_notes.h"

#include <cerrno>
#include <system_error>

namespace {

// The system's own words, as a clause of a sentence.
std::string SystemReason(int ErrorCode) {
  // generic_category gives the C library's message for an errno value.
  std::string reason = std::generic_category().message(ErrorCode);
  // Lowers the first letter only when it is a capital followed by a lowercase letter or by
  // nothing. "Connection reset by peer" becomes "connection reset by peer", while a message
  // opening with "TCP" keeps its capital.
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
      (reason.size() < 2 || reason[1] < 'A' || reason[1] > 'Z'))
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

std::string ConnectReason(const std::string& Host, int ErrorCode) {
  switch (ErrorCode) {
    case ECONNREFUSED:
      return "nothing listens there (connection refused)";
    // A host that could not be looked up gets its own name in the note.
    case SocketHostNotFound:
      return "the host name " + Host + " is not known";
    case ETIMEDOUT:
      return "no answer (timed out)";
    case ENETUNREACH:
      return "this computer has no route to that network (network unreachable)";
    case EHOSTUNREACH:
      return "the host cannot be reached (no route to host)";
    default:
      return SystemReason(ErrorCode);
  }
}

std::string Where(const std::string& Host, int32_t Port) {
  return Host + " port " + std::to_string(Port);
}

}  // namespace

std::string ConnectFailedNote(const std::string& Host, int32_t Port, int ErrorCode) {
  return "*** Could not connect to " + Where(Host, Port) + ": " + ConnectReason(Host, ErrorCode) +
         ".";
}

std::string ConnectTimedOutNote(const std::string& Host, int32_t Port) {
  // The number in the text is ConnectLimitSeconds, so it always matches the wait: 20 gives "no
  // answer within 20 s".
  return "*** Could not connect to " + Where(Host, Port) + ": no answer within " +
         std::to_string(ConnectLimitSeconds) + " s.";
}

std::string ListenFailedNote(int32_t Port, int ErrorCode) {
  std::string reason;
  switch (ErrorCode) {
    case EADDRINUSE:
      reason = "another program holds it";
      break;
    case EACCES:
      reason = "the system lets only the administrator use it (permission denied)";
      break;
    default:
      reason = SystemReason(ErrorCode);
      break;
  }
  return "*** Could not listen on port " + std::to_string(Port) + ": " + reason + ".";
}

std::string ConnectionFailedNote(const std::string& Host, TErrorEvent ErrorEvent, int ErrorCode) {
  // Only eeSend is named as a failed send; every other error event reads as the connection
  // breaking.
  const char* const step = ErrorEvent == TErrorEvent::eeSend ? "a send failed" : "it broke";
  return "*** The connection to " + Host + " ended: " + step + " (" + SystemReason(ErrorCode) +
         ").";
}

std::string ListeningStatus(int32_t Port) {
  return "Listening on port " + std::to_string(Port) + "...";
}
