// The connector against a listener that belongs to the test, on 127.0.0.1.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/sysutils.h"
#include "socket_test_support.h"
#include "toolkit/net/socket_connection.h"

using namespace sockettest;

namespace {

// Listens on loopback on a port the system picks, and points a new connector at it. Every handler
// appends one line to the log, so a test checks an event sequence by comparing whole logs.
class ClientSocketTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    client = std::make_unique<TClientSocket>(nullptr);
    client->SetHost("127.0.0.1");
    client->SetPort(listener.serverPort());
    client->OnConnect = [this](TObject*, TCustomWinSocket*) { log.push_back("connect"); };
    client->OnDisconnect = [this](TObject*, TCustomWinSocket*) { log.push_back("disconnect"); };
    client->OnRead = [this](TObject*, TCustomWinSocket* Socket) {
      log.push_back("read " + Socket->ReceiveText());
    };
    // When clearCode is set, the handler zeroes ErrorCode. Tests that leave it set expect a "box:"
    // line after the error line.
    client->OnError = [this](TObject*, TCustomWinSocket*, TErrorEvent Event, int& ErrorCode) {
      log.push_back(std::string("error ") + NameOf(Event) + " " + std::to_string(ErrorCode));
      if (clearCode) ErrorCode = 0;
    };
  }

  // Connects and gives back the listener's end of the connection.
  std::unique_ptr<QTcpSocket> Establish() {
    // Waits until the connector is active and the listener holds the connection, then empties the
    // log. The returned end is owned by the caller.
    client->SetActive(true);
    EXPECT_TRUE(SpinUntil([&] { return client->Active() && listener.hasPendingConnections(); }));
    log.clear();
    return std::unique_ptr<QTcpSocket>(listener.nextPendingConnection());
  }

  QTcpServer listener;
  std::unique_ptr<TClientSocket> client;
  // Codes are cleared by default, so a test sees a "box:" line only if it sets this to false.
  bool clearCode = true;
};

class ClientHostTest : public ClientSocketTest,
                       public ::testing::WithParamInterface<const char*> {};

// SetActive returns before connecting, with Active still false and no events yet. The single
// "connect" comes later from the event loop. The underlying socket must have LowDelayOption set to
// 1.
TEST_P(ClientHostTest, ConnectsWithoutWaitingAndReadsActiveOnlyOnceConnected) {
  client->SetHost(GetParam());
  client->SetActive(true);
  EXPECT_FALSE(client->Active());
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
  EXPECT_TRUE(client->Active());
  EXPECT_TRUE(client->Socket()->Connected());
  EXPECT_EQ(client->Socket()->RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(
      tk::Private(client->Socket()).socket->socketOption(QAbstractSocket::LowDelayOption).toInt(),
      1);
  // Also waits until the listener has queued the connection the connector made.
  ASSERT_TRUE(SpinUntil([&] { return listener.hasPendingConnections(); }));
}

// Runs once with an address literal and once with a name that needs a lookup.
INSTANTIATE_TEST_SUITE_P(Hosts, ClientHostTest, ::testing::Values("127.0.0.1", "localhost"));

// An empty host throws ESocketError inside SetActive, after a disconnect event. The Settle that
// follows shows that no later event comes.
TEST_F(ClientSocketTest, NoHostRaisesAtOnceAfterDisconnect) {
  client->SetHost("");
  EXPECT_THROW(client->SetActive(true), ESocketError);
  EXPECT_EQ(log, std::vector<std::string>{"disconnect"});
  EXPECT_FALSE(client->Active());
  Settle();
  EXPECT_EQ(log.size(), 1u);
}

// Nothing listens on FreePort's port, so the attempt is refused. The log gets exactly one connect
// error carrying ECONNREFUSED, with no disconnect, and the same connector then connects normally
// once the port is corrected.
TEST_F(ClientSocketTest, RefusedAttemptIsAConnectErrorAndLeavesItInactive) {
  client->SetPort(FreePort());
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"error connect " + std::to_string(ECONNREFUSED)});
  EXPECT_FALSE(client->Active());
  // It can be used again.
  client->SetPort(listener.serverPort());
  log.clear();
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
}

// With the code left non-zero, the error event comes first and the box follows it, with the same
// code in its text.
TEST_F(ClientSocketTest, ErrorCodeLeftSetRaisesTheSocketErrorAfterTheEvent) {
  clearCode = false;
  client->SetPort(FreePort());
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return Boxes() == 1; }));
  EXPECT_EQ(log,
            (std::vector<std::string>{"error connect 111",
                                      "box: Socket error: Connection refused (111) in connect"}));
}

// A listener on every IPv4 address at the same port shows that a name that cannot be resolved
// never leads to a connect attempt to any address. The one error carries SocketHostNotFound.
TEST_F(ClientSocketTest, UnresolvableNameIsAConnectErrorAndNeverATryAtAnyAddress) {
  QTcpServer everywhere;
  ASSERT_TRUE(everywhere.listen(QHostAddress::AnyIPv4, 0));
  client->SetHost("nosuchhost.invalid");
  client->SetPort(everywhere.serverPort());
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"error connect " + std::to_string(SocketHostNotFound)});
  EXPECT_FALSE(everywhere.hasPendingConnections());
  EXPECT_FALSE(client->Active());
}

// Deactivating an inactive connector gives no disconnect event.
TEST_F(ClientSocketTest, DeactivatingWhileInactiveDoesNothing) {
  client->SetActive(false);
  Settle();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(client->Active());
}

class ClientPendingTest : public ClientSocketTest,
                          public ::testing::WithParamInterface<const char*> {};

// The cancelled attempt leaves no connect, error or disconnect behind. Only the later attempt's
// single "connect" is logged, even after Settle.
TEST_P(ClientPendingTest, DeactivatingCancelsThePendingAttempt) {
  client->SetHost(GetParam());
  client->SetActive(true);
  client->SetActive(false);
  // A later attempt shows the events that the cancelled one would have caused by then.
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
}

// Three activations in a row log one connect. Earlier attempts may still have reached the
// listener, so every queued end is taken, and exactly one of them must stay connected.
TEST_P(ClientPendingTest, ActivatingAgainReplacesThePendingAttempt) {
  client->SetHost(GetParam());
  client->SetActive(true);
  client->SetActive(true);
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
  std::vector<std::unique_ptr<QTcpSocket>> ends;
  while (listener.hasPendingConnections()) ends.emplace_back(listener.nextPendingConnection());
  ASSERT_TRUE(SpinUntil([&] {
    int open = 0;
    for (auto& end : ends) open += end->state() == QAbstractSocket::ConnectedState;
    return open == 1;
  }));
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClientPendingTest, ::testing::Values("127.0.0.1", "localhost"));

// The peer's data is read before the close is reported. Once disconnected, SendText sends nothing
// and returns 0.
TEST_F(ClientSocketTest, DataBeforeThePeersCloseIsReadFirst) {
  auto peer = Establish();
  peer->write("last words");
  peer->disconnectFromHost();
  ASSERT_TRUE(SpinUntil([&] { return !client->Active(); }));
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"read last words", "disconnect"}));
  EXPECT_FALSE(client->Socket()->Connected());
  EXPECT_EQ(client->Socket()->SendText("nobody"), 0);
}

// The error code setting for one run, and whether a box line is expected.
struct AbortCase {
  bool clearCode;
  int boxes;
};

class ClientAbortTest : public ClientSocketTest, public ::testing::WithParamInterface<AbortCase> {};

// After a reset, the data sent before it is still read first, then come the disconnect error and
// the disconnect. A box, when the code is left set, comes last of all.
TEST_P(ClientAbortTest, PeerAbortIsReportedThenClosed) {
  clearCode = GetParam().clearCode;
  auto peer = Establish();
  peer->write("before the reset");
  peer->flush();
  AbortWithReset(*peer);
  ASSERT_TRUE(SpinUntil([&] { return !client->Active(); }));
  Settle();
  std::vector<std::string> expected{"read before the reset", "error disconnect 104", "disconnect"};
  if (GetParam().boxes)
    expected.push_back("box: Socket error: Connection reset by peer (104) in recv");
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(client->Socket()->Connected());
}

INSTANTIATE_TEST_SUITE_P(Codes, ClientAbortTest,
                         ::testing::Values(AbortCase{true, 0}, AbortCase{false, 1}));

class ClientSendFailureTest : public ClientSocketTest,
                              public ::testing::WithParamInterface<bool> {};

// The failure comes from the event loop once the caller has returned, as every other event:
// nothing runs inside the send.
TEST_P(ClientSendFailureTest, FailedSendIsReportedAndClosedLaterWithABoxWhenTheCodeIsLeft) {
  clearCode = GetParam();
  auto peer = Establish();
  AbortWithReset(*peer);
  ASSERT_TRUE(WaitReadable(*client->Socket()));
  EXPECT_EQ(client->Socket()->SendText("into the void"), 0);
  // The streamed log[0] is evaluated only when the check fails, which is when the log is not
  // empty.
  EXPECT_TRUE(log.empty()) << log[0];
  ASSERT_TRUE(SpinUntil([&] { return log.size() >= 2; }));
  Settle();
  EXPECT_EQ(log[0].rfind("error send ", 0), 0u) << log[0];
  EXPECT_EQ(log[1], "disconnect");
  if (clearCode) {
    EXPECT_EQ(log.size(), 2u);
  } else {
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].rfind("box: Socket error: ", 0), 0u) << log[2];
    EXPECT_NE(log[2].find("in send"), std::string::npos) << log[2];
  }
  EXPECT_FALSE(client->Active());
}

INSTANTIATE_TEST_SUITE_P(Codes, ClientSendFailureTest, ::testing::Bool());

// With no connection, and also while one is still being made, SendText returns 0 and raises no
// error event.
TEST_F(ClientSocketTest, SendTextWithoutAConnectionSendsNothingAndReportsNothing) {
  EXPECT_EQ(client->Socket()->SendText("hello"), 0);
  EXPECT_EQ(client->Socket()->ReceiveText(), "");
  EXPECT_EQ(client->Socket()->RemoteAddress(), "");
  client->SetActive(true);
  EXPECT_EQ(client->Socket()->SendText("still connecting"), 0);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
}

// SendText returns the number of bytes sent. The peer keeps reading until seven bytes have come,
// because both texts may arrive in separate pieces.
TEST_F(ClientSocketTest, SendsInOrderAndReceivesWhatIsWaiting) {
  auto peer = Establish();
  EXPECT_EQ(client->Socket()->SendText("one,"), 4);
  EXPECT_EQ(client->Socket()->SendText("two"), 3);
  QByteArray got;
  ASSERT_TRUE(SpinUntil([&] {
    got += peer->readAll();
    return got.size() >= 7;
  }));
  EXPECT_EQ(got, "one,two");
  peer->write("reply");
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"read reply"});
}

// Changing host or port while active throws, but setting the same value does not. SetActive(false)
// logs the disconnect before it returns, with no event loop run.
TEST_F(ClientSocketTest, HostAndPortChangesAreRefusedWhileActive) {
  auto peer = Establish();
  EXPECT_THROW(client->SetHost("localhost"), ESocketError);
  EXPECT_THROW(client->SetPort(client->Port() + 1), ESocketError);
  EXPECT_NO_THROW(client->SetHost("127.0.0.1"));
  EXPECT_NO_THROW(client->SetPort(client->Port()));
  client->SetActive(false);
  EXPECT_EQ(log, std::vector<std::string>{"disconnect"});
  EXPECT_FALSE(client->Active());
  EXPECT_TRUE(SpinUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
  client->SetHost("localhost");
  EXPECT_EQ(client->Host(), "localhost");
}

// Traced with a listener on 40000: 105536 and -25536 both keep the low 16 bits 40000, so both
// connect to the listener.
TEST_F(ClientSocketTest, PortConnectsToItsLow16Bits) {
  int32_t tcp = listener.serverPort();
  for (int32_t value : {tcp + 65536, tcp - 65536}) {
    SCOPED_TRACE(value);
    client->SetPort(value);
    auto peer = Establish();
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->localPort(), tcp);
    client->SetActive(false);
  }
}

// OnConnect runs a nested loop of up to 5 s. OnRead, installed inside it, must fire while that
// loop is still running and on the application's thread; its quit then ends the nested loop.
TEST_F(ClientSocketTest, EventsArriveOnTheUiThreadAlsoInsideANestedLoop) {
  bool readInsideConnect = false, inConnect = false, onUiThread = true;
  QObject::connect(&listener, &QTcpServer::newConnection,
                   [&] { listener.nextPendingConnection()->write("hi"); });
  client->OnConnect = [&](TObject*, TCustomWinSocket*) {
    inConnect = true;
    QEventLoop modal;
    QTimer::singleShot(5000, &modal, &QEventLoop::quit);
    client->OnRead = [&](TObject*, TCustomWinSocket* Socket) {
      readInsideConnect = inConnect && Socket->ReceiveText() == "hi";
      onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
      modal.quit();
    };
    modal.exec();
    inConnect = false;
  };
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return readInsideConnect; }));
  EXPECT_TRUE(onUiThread);
}

// The callback runs once, with the name that ReverseNameOfLoopback gives.
TEST_F(ClientSocketTest, ReverseLookupOfThePeerGivesItsNameOrNothing) {
  auto peer = Establish();
  std::vector<std::string> names;
  client->Socket()->LookupRemoteHost([&](const std::string& Name) { names.push_back(Name); });
  ASSERT_TRUE(SpinUntil([&] { return !names.empty(); }));
  EXPECT_EQ(names, std::vector<std::string>{ReverseNameOfLoopback()});
}

// Destroying a connected connector closes the peer's end and logs nothing, not even a disconnect.
TEST_F(ClientSocketTest, DestroyingTheConnectorClosesWithoutAnyHandler) {
  auto peer = Establish();
  client.reset();
  EXPECT_TRUE(SpinUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
  Settle();
  EXPECT_TRUE(log.empty());
}

// Destroying during the lookup for "localhost" calls no handler, and no connection reaches the
// listener afterwards.
TEST_F(ClientSocketTest, DestroyingTheConnectorDuringTheLookupCallsNoHandler) {
  client->SetHost("localhost");
  client->SetActive(true);
  client.reset();
  Settle();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(listener.hasPendingConnections());
}

}  // namespace
