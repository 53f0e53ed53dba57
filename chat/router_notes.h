// The transcript's notes on what the router did for the listening port, formed from the router
// component's result.
#pragma once

#include <string>
#include <vector>

#include "toolkit/router_result.h"

// One note on the forwarding, and one on IPv6 when this computer has a global address.
std::vector<std::string> RouterNotes(const router::TResult& Result);

// Why a router that answered opened nothing, in a few words.
std::string RouterRefusal(const router::TResult& Result);
