// The transcript's notes on failed connects and listens: what, where and why, for each reason.
#include "chat/socket_notes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(SocketNotes, EachReasonInWords) {
  // Each row pairs an error code with the words expected after the fixed prefix of the connect
  // note.
  const struct {
    int code;
    const char* why;
  } connects[] = {
      {ECONNREFUSED, "nothing listens there (connection refused)"},
      {SocketHostNotFound, "the host name peer.example is not known"},
      {ETIMEDOUT, "no answer (timed out)"},
      {ENETUNREACH, "this computer has no route to that network (network unreachable)"},
      {EHOSTUNREACH, "the host cannot be reached (no route to host)"},
      {EACCES, "permission denied"},  // the system's own words where there are no better
  };
  for (const auto& c : connects) {
    // Tags any failure inside the loop with the code that caused it.
    SCOPED_TRACE(c.code);
    // The note reads "*** Could not connect to HOST port PORT: WHY."; codes with a better wording
    // keep the system's words in parentheses.
    EXPECT_EQ(ConnectFailedNote("peer.example", 1212, c.code),
              std::string("*** Could not connect to peer.example port 1212: ") + c.why + ".");
  }
  EXPECT_EQ(ConnectTimedOutNote("peer.example", 1212),
            "*** Could not connect to peer.example port 1212: no answer within 20 s.");
  // Listen notes share that shape, with "listen on port PORT" in place of host and port.
  EXPECT_EQ(ListenFailedNote(1212, EADDRINUSE),
            "*** Could not listen on port 1212: another program holds it.");
  EXPECT_EQ(ListenFailedNote(80, EACCES),
            "*** Could not listen on port 80: the system lets only the administrator use it "
            "(permission denied).");
  // With no wording of its own, the note shows only the system's words, in lower case.
  EXPECT_EQ(ListenFailedNote(1212, EADDRNOTAVAIL),
            "*** Could not listen on port 1212: cannot assign requested address.");
  // A failure on an open connection names what failed, here a send, followed by the system's
  // words.
  EXPECT_EQ(ConnectionFailedNote("peer.example", TErrorEvent::eeSend, EPIPE),
            "*** The connection to peer.example ended: a send failed (broken pipe).");
  EXPECT_EQ(ListeningStatus(1212), "Listening on port 1212...");
}

}  // namespace
