// The protocol on real connections of the toolkit's socket components, against a raw peer on
// 127.0.0.1 that writes bytes in the patterns that break a reader which opens every read whole.
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/old_wire_channel.h"
#include "tests/support/protocol_fixture.h"
#include "tests/support/raw_peer.h"
#include "toolkit/guard.h"
#include "toolkit/scktcomp.h"

namespace {

// Runs the event loop until Done holds; false when it does not within a few seconds.
bool PumpUntil(const std::function<bool()>& Done) {
  // Five seconds gives slow machines room to deliver socket events before a wait counts as failed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Socket notifications reach the toolkit's components only while events are processed here.
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  return true;
}

class SocketProtocolTest : public ProtocolTest {
 protected:
  SocketProtocolTest() {
    // Error boxes are collected instead of shown, so a test neither blocks on one nor lets one
    // pass unseen.
    tk::SetErrorBox(
        [this](const std::string&, const std::string& Message) { errors.push_back(Message); });
  }
  ~SocketProtocolTest() override {
    tk::SetErrorBox({});
    // gtest evaluates the streamed message only on failure, so errors.front() is read only when
    // errors is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // The protocol's object for each connection, as the window keeps one.
  TOldWireChannel& ConnectionOf(TCustomWinSocket* Socket) {
    // operator[] inserts an empty entry on first use, which is then filled with a channel; every
    // channel shares the receiver cipher but keeps its own reading state.
    auto& connection = connections[Socket];
    if (!connection) connection = std::make_unique<TOldWireChannel>(receiver);
    return *connection;
  }
  static Lines Texts(const TStep& Step) {
    Lines texts;
    for (const auto& line : Step.Lines) texts.push_back(line.Text);
    return texts;
  }
  // Each call takes all the text the socket holds and lets the channel cut whole messages from it,
  // keeping any incomplete remainder for the next read.
  Lines ReceiveMessages(TCustomWinSocket* Socket) {
    TStep step;
    ConnectionOf(Socket).Receive(Socket->ReceiveText(), Password, step);
    return Texts(step);
  }
  // After the last read, Ended shows what still waits; erasing the entry means a later connection
  // on the same socket object starts with no leftover.
  Lines FlushMessages(TCustomWinSocket* Socket) {
    Lines lines = ReceiveMessages(Socket);
    TStep step;
    ConnectionOf(Socket).Ended(step);
    for (auto& line : Texts(step)) lines.push_back(line);
    connections.erase(Socket);
    return lines;
  }
  // The note shown instead, if any.
  std::optional<std::string> SendMessage(TCustomWinSocket* Socket, const std::string& Plain) {
    TStep step;
    ConnectionOf(Socket).Send(Plain, Password, step);
    // step.Send is written even when a note is returned; the no-password test shows it is empty in
    // that case, since nothing reaches the peer.
    Socket->SendText(step.Send);
    if (step.Lines.empty()) return std::nullopt;
    return step.Lines.front().Text;
  }

  std::vector<std::string> errors;
  std::map<TCustomWinSocket*, std::unique_ptr<TOldWireChannel>> connections;
};

// The client connection, as the chat window uses it: every read event and the close go through
// the protocol into the transcript.
class ClientTest : public SocketProtocolTest {
 protected:
  void SetUp() override {
    client.SetHost("127.0.0.1");
    client.SetPort(peer.Listen());
    client.OnRead = [this](TObject*, TCustomWinSocket* Socket) {
      ++reads;
      for (auto& line : ReceiveMessages(Socket)) transcript.push_back(line);
    };
    client.OnDisconnect = [this](TObject*, TCustomWinSocket* Socket) {
      for (auto& line : FlushMessages(Socket)) transcript.push_back(line);
      closed = true;
    };
    // The error is recorded so that the destructor fails the test, and Code is set to 0 so the
    // handler has dealt with it.
    client.OnError = [this](TObject*, TCustomWinSocket*, TErrorEvent, int& Code) {
      errors.push_back("client error " + std::to_string(Code));
      Code = 0;
    };
    client.SetActive(true);
    // Both sides must be ready before any test writes: the raw peer has accepted, and the client
    // reports itself active.
    ASSERT_TRUE(PumpUntil([this] { return peer.Accept() && client.Active(); }));
  }

  // Writes Bytes in one write, or one byte per read event.
  void WriteAtOnce(const std::string& Bytes) { peer.Write(Bytes); }
  // Waiting for one read event after each byte makes every byte arrive in a read of its own.
  void WriteByteByByte(const std::string& Bytes) {
    for (char c : Bytes) {
      const int before = reads;
      peer.Write(std::string(1, c));
      ASSERT_TRUE(PumpUntil([&] { return reads > before; }));
    }
  }
  // After waiting for at least Count lines, it requires exactly Count, so an extra line also
  // fails.
  bool ShowsLines(std::size_t Count) {
    return PumpUntil([&] { return transcript.size() >= Count; }) && transcript.size() == Count;
  }

  rawpeer::Peer peer;
  TClientSocket client{nullptr};
  Lines transcript;
  int reads = 0;
  bool closed = false;
};

TEST_F(ClientTest, PeerWritingOneByteAtATime) {
  const Lines plains = {JoinAnnouncement("bo"), ChatLine("bo", "hi"), ChatLine("", "")};
  WriteByteByByte(SealAll(plains));
  EXPECT_TRUE(ShowsLines(3));
  EXPECT_EQ(transcript, plains);
  // Three sealed messages give at least 50 bytes, so at least 50 reads shows the bytes did arrive
  // one at a time.
  EXPECT_GE(reads, 50);
}

TEST_F(ClientTest, HundredMessagesInOneWrite) {
  Lines plains;
  for (int i = 0; i < 100; ++i) plains.push_back(ChatLine("bo", "line " + std::to_string(i)));
  // One write carrying 100 messages makes the reader cut many messages out of few reads.
  WriteAtOnce(SealAll(plains));
  EXPECT_TRUE(ShowsLines(100));
  EXPECT_EQ(transcript, plains);
}

TEST_F(ClientTest, MessageSplitOverReads) {
  const std::string wire =
      SealAll({ChatLine("bo", "split over three writes"), ChatLine("bo", "x")});
  // The cuts give three writes, of bytes 0–7, 7–40 and 40 to the end, each waited on as its own
  // read event.
  const std::size_t cuts[] = {0, 7, 40, wire.size()};
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
    const int before = reads;
    WriteAtOnce(wire.substr(cuts[i], cuts[i + 1] - cuts[i]));
    ASSERT_TRUE(PumpUntil([&] { return reads > before; }));
  }
  EXPECT_TRUE(ShowsLines(2));
  EXPECT_EQ(transcript, (Lines{ChatLine("bo", "split over three writes"), ChatLine("bo", "x")}));
}

TEST_F(ClientTest, PeerWithAnotherPasswordShowsAnUnreadableLineAtOnce) {
  const std::string wire = Seal(ChatLine("bo", "hello"), "another password");
  WriteAtOnce(wire);
  EXPECT_TRUE(ShowsLines(1));
  // The expected line is what a whole-read opener shows for this wire text: either the mis-keyed
  // plain text or the unreadable-message note.
  EXPECT_EQ(transcript, Lines{OpenWhole(wire)});
}

TEST_F(ClientTest, WhatWaitsAtTheCloseIsShownAsFarAsItCanBeRead) {
  const std::string plain = ChatLine("bo", "cut short by the close");  // 30 bytes
  const int before = reads;
  WriteAtOnce(Seal(plain).substr(0, 33));  // three whole blocks
  ASSERT_TRUE(PumpUntil([&] { return reads > before; }));
  // The message is incomplete, so nothing may be shown before the close.
  EXPECT_TRUE(transcript.empty());
  peer.Close();
  ASSERT_TRUE(PumpUntil([this] { return closed; }));
  // At the close only the 24 plain bytes that three whole 8-byte Blowfish blocks yield are shown,
  // not the rest of the 30.
  EXPECT_EQ(transcript, Lines{plain.substr(0, 24)});
}

TEST_F(ClientTest, NothingWaitingPassesToTheNextConnection) {
  const int before = reads;
  WriteAtOnce(Seal(ChatLine("bo", "never finished")).substr(0, 15));
  ASSERT_TRUE(PumpUntil([&] { return reads > before; }));
  peer.Close();
  ASSERT_TRUE(PumpUntil([this] { return closed; }));
  // Whatever the close showed from the cut message is dropped, so only the next connection's lines
  // are counted.
  transcript.clear();

  client.SetActive(true);
  ASSERT_TRUE(PumpUntil([this] { return peer.Accept() && client.Active(); }));
  WriteAtOnce(Seal(ChatLine("bo", "again")));
  EXPECT_TRUE(ShowsLines(1));
  EXPECT_EQ(transcript, Lines{ChatLine("bo", "again")});
}

TEST_F(ClientTest, SentMessagesArriveAsSealed) {
  const std::string join = JoinAnnouncement("ann");
  const std::string line = ChatLine("ann", "hello");
  EXPECT_EQ(SendMessage(client.Socket(), join), std::nullopt);
  EXPECT_EQ(SendMessage(client.Socket(), line), std::nullopt);
  // The wire must equal the fixture's own seal of each message, in order, with nothing between
  // them.
  const std::string expected = Seal(join) + Seal(line);
  ASSERT_TRUE(PumpUntil([&] {
    peer.Read();
    return peer.Received.size() >= expected.size();
  }));
  EXPECT_EQ(peer.Received, expected);
}

TEST_F(ClientTest, WithoutPasswordNothingGoesOnTheWire) {
  const std::string line = ChatLine("ann", "hello");
  const std::string sealed = Seal(line);
  const std::string password = Password;
  Password.clear();
  EXPECT_EQ(SendMessage(client.Socket(), line), "*** Not sent: no password is set.");
  Password = password;
  SendMessage(client.Socket(), line);
  ASSERT_TRUE(PumpUntil([&] {
    peer.Read();
    return peer.Received.size() >= sealed.size();
  }));
  // Equality with a single sealed message proves the attempt without a password wrote nothing.
  EXPECT_EQ(peer.Received, sealed);
}

// Every accepted connection has its own reader: halves from two peers do not mix.
TEST_F(SocketProtocolTest, EachAcceptedConnectionIsCutOnItsOwn) {
  TServerSocket server(nullptr);
  server.SetPort(rawpeer::FreePort());
  std::map<TCustomWinSocket*, Lines> transcript;
  std::size_t lines = 0;
  int reads = 0;
  server.OnClientRead = [&](TObject*, TCustomWinSocket* Socket) {
    ++reads;
    for (auto& line : ReceiveMessages(Socket)) {
      transcript[Socket].push_back(line);
      ++lines;
    }
  };
  server.SetActive(true);

  rawpeer::Peer first, second;
  first.Connect(static_cast<uint16_t>(server.Port()));
  second.Connect(static_cast<uint16_t>(server.Port()));
  ASSERT_TRUE(PumpUntil([&] { return server.Socket()->ActiveConnections() == 2; }));

  const std::string one = Seal(ChatLine("one", "from the first peer"));
  const std::string two = Seal(ChatLine("two", "from the second peer"));
  // Neither partial write completes a message, so both peers' halves wait in their own channels.
  first.Write(one.substr(0, 20));
  second.Write(two.substr(0, 13));
  ASSERT_TRUE(PumpUntil([&] { return reads >= 2; }));
  EXPECT_EQ(lines, 0u);
  first.Write(one.substr(20));
  second.Write(two.substr(13));
  ASSERT_TRUE(PumpUntil([&] { return lines == 2; }));

  // Each peer's message arrives whole under its own connection, with no bytes taken from the other
  // peer.
  EXPECT_EQ(transcript[server.Socket()->Connections(0)],
            Lines{ChatLine("one", "from the first peer")});
  EXPECT_EQ(transcript[server.Socket()->Connections(1)],
            Lines{ChatLine("two", "from the second peer")});
  // Closes the connections while the map and counters that the handler captures are still in
  // scope.
  server.SetActive(false);
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist for processEvents to deliver the socket notifications the
  // tests wait on.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
