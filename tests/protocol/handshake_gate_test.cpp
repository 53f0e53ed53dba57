// The listener's gate on a fake clock: one handshake at a time, and after the k-th failure no
// answer for 2^k seconds, 64 at most.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "protocol/handshake_gate.h"

namespace {

using proto::THandshakeGate;
using namespace std::chrono_literals;
using TTime = THandshakeGate::TTime;

const TTime T0 = TTime{} + 1000h;

TEST(HandshakeGate, OneHandshakeAtATime) {
  THandshakeGate gate;
  ASSERT_TRUE(gate.Ask(T0).Now);
  auto turn = gate.Start(T0);
  EXPECT_TRUE(turn.Held());
  const auto answer = gate.Ask(T0 + 1s);
  EXPECT_FALSE(answer.Now);
  EXPECT_FALSE(answer.AskAgain.has_value());  // until the turn ends
  EXPECT_THROW(gate.Start(T0 + 1s), std::logic_error);
  EXPECT_EQ(turn.End(true, T0 + 2s), 0s);
  EXPECT_FALSE(turn.Held());
  EXPECT_TRUE(gate.Ask(T0 + 2s).Now);
  EXPECT_EQ(gate.Failures(), 0u);
}

TEST(HandshakeGate, EachFailureDoublesTheWaitUpTo64Seconds) {
  THandshakeGate gate;
  TTime now = T0;
  for (const auto expected : {2s, 4s, 8s, 16s, 32s, 64s, 64s, 64s}) {
    SCOPED_TRACE(expected.count());
    auto turn = gate.Start(now);
    EXPECT_EQ(turn.End(false, now + 3s), expected);
    const TTime failed = now + 3s;
    const auto answer = gate.Ask(failed + expected - 1ns);
    EXPECT_FALSE(answer.Now);
    ASSERT_TRUE(answer.AskAgain.has_value());
    EXPECT_EQ(*answer.AskAgain, failed + expected);
    EXPECT_THROW(gate.Start(failed + expected - 1ns), std::logic_error);
    now = failed + expected;
    EXPECT_TRUE(gate.Ask(now).Now);
  }
}

// The count of failures is not reset by a success: the next failure waits longer still.
TEST(HandshakeGate, SuccessDoesNotForgetFailures) {
  THandshakeGate gate;
  gate.Start(T0).End(false, T0);
  gate.Start(T0 + 2s).End(true, T0 + 3s);
  EXPECT_TRUE(gate.Ask(T0 + 3s).Now);
  EXPECT_EQ(gate.Start(T0 + 3s).End(false, T0 + 4s), 4s);
  EXPECT_FALSE(gate.Ask(T0 + 7s).Now);
  EXPECT_TRUE(gate.Ask(T0 + 8s).Now);
}

// A connection that goes away mid-handshake releases the gate, as a failure: it has had its
// answer. Its time is the next time the gate is asked, so its wait is not cut short.
TEST(HandshakeGate, TurnThatGoesWithoutEndIsAFailure) {
  THandshakeGate gate;
  { auto turn = gate.Start(T0); }
  EXPECT_EQ(gate.Failures(), 1u);
  const auto answer = gate.Ask(T0 + 10s);
  EXPECT_FALSE(answer.Now);
  EXPECT_EQ(answer.AskAgain, T0 + 12s);
  EXPECT_TRUE(gate.Ask(T0 + 12s).Now);

  // A turn replaced by another one, the same.
  auto turn = gate.Start(T0 + 12s);
  turn = THandshakeGate::TTurn();
  EXPECT_EQ(gate.Failures(), 2u);
  EXPECT_FALSE(gate.Ask(T0 + 13s).Now);
  EXPECT_TRUE(gate.Ask(T0 + 17s).Now);

  // A turn moved on is still one turn.
  auto first = gate.Start(T0 + 17s);
  auto moved = std::move(first);
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(first.End(false, T0 + 18s), 0s);
  EXPECT_EQ(gate.Failures(), 2u);
  EXPECT_EQ(moved.End(true, T0 + 18s), 0s);
  EXPECT_TRUE(gate.Ask(T0 + 18s).Now);
}

}  // namespace
