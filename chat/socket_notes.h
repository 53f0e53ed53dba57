// The transcript's notes on a connect or a listen that failed: what was asked, where, and why.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/scktcomp.h"

// How long the window waits for a connection attempt to be answered.
inline constexpr int ConnectLimitSeconds = 20;

// "*** Could not connect to <host> port <port>: <why>." for a failed attempt.
std::string ConnectFailedNote(const std::string& Host, int32_t Port, int ErrorCode);
// The same when nothing answered within ConnectLimitSeconds.
std::string ConnectTimedOutNote(const std::string& Host, int32_t Port);
// "*** Could not listen on port <port>: <why>." for a listener that did not start.
std::string ListenFailedNote(int32_t Port, int ErrorCode);
// "*** The connection to <host> broke: <why>." for a step of an open connection that failed.
std::string ConnectionFailedNote(const std::string& Host, TErrorEvent ErrorEvent, int ErrorCode);
// The status while the listener is open: "Listening on port <port>...".
std::string ListeningStatus(int32_t Port);
