// Both address families: the listener takes IPv4 and IPv6 peers on one socket, the connector
// takes IPv6 literals and races the addresses that a name resolves to. Over 127.0.0.1, 127.0.0.2
// and ::1; what needs ::1 skips where the machine has none.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/sysutils.h"
#include "socket_test_support.h"
#include "toolkit/net/socket_client.h"
#include "toolkit/net/socket_connection.h"

using namespace sockettest;

namespace {

// The skip message for every case that needs ::1.
const char* const kNoIpv6 = "::1 is not available on this machine, so nothing can go over IPv6";

const QHostAddress V4(QHostAddress::LocalHost);
const QHostAddress V6(QHostAddress::LocalHostIPv6);

// The text a peer at Address shows, as the test knows it.
std::string TextOf(const QHostAddress& Address) {
  // The same text serves as a trace label and as the RemoteAddress a connector is expected to
  // show.
  return Address.toString().toStdString();
}

// Reads from Peer until it holds Expected; false after 5 s.
bool PeerGets(QTcpSocket& Peer, const QByteArray& Expected) {
  // Pieces are added up across reads because the data may arrive split. The text must match
  // exactly, so an extra byte never passes.
  QByteArray got;
  return SpinUntil([&] {
    got += Peer.readAll();
    return got == Expected;
  });
}

// ---- The listener

struct PeerCase {
  QHostAddress from;
  const char* shown;
};

// One peer family per run, with the RemoteAddress text that peer must produce.
class ListenerFamilyTest : public SocketTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(ListenerFamilyTest, TakesThePeerAndShowsItsAddressInItsFamilysForm) {
  if (GetParam().from.protocol() == QAbstractSocket::IPv6Protocol && !HasIpv6Loopback())
    GTEST_SKIP() << kNoIpv6;
  const quint16 port = FreePort();
  TServerSocket server(nullptr);
  server.SetPort(port);
  server.OnAccept = [this](TObject*, TCustomWinSocket* Socket) {
    log.push_back("accept " + Socket->RemoteAddress());
  };
  server.OnClientRead = [this](TObject*, TCustomWinSocket* Socket) {
    log.push_back("read " + Socket->ReceiveText());
    Socket->SendText("and back");
  };
  server.SetActive(true);

  QTcpSocket peer;
  peer.connectToHost(GetParam().from, port);
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log[0], std::string("accept ") + GetParam().shown);
  peer.write("there");
  EXPECT_TRUE(PeerGets(peer, "and back"));
  EXPECT_EQ(log, (std::vector<std::string>{log[0], "read there"}));
}

INSTANTIATE_TEST_SUITE_P(Families, ListenerFamilyTest,
                         ::testing::Values(PeerCase{V4, "127.0.0.1"}, PeerCase{V6, "::1"}));

class ListenerPortTest : public SocketTest {};

// The port is held first on every IPv4 address, then on every IPv6 address. Failing to listen is
// accepted only for IPv6. Activating on the held port must throw an ESocketError whose message
// contains EADDRINUSE, and leave the server inactive.
TEST_F(ListenerPortTest, RefusesAPortThatEitherFamilyHolds) {
  for (const QHostAddress& occupied :
       {QHostAddress(QHostAddress::AnyIPv4), QHostAddress(QHostAddress::AnyIPv6)}) {
    SCOPED_TRACE(TextOf(occupied));
    QTcpServer occupant;
    if (!occupant.listen(occupied, 0)) {
      EXPECT_EQ(occupied, QHostAddress(QHostAddress::AnyIPv6)) << "cannot listen on IPv4";
      continue;
    }
    TServerSocket server(nullptr);
    server.SetPort(occupant.serverPort());
    try {
      server.SetActive(true);
      ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
      EXPECT_NE(e.Message().find(std::to_string(EADDRINUSE)), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(server.Active());
  }
}

// ---- The connector

class ConnectorTest : public SocketTest {
 protected:
  // Connect lines carry the remote address. The error handler always zeroes the code, so these
  // tests never see a box.
  void SetUp() override {
    SocketTest::SetUp();
    client = std::make_unique<TClientSocket>(nullptr);
    client->OnConnect = [this](TObject*, TCustomWinSocket* Socket) {
      log.push_back("connect " + Socket->RemoteAddress());
    };
    client->OnDisconnect = [this](TObject*, TCustomWinSocket*) { log.push_back("disconnect"); };
    client->OnRead = [this](TObject*, TCustomWinSocket* Socket) {
      log.push_back("read " + Socket->ReceiveText());
    };
    client->OnError = [this](TObject*, TCustomWinSocket*, TErrorEvent Event, int& ErrorCode) {
      log.push_back(std::string("error ") + NameOf(Event) + " " + std::to_string(ErrorCode));
      ErrorCode = 0;
    };
  }

  // The connector's resolver answers every name with Addresses, in this order.
  void ResolveTo(const QList<QHostAddress>& Addresses) {
    // Replaces the connector's lookup with one that records the name it is asked for. The answer
    // is posted through the application's event loop, so it arrives after the call returns.
    tk::Private(client.get()).lookup =
        [this, Addresses](const QString& Name, std::function<void(const QHostInfo&)> Done) {
          asked.push_back(Name.toStdString());
          QHostInfo info;
          info.setAddresses(Addresses);
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [Done, info] { Done(info); }, Qt::QueuedConnection);
          return -1;
        };
  }

  std::unique_ptr<TClientSocket> client;
  std::vector<std::string> asked;  // the names given to the resolver
};

struct LiteralCase {
  const char* host;
  QHostAddress listening;
};

class ConnectorLiteralTest : public ConnectorTest,
                             public ::testing::WithParamInterface<LiteralCase> {};

// ResolveTo({}) would make any lookup find nothing, so the connect, together with an empty asked
// list, shows the literal was used without a lookup. "[::1]" works as well as "::1", and a mapped
// IPv4 literal reaches the IPv4 listener.
TEST_P(ConnectorLiteralTest, ConnectsToTheAddressInHostWithoutAskingTheResolver) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << kNoIpv6;
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(GetParam().listening, 0));
  ResolveTo({});
  client->SetHost(GetParam().host);
  client->SetPort(listener.serverPort());
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active() && listener.hasPendingConnections(); }));
  std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
  EXPECT_EQ(log, std::vector<std::string>{"connect " + TextOf(GetParam().listening)});
  EXPECT_TRUE(asked.empty());

  log.clear();
  client->Socket()->SendText("there");
  EXPECT_TRUE(PeerGets(*peer, "there"));
  peer->write("and back");
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"read and back"});
}

// An IPv4 peer reached through its IPv4-mapped IPv6 address still shows dotted.
INSTANTIATE_TEST_SUITE_P(Hosts, ConnectorLiteralTest,
                         ::testing::Values(LiteralCase{"::1", V6}, LiteralCase{"[::1]", V6},
                                           LiteralCase{"::ffff:127.0.0.1", V4},
                                           LiteralCase{"127.0.0.1", V4}));

// A name that resolves to two addresses on one port, of which only some listen.
struct RaceCase {
  // Which addresses the name resolves to and in what order, which of them listen on the shared
  // port, and which one the connector must end up on.
  QList<QHostAddress> resolved;  // in the resolver's order
  QList<QHostAddress> listening;
  QHostAddress connected;
};

class ConnectorRaceTest : public ConnectorTest, public ::testing::WithParamInterface<RaceCase> {};

// Exactly one lookup of the name is made, and exactly one connect is logged, to the expected
// address.
TEST_P(ConnectorRaceTest, TriesTheAddressesInTheResolversOrderAndTakesTheFirstThatConnects) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << kNoIpv6;
  const quint16 port = FreePort();
  std::vector<std::unique_ptr<QTcpServer>> listeners;
  for (const QHostAddress& address : GetParam().listening) {
    listeners.push_back(std::make_unique<QTcpServer>());
    ASSERT_TRUE(listeners.back()->listen(address, port)) << TextOf(address);
  }
  ResolveTo(GetParam().resolved);
  client->SetHost("both.example");
  client->SetPort(port);
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  Settle();
  EXPECT_EQ(asked, std::vector<std::string>{"both.example"});
  EXPECT_EQ(log, std::vector<std::string>{"connect " + TextOf(GetParam().connected)});
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ConnectorRaceTest,
    ::testing::Values(RaceCase{{V6, V4}, {V4}, V4},      // ::1 refuses, 127.0.0.1 takes it
                      RaceCase{{V4, V6}, {V6}, V6},      // and the other way round
                      RaceCase{{V6, V4}, {V6, V4}, V6},  // both listen: the first one
                      RaceCase{{V4, V6}, {V6, V4}, V4}));

TEST_F(ConnectorTest, AnAttemptWithoutAnswerIsJoinedByTheNextAndDroppedWhenThatConnects) {
  const quint16 port = FreePort();
  SilentListener silent("127.0.0.2", port);
  ASSERT_TRUE(silent.Listening());
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(V4, port));
  ResolveTo({QHostAddress("127.0.0.2"), V4});
  client->SetHost("slow.example");
  client->SetPort(port);
  QElapsedTimer waited;
  waited.start();
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  EXPECT_GE(waited.elapsed(), tk::sockets::NextAttemptDelayMs);
  EXPECT_EQ(log, std::vector<std::string>{"connect 127.0.0.1"});
  EXPECT_TRUE(tk::Private(client.get()).attempts.empty()) << "the silent attempt goes on";
}

// With neither address listening, the two refusals are reported as a single connect error with
// ECONNREFUSED, and the connector stays inactive.
TEST_F(ConnectorTest, EveryAddressRefusingIsOneConnectError) {
  const quint16 port = FreePort();
  ResolveTo({V4, QHostAddress("127.0.0.2")});
  client->SetHost("nobody.example");
  client->SetPort(port);
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"error connect " + std::to_string(ECONNREFUSED)});
  EXPECT_FALSE(client->Active());
}

// The same race with the system's resolver, where localhost has an address of each family.
TEST_F(ConnectorTest, LocalhostWithOnlyItsLastAddressListening) {
  // Only the last resolved address listens, so any address before it must fail before the
  // connector connects to that last one.
  const QList<QHostAddress> resolved = QHostInfo::fromName("localhost").addresses();
  if (resolved.size() < 2 || !HasIpv6Loopback())
    GTEST_SKIP() << "localhost resolves to " << resolved.size()
                 << " address(es) here; the race over several is tested with a stand-in resolver";
  const quint16 port = FreePort();
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(resolved.back(), port));
  client->SetHost("localhost");
  client->SetPort(port);
  client->SetActive(true);
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  Settle();
  EXPECT_EQ(log, std::vector<std::string>{"connect " + TextOf(resolved.back())});
}

}  // namespace
