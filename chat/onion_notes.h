// The transcript's notes and the status texts of listening on and connecting to onion
// addresses through Nuvak's own tor.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/tor.h"

// "*** Others reach you through Tor at <address>:<port>."
std::string OnionListeningNote(const std::string& Address, uint16_t Port);
// "Listening on <address>:<port> (Tor)"
std::string OnionListeningStatus(const std::string& Address, uint16_t Port);
// "Tor: 45 % (loading relay descriptors)"
std::string TorProgressStatus(int Percent, const std::string& Summary);
// What went wrong with tor, as one line.
std::string TorProblemNote(TTorProblem Problem, const std::string& Detail);
// A host that ends in ".onion" but is no onion address.
std::string BadOnionNote(const std::string& Host);
// No onion service answered at Host through tor.
std::string OnionUnreachableNote(const std::string& Host, uint16_t Port);
