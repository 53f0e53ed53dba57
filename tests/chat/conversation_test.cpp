// The listener's rules without a window: a real listener on loopback and peers that only
// connect and close. Who is spoken to, the cap, and what each leaving means.
#include "chat/conversation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/raw_peer.h"
#include "toolkit/scktcomp.h"
#include "toolkit/testing/testing.h"

namespace {

class ConversationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The listener is created first because the conversation holds a reference to it; members are
    // destroyed in reverse order, so the conversation (declared later) goes before the listener.
    listener = std::make_unique<TServerSocket>(nullptr);
    owned = std::make_unique<TConversation>(*listener);
    port = rawpeer::FreePort();
    listener->SetPort(port);
    // A non-empty note from Admit means the connection is refused: the note is kept for the test
    // and the socket is closed before it takes part; an empty note admits it.
    listener->OnClientConnect = [this](TObject*, TCustomWinSocket* Socket) {
      const std::string note = conversation().Admit(Socket);
      if (note.empty()) return;
      notes.push_back(note);
      Socket->Close();
    };
    // Accepted may also return a note, for example for a second peer while the first is still
    // spoken to.
    listener->OnAccept = [this](TObject*, TCustomWinSocket* Socket) {
      ++accepted;
      if (std::string note = conversation().Accepted(Socket); !note.empty()) notes.push_back(note);
    };
    listener->OnClientDisconnect = [this](TObject*, TCustomWinSocket* Socket) {
      // A connection refused at once never took part.
      left.push_back(conversation().Left(Socket, true));
    };
    // All handlers are in place before the listener opens the port.
    listener->SetActive(true);
  }
  void TearDown() override {
    // The listener is closed before Ended, so no connection event reaches the conversation after
    // it has ended.
    listener->SetActive(false);
    conversation().Ended();
  }

  // Connects one more peer and waits until the listener has taken it.
  rawpeer::Peer& Join(const char* From = rawpeer::FirstLoopback) {
    peers.push_back(std::make_unique<rawpeer::Peer>());
    // Accepts and notes are counted together, so Join also returns for a peer that Admit refuses;
    // the cap test depends on that.
    const int before = accepted + static_cast<int>(notes.size());
    EXPECT_TRUE(peers.back()->TryConnect(port, From));
    EXPECT_TRUE(
        tk::ProcessEventsUntil([&] { return accepted + static_cast<int>(notes.size()) > before; }));
    return *peers.back();
  }
  // True once at least Count leavings have been recorded within the event loop's wait.
  bool LeftCount(std::size_t Count) {
    return tk::ProcessEventsUntil([&] { return left.size() >= Count; });
  }

  std::unique_ptr<TServerSocket> listener;
  std::unique_ptr<TConversation> owned;
  TConversation& conversation() { return *owned; }
  uint16_t port = 0;
  int accepted = 0;
  std::vector<std::string> notes;
  std::vector<TConversation::TLeft> left;
  std::vector<std::unique_ptr<rawpeer::Peer>> peers;
};

TEST_F(ConversationTest, TheFirstIsSpokenToAndTheOthersAreNoted) {
  EXPECT_EQ(conversation().Peer(), nullptr);
  Join();
  TCustomWinSocket* first = listener->Socket()->Connections(0);
  EXPECT_EQ(conversation().Peer(), first);
  EXPECT_TRUE(notes.empty());

  Join(rawpeer::SecondLoopback);
  EXPECT_EQ(notes, std::vector<std::string>{
                       "*** 127.0.0.2 connected as well; lines still go to 127.0.0.1."});
  EXPECT_EQ(conversation().Peer(), first);

  // Another leaves: nothing changes.
  peers[1]->Close();
  ASSERT_TRUE(LeftCount(1));
  EXPECT_EQ(left[0], TConversation::TLeft::Other);
  EXPECT_EQ(conversation().Peer(), first);

  // A third comes; the peer leaves, and the oldest still open is spoken to.
  Join(rawpeer::SecondLoopback);
  peers[0]->Close();
  ASSERT_TRUE(LeftCount(2));
  EXPECT_EQ(left[1], TConversation::TLeft::NextPeer);
  EXPECT_EQ(conversation().Peer(), listener->Socket()->Connections(0));

  // The last one leaves: the conversation is over.
  peers[2]->Close();
  ASSERT_TRUE(LeftCount(3));
  EXPECT_EQ(left[2], TConversation::TLeft::Over);
  EXPECT_EQ(conversation().Peer(), nullptr);
}

TEST_F(ConversationTest, APeerThatProvedNothingEndsNoConversation) {
  // With false instead of true, the only peer leaving gives NoneProved rather than Over.
  listener->OnClientDisconnect = [this](TObject*, TCustomWinSocket* Socket) {
    left.push_back(conversation().Left(Socket, false));
  };
  Join();
  peers[0]->Close();
  ASSERT_TRUE(LeftCount(1));
  EXPECT_EQ(left[0], TConversation::TLeft::NoneProved);
  EXPECT_EQ(conversation().Peer(), nullptr);
}

TEST_F(ConversationTest, AtMostSixteenAreOpen) {
  // Two more joins than the cap: with a cap of 16, that is 18 connects, of which 16 stay open and
  // 2 are refused with the note below.
  for (int i = 0; i < TConversation::MaxConnections + 2; ++i) Join();
  EXPECT_TRUE(tk::ProcessEventsUntil(
      [&] { return listener->Socket()->ActiveConnections() == TConversation::MaxConnections; }));
  const std::string refused = "*** 127.0.0.1: more than 16 connections at once; closed.";
  EXPECT_EQ(std::count(notes.begin(), notes.end(), refused), 2);
}

TEST_F(ConversationTest, NotesNameTheAddress) {
  // The notes are built from the address alone, without a connection.
  EXPECT_EQ(TConversation::OtherLeftNote("192.0.2.1"), "*** 192.0.2.1 left.");
  EXPECT_EQ(TConversation::BeginsNote("192.0.2.1"), "*** 192.0.2.1 connected.");
}

}  // namespace
