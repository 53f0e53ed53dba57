// A frame's length does not decide what is allocated: memory grows with the bytes that came.
// Every allocation of this test program goes through the counting operator new below.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "session_fixture.h"

namespace {

std::atomic<std::size_t> Largest{0};

}  // namespace

void* operator new(std::size_t Size) {
  std::size_t seen = Largest.load();
  while (Size > seen && !Largest.compare_exchange_weak(seen, Size)) {
  }
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
  std::free(P);
}

namespace {

TEST(FrameMemory, GrowsWithTheBytesThatCameNotWithTheLength) {
  TWired w;
  ASSERT_TRUE(w.Handshake());
  Largest = 0;
  // The largest frame announced, and a kilobyte of it sent, in small pieces and then one.
  w.B.Receive(TBareResponder::Head(TSecureSession::MaxFrame));
  for (int i = 0; i < 64; ++i) w.B.Receive(std::string(8, 'c'));
  w.B.Receive(std::string(512, 'c'));
  EXPECT_EQ(w.B.State(), TState::Open);
  EXPECT_LT(Largest.load(), std::size_t{64} << 10);
}

}  // namespace
