// The connector through a SOCKS5 proxy of the test's own (as tor's SOCKS port): the host name is
// handed to the proxy as a name, never looked up here; and the listener on loopback alone.
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

#include "base/sysutils.h"
#include "socket_test_support.h"
#include "toolkit/core/private.h"
#include "toolkit/net/socket_client.h"
#include "toolkit/net/socket_connection.h"

using namespace sockettest;

namespace {

const std::string kOnion = "aaaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dyp3kead.onion";

class ProxySocketTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
    client = std::make_unique<TClientSocket>(nullptr);
    client->SetHost(kOnion);
    client->SetPort(1212);
    client->SetProxyPort(proxy.serverPort());
    client->OnConnect = [this](TObject*, TCustomWinSocket*) { log.push_back("connect"); };
    client->OnError = [this](TObject*, TCustomWinSocket*, TErrorEvent Event, int& ErrorCode) {
      log.push_back(std::string("error ") + NameOf(Event));
      ErrorCode = 0;
    };
    // The resolver of the component: asked for nothing.
    tk::Private(client.get()).lookup = [this](const QString& Name,
                                              std::function<void(const QHostInfo&)>) {
      asked.push_back(Name.toStdString());
      return -1;
    };
  }

  // Reads from the proxy's end until Count bytes have come.
  bool ReadAtLeast(std::size_t Count) {
    return SpinUntil([&] {
      got += peer->readAll().toStdString();
      return got.size() >= Count;
    });
  }

  // The proxy's side of the handshake up to the request, whose host it gives back.
  std::string TakeRequest() {
    client->SetActive(true);
    EXPECT_TRUE(SpinUntil([&] { return proxy.hasPendingConnections(); }));
    peer.reset(proxy.nextPendingConnection());
    if (!peer || !ReadAtLeast(2) || got[0] != 5) return "";
    const std::size_t methods = static_cast<unsigned char>(got[1]);
    if (!ReadAtLeast(2 + methods)) return "";
    got.erase(0, 2 + methods);
    peer->write(QByteArray("\x05\x00", 2));
    // Version, CONNECT, reserved, the kind of address, then a name's length.
    if (!ReadAtLeast(5)) return "";
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[3], 3) << "the host went as an address, not as a name";
    const std::size_t length = static_cast<unsigned char>(got[4]);
    if (!ReadAtLeast(5 + length + 2)) return "";
    const std::string host = got.substr(5, length);
    EXPECT_EQ((static_cast<unsigned char>(got[5 + length]) << 8) |
                  static_cast<unsigned char>(got[6 + length]),
              1212);
    got.erase(0, 7 + length);
    return host;
  }

  QTcpServer proxy;
  std::unique_ptr<QTcpSocket> peer;
  std::unique_ptr<TClientSocket> client;
  std::string got;
  std::vector<std::string> asked;
};

TEST_F(ProxySocketTest, TheNameGoesToTheProxyAndTheConnectionCarriesTheBytes) {
  EXPECT_EQ(TakeRequest(), kOnion);
  peer->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"connect"}));
  client->Socket()->SendText("hello");
  EXPECT_TRUE(ReadAtLeast(5));
  EXPECT_EQ(got, "hello");
  EXPECT_TRUE(asked.empty()) << "looked up " << asked.front();
}

TEST_F(ProxySocketTest, AProxyThatCannotReachTheHostIsAFailedConnect) {
  EXPECT_EQ(TakeRequest(), kOnion);
  // Host unreachable: tor's answer for an onion service whose descriptor it cannot find.
  peer->write(QByteArray("\x05\x04\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  ASSERT_TRUE(SpinUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"error connect"}));
  EXPECT_FALSE(client->Active());
  EXPECT_TRUE(asked.empty());
}

TEST_F(ProxySocketTest, TheProxyCannotChangeWhileConnected) {
  EXPECT_EQ(TakeRequest(), kOnion);
  peer->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  ASSERT_TRUE(SpinUntil([&] { return client->Active(); }));
  EXPECT_THROW(client->SetProxyPort(0), ESocketError);
}

TEST(LoopbackListener, TakesPeersOn127001AloneAndOnlyWhileClosedCanChange) {
  for (bool loopbackOnly : {true, false}) {
    SCOPED_TRACE(loopbackOnly ? "loopback only" : "every address");
    TServerSocket server(nullptr);
    server.SetPort(FreePort());
    server.SetLoopbackOnly(loopbackOnly);
    server.SetActive(true);
    EXPECT_THROW(server.SetLoopbackOnly(!loopbackOnly), ESocketError);
    // Another address of the loopback network: reached only by a listener on every address.
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress("127.0.0.2"), static_cast<quint16>(server.Port()));
    EXPECT_EQ(elsewhere.waitForConnected(2000), !loopbackOnly);
    QTcpSocket here;
    here.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    EXPECT_TRUE(here.waitForConnected(2000));
  }
}

}  // namespace
