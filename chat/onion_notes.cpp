/*
 * Turns the results of listening and connecting through Nuvak's tor into the one-line texts the
 * chat shows: transcript notes that begin with three asterisks, and shorter status texts. Each
 * function only joins strings; TorProblemNote also reads the bootstrap limit from TTorService when
 * the note is made.
 */
#include "chat/onion_notes.h"

namespace {

// Joins a head and an optional detail into one sentence with a single closing stop: ("*** Tor did
// not start", "") gives "*** Tor did not start.", and the detail "exit code 1." gives "*** Tor did
// not start: exit code 1." with no second stop.
std::string Sentence(const std::string& Head, const std::string& Detail) {
  if (Detail.empty()) return Head + ".";
  std::string text = Head + ": " + Detail;
  if (!text.ends_with('.')) text += '.';
  return text;
}

}  // namespace

std::string OnionListeningNote(const std::string& Address, uint16_t Port) {
  return "*** Others reach you through Tor at " + Address + ":" + std::to_string(Port) + ".";
}

std::string OnionListeningStatus(const std::string& Address, uint16_t Port) {
  return "Listening on " + Address + ":" + std::to_string(Port) + " (Tor)";
}

std::string TorProgressStatus(int Percent, const std::string& Summary) {
  std::string text = "Tor: " + std::to_string(Percent) + " %";
  // An empty summary leaves only the percentage: (100, "") gives "Tor: 100 %".
  if (!Summary.empty()) text += " (" + Summary + ")";
  return text;
}

std::string TorProblemNote(TTorProblem Problem, const std::string& Detail) {
  switch (Problem) {
    case TTorProblem::tpNoProgram:
      return "*** Tor is not installed: install the package tor (sudo apt install tor) to listen "
             "on or connect to onion addresses.";
    case TTorProblem::tpNotStarted:
      return Sentence("*** Tor did not start", Detail);
    case TTorProblem::tpNoBootstrap:
      // The limit in this text is read from TTorService each time the note is made. It is not
      // fixed here.
      return Sentence("*** Tor did not reach the Tor network within " +
                          std::to_string(TTorService::BootstrapSeconds()) +
                          " s (a network that blocks Tor needs bridges: see nuvak --tor-config)",
                      Detail);
    case TTorProblem::tpEnded:
      return Sentence("*** Tor ended unexpectedly", Detail);
    case TTorProblem::tpControl:
      return Sentence("*** Tor's control port failed", Detail);
    case TTorProblem::tpOnion:
      return Sentence("*** Tor could not make the onion address", Detail);
  }
  // Reached only for a TTorProblem value that none of the cases names.
  return "*** Tor failed.";
}

std::string BadOnionNote(const std::string& Host) {
  return "*** Not an onion address: " + Host +
         " (an onion address is 56 letters a-z and digits 2-7, then .onion).";
}

std::string OnionUnreachableNote(const std::string& Host, uint16_t Port) {
  return "*** Cannot reach " + Host + ":" + std::to_string(Port) +
         " through Tor: no onion service answers there (is the other side listening?).";
}
