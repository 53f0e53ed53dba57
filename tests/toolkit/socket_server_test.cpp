// The listener against peers that belong to the test, on 127.0.0.1.
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/sysutils.h"
#include "socket_test_support.h"
#include "toolkit/guard.h"
#include "toolkit/net/socket_connection.h"

using namespace sockettest;

namespace {

// Each test gets a fresh listener on a probed port, with handlers that append to the shared log. A
// connection's tag is the number of witnesses present when it arrived. So the first peer is tag 0,
// the second is tag 1, and witnesses[i] watches tag i.
class ServerSocketTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    port = FreePort();
    server = std::make_unique<TServerSocket>(nullptr);
    server->SetPort(port);
    server->OnClientConnect = [this](TObject*, TCustomWinSocket* Socket) {
      // Records whether the new connection is already the last entry of Connections when
      // OnClientConnect fires, so the log shows whether the list was updated before the handler
      // ran.
      bool listed =
          server->Socket()->ActiveConnections() > 0 &&
          server->Socket()->Connections(server->Socket()->ActiveConnections() - 1) == Socket;
      witnesses.push_back(Track(Socket, static_cast<int>(witnesses.size())));
      log.push_back(std::string("client-connect") + (listed ? " listed" : " unlisted"));
    };
    server->OnAccept = [this](TObject*, TCustomWinSocket* Socket) {
      // Handlers log by tag, so a test can tell which peer an event belongs to without holding
      // pointers.
      log.push_back("accept " + std::to_string(TagOf(Socket)));
    };
    server->OnClientRead = [this](TObject*, TCustomWinSocket* Socket) {
      log.push_back("read " + std::to_string(TagOf(Socket)) + " " + Socket->ReceiveText());
    };
    server->OnClientDisconnect = [this](TObject*, TCustomWinSocket* Socket) {
      log.push_back("disconnect " + std::to_string(TagOf(Socket)));
    };
  }

  // A peer connected and accepted, with its connection on the listener's side.
  std::unique_ptr<QTcpSocket> Connect() {
    auto peer = std::make_unique<QTcpSocket>();
    // This is the witness count to wait for. With two peers tracked it is 3, and Connect returns
    // only after OnClientConnect for the third peer and then its OnAccept have both run.
    // log.back() is reached only once the count has grown, by which point OnClientConnect has
    // already written to the log.
    size_t accepted = witnesses.size() + 1;
    peer->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(SpinUntil(
        [&] { return witnesses.size() == accepted && log.back().rfind("accept", 0) == 0; }));
    return peer;
  }

  // Connections raises EListError for an index outside the list, as
  // IndexOutsideTheListRaisesListError shows.
  TCustomWinSocket* Connection(int Index) { return server->Socket()->Connections(Index); }

  // Both accepted connections were freed and closed, and no handler ran for either.
  void ExpectClosedWithoutHandlers(QTcpSocket& A, QTcpSocket& B) {
    // Expects exactly two tracked connections, witnesses 0 and 1, and a log the caller has
    // cleared. Settle gives late handler calls a chance to appear before the empty-log check.
    EXPECT_TRUE(witnesses[0].Freed());
    EXPECT_TRUE(witnesses[1].Freed());
    EXPECT_TRUE(SpinUntil([&] {
      return A.state() == QAbstractSocket::UnconnectedState &&
             B.state() == QAbstractSocket::UnconnectedState;
    }));
    Settle();
    EXPECT_TRUE(log.empty());
  }

  quint16 port = 0;
  std::unique_ptr<TServerSocket> server;
  std::vector<FreeWitness> witnesses;
};

// The log shows, for each peer in turn, OnClientConnect before OnAccept, with tags 0, 1, 2 in
// connect order.
TEST_F(ServerSocketTest, AcceptsPeersInOrderAndListsThemUntilTheyClose) {
  server->SetActive(true);
  ASSERT_TRUE(server->Active());
  auto a = Connect(), b = Connect(), c = Connect();
  EXPECT_EQ(log,
            (std::vector<std::string>{"client-connect listed", "accept 0", "client-connect listed",
                                      "accept 1", "client-connect listed", "accept 2"}));
  ASSERT_EQ(server->Socket()->ActiveConnections(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(TagOf(Connection(i)), i);
    EXPECT_EQ(Connection(i)->RemoteAddress(), "127.0.0.1");
    EXPECT_TRUE(Connection(i)->Connected());
  }

  log.clear();
  b->write("from b");
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"read 1 from b"});

  log.clear();
  b->disconnectFromHost();
  // Waiting for the freeing rather than the log means the disconnect handler has already had its
  // turn. The list then closes up, so with b (tag 1) gone, index 1 holds tag 2.
  ASSERT_TRUE(SpinUntil([&] { return witnesses[1].Freed(); }));
  EXPECT_EQ(log, std::vector<std::string>{"disconnect 1"});
  ASSERT_EQ(server->Socket()->ActiveConnections(), 2);
  EXPECT_EQ(TagOf(Connection(0)), 0);
  EXPECT_EQ(TagOf(Connection(1)), 2);
  EXPECT_FALSE(witnesses[0].Freed());
}

TEST_F(ServerSocketTest, IndexOutsideTheListRaisesListError) {
  server->SetActive(true);
  auto peer = Connect();
  // With one connection, 1 is one past the end, and -1 and 5 are also outside the list. Each must
  // raise EListError with the index in its message. After deactivation, the list is empty, so even
  // 0 raises.
  for (int index : {1, -1, 5}) {
    try {
      server->Socket()->Connections(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  server->SetActive(false);
  EXPECT_THROW(server->Socket()->Connections(0), EListError);
}

TEST_F(ServerSocketTest, DeactivatingClosesAndFreesEveryConnectionWithoutDisconnectEvents) {
  server->SetActive(true);
  auto a = Connect(), b = Connect();
  log.clear();
  // The connection list is empty as soon as the call returns. No OnClientDisconnect runs, and
  // reactivating on the same port must succeed.
  server->SetActive(false);
  EXPECT_FALSE(server->Active());
  EXPECT_EQ(server->Socket()->ActiveConnections(), 0);
  ExpectClosedWithoutHandlers(*a, *b);

  // The port is free again for the next run.
  server->SetActive(true);
  auto again = Connect();
  EXPECT_EQ(server->Socket()->ActiveConnections(), 1);
}

TEST_F(ServerSocketTest, DeactivatingInsideClientDisconnectKeepsThatConnectionValidUntilReturn) {
  server->SetActive(true);
  auto a = Connect(), b = Connect();
  bool validInside = false;
  // The handler deactivates the listener, which frees the other connection (tag 1) at once. The
  // connection being reported (tag 0) must survive the nested loop and stay usable until the
  // handler returns. On it, SendText returns 0 and ReceiveText is empty, and no error box appears.
  server->OnClientDisconnect = [&](TObject*, TCustomWinSocket* Socket) {
    server->SetActive(false);
    // A modal dialog runs its own loop here, as the chat window's Server Setup does.
    QEventLoop modal;
    QTimer::singleShot(50, &modal, &QEventLoop::quit);
    modal.exec();
    validInside = !witnesses[0].Freed() && TagOf(Socket) == 0 && Socket->SendText("x") == 0 &&
                  Socket->ReceiveText().empty();
    log.push_back("disconnect handled");
  };
  a->disconnectFromHost();
  ASSERT_TRUE(SpinUntil([&] { return witnesses[0].Freed(); }));
  EXPECT_TRUE(validInside);
  EXPECT_TRUE(witnesses[1].Freed());
  EXPECT_FALSE(server->Active());
  EXPECT_TRUE(SpinUntil([&] { return b->state() == QAbstractSocket::UnconnectedState; }));
  Settle();
  EXPECT_EQ(log.back(), "disconnect handled");
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(ServerSocketTest, PortOpensItsLow16Bits) {
  // Port() gives back the value exactly as set, while the listener opens only its low 16 bits. For
  // example, with port 5000, setting 5000 + 65536 = 70536 still listens on 5000, and so do the
  // negative values.
  for (int32_t value : {port + 65536, port - 65536, port + 3 * 65536, port - 2 * 65536}) {
    SCOPED_TRACE(value);
    server->SetPort(value);
    EXPECT_EQ(server->Port(), value);
    server->SetActive(true);
    auto peer = Connect();
    EXPECT_EQ(peer->peerPort(), port);
    server->SetActive(false);
  }
}

TEST_F(ServerSocketTest, PortChangeIsRefusedWhileActive) {
  server->SetActive(true);
  // Setting the port while active is refused only when it changes; setting the same port passes.
  EXPECT_THROW(server->SetPort(port + 1), ESocketError);
  EXPECT_NO_THROW(server->SetPort(port));
  EXPECT_EQ(server->Port(), port);
  server->SetActive(false);
  server->SetPort(port + 1);
  EXPECT_EQ(server->Port(), port + 1);
}

TEST_F(ServerSocketTest, PortInUseRaisesAtOnce) {
  QTcpServer occupant;
  // Listening on AnyIPv4 at the same port makes SetActive fail inside the call. The message
  // carries the EADDRINUSE number, the listener stays inactive, and no box is logged.
  ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, port));
  try {
    server->SetActive(true);
    ADD_FAILURE() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_NE(e.Message().find(std::to_string(EADDRINUSE)), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(server->Active());
  EXPECT_TRUE(log.empty());
}

TEST_F(ServerSocketTest, DataBeforeThePeersCloseIsReadFirst) {
  server->SetActive(true);
  auto peer = Connect();
  log.clear();
  // Data followed by an orderly close must produce the read event before the disconnect.
  peer->write("last words");
  peer->disconnectFromHost();
  ASSERT_TRUE(SpinUntil([&] { return witnesses[0].Freed(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"read 0 last words", "disconnect 0"}));
}

TEST_F(ServerSocketTest, HandlerThatDoesNotReadStillSeesTheClose) {
  // This handler leaves the data unread. The close must still be noticed and reported with unread
  // bytes waiting.
  server->OnClientRead = [this](TObject*, TCustomWinSocket* Socket) {
    log.push_back("read " + std::to_string(TagOf(Socket)));
  };
  server->SetActive(true);
  auto peer = Connect();
  log.clear();
  peer->write("unread");
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  peer->disconnectFromHost();
  ASSERT_TRUE(SpinUntil([&] { return witnesses[0].Freed(); }));
  EXPECT_EQ(log.back(), "disconnect 0");
}

TEST_F(ServerSocketTest, PeerAbortClosesTheConnectionThenShowsTheError) {
  server->SetActive(true);
  auto peer = Connect();
  log.clear();
  // After a reset, the disconnect handler runs first and the error box comes after it. By then the
  // connection is freed and gone from the list.
  AbortWithReset(*peer);
  ASSERT_TRUE(SpinUntil([&] { return Boxes() == 1; }));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "disconnect 0");
  EXPECT_EQ(log[1], "box: Socket error: Connection reset by peer (104) in recv");
  EXPECT_TRUE(witnesses[0].Freed());
  EXPECT_EQ(server->Socket()->ActiveConnections(), 0);
}

struct ClientErrorCase {
  // clearCode: whether OnClientError sets ErrorCode to 0. boxes: the number of error boxes
  // expected. Zeroing the code suppresses the box; leaving it shows one.
  bool clearCode;
  int boxes;
};

class ServerClientErrorTest : public ServerSocketTest,
                              public ::testing::WithParamInterface<ClientErrorCase> {};

TEST_P(ServerClientErrorTest, OnClientErrorComesFirstAndItsCodeDecidesTheBox) {
  server->OnClientError = [this](TObject*, TCustomWinSocket* Socket, TErrorEvent Event,
                                 int& ErrorCode) {
    // OnClientError is logged with the event kind and the incoming code. The test expects it
    // before OnClientDisconnect.
    log.push_back(std::string("error ") + NameOf(Event) + " " + std::to_string(ErrorCode) + " on " +
                  std::to_string(TagOf(Socket)));
    if (GetParam().clearCode) ErrorCode = 0;
  };
  server->SetActive(true);
  auto peer = Connect();
  log.clear();
  AbortWithReset(*peer);
  ASSERT_TRUE(SpinUntil([&] { return witnesses[0].Freed(); }));
  Settle();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "error disconnect 104 on 0");
  EXPECT_EQ(log[1], "disconnect 0");
  EXPECT_EQ(Boxes(), GetParam().boxes);
}

INSTANTIATE_TEST_SUITE_P(Codes, ServerClientErrorTest,
                         ::testing::Values(ClientErrorCase{true, 0}, ClientErrorCase{false, 1}));

// The handler that sends runs to its end; the close and the error box come from the event loop.
TEST_F(ServerSocketTest, FailedSendClosesTheConnectionOnceTheHandlerHasEnded) {
  server->SetActive(true);
  auto peer = Connect();
  TCustomWinSocket* connection = Connection(0);
  log.clear();
  // WaitReadable makes sure the reset has reached the connection before the send. The event loop
  // has not run yet, so no handler has seen it.
  AbortWithReset(*peer);
  ASSERT_TRUE(WaitReadable(*connection));
  // Inside the guard the send fails, yet "sent" is still logged and the connection is not freed
  // when the guard returns. The disconnect and a box naming "in send" come later, from the event
  // loop.
  tk::Guarded([&] {
    log.push_back("sending");
    server->Socket()->Connections(0)->SendText("into the void");
    log.push_back("sent");
  });
  EXPECT_FALSE(witnesses[0].Freed());
  ASSERT_TRUE(SpinUntil([&] { return log.size() >= 4; }));
  Settle();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "sending");
  EXPECT_EQ(log[1], "sent");
  EXPECT_EQ(log[2], "disconnect 0");
  EXPECT_EQ(log[3].rfind("box: Socket error: ", 0), 0u) << log[3];
  EXPECT_NE(log[3].find("in send"), std::string::npos) << log[3];
  EXPECT_TRUE(witnesses[0].Freed());
}

TEST_F(ServerSocketTest, SendTextQueuesWhatTheSocketCannotTakeAndSetsNoDelay) {
  server->SetActive(true);
  auto peer = Connect();
  TCustomWinSocket* connection = Connection(0);
  // LowDelayOption is TCP_NODELAY, expected to be on for each accepted connection.
  EXPECT_EQ(tk::Private(connection).socket->socketOption(QAbstractSocket::LowDelayOption).toInt(),
            1);

  // 4 MiB, more than the socket takes at once. SendText still reports the full length, and the
  // rest is queued. The filler pattern varies with position, so lost or reordered chunks change
  // the comparison. The "tail" sent afterwards must arrive after the whole payload.
  std::string big(4 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  EXPECT_EQ(connection->SendText(big), static_cast<int>(big.size()));
  EXPECT_EQ(connection->SendText("tail"), 4);
  QByteArray received;
  ASSERT_TRUE(SpinUntil([&] {
    received += peer->readAll();
    return received.size() >= static_cast<qsizetype>(big.size() + 4);
  }));
  EXPECT_TRUE(received.toStdString() == big + "tail");
}

TEST_F(ServerSocketTest, EventsArriveOnTheUiThreadAlsoInsideANestedLoop) {
  bool readInsideAccept = false, onUiThread = true, inAccept = false;
  // OnAccept runs a nested loop, ended by the read handler or by a 5 s timer. The data the peer
  // sends right away must be delivered inside that loop, on the application's main thread. The
  // read handler is replaced from within OnAccept, so the replacement is the one that receives the
  // data.
  server->OnAccept = [&](TObject*, TCustomWinSocket*) {
    inAccept = true;
    QEventLoop modal;
    QTimer::singleShot(5000, &modal, &QEventLoop::quit);
    server->OnClientRead = [&](TObject*, TCustomWinSocket* Socket) {
      readInsideAccept = inAccept && Socket->ReceiveText() == "early";
      onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
      modal.quit();
    };
    modal.exec();
    inAccept = false;
  };
  server->SetActive(true);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, port);
  peer.write("early");
  ASSERT_TRUE(SpinUntil([&] { return readInsideAccept; }));
  EXPECT_TRUE(onUiThread);
}

TEST_F(ServerSocketTest, ReverseLookupAnswersWithTheNameAndNotAfterTheConnectionIsFreed) {
  server->SetActive(true);
  auto a = Connect(), b = Connect();
  std::vector<std::string> names;
  bool freedAnswered = false;
  // The name must match what getnameinfo finds for 127.0.0.1.
  Connection(0)->LookupRemoteHost([&](const std::string& Name) { names.push_back(Name); });
  ASSERT_TRUE(SpinUntil([&] { return !names.empty(); }));
  EXPECT_EQ(names[0], ReverseNameOfLoopback());

  // This lookup is still pending when deactivation frees its connection. A second lookup of the
  // same address through QHostInfo marks when the first would have answered. After that, the freed
  // connection's callback must not run.
  Connection(1)->LookupRemoteHost([&](const std::string&) { freedAnswered = true; });
  server->SetActive(false);
  bool witnessAnswered = false;
  QHostInfo::lookupHost("127.0.0.1", qApp, [&](const QHostInfo&) { witnessAnswered = true; });
  ASSERT_TRUE(SpinUntil([&] { return witnessAnswered; }));
  Settle();
  EXPECT_FALSE(freedAnswered);
}

TEST_F(ServerSocketTest, DestroyingTheListenerClosesEverythingWithoutAnyHandler) {
  server->SetActive(true);
  auto a = Connect(), b = Connect();
  log.clear();
  // Destroying the listener must close and free the connections with no handler called, just as
  // deactivating does.
  server.reset();
  ExpectClosedWithoutHandlers(*a, *b);
}

}  // namespace
