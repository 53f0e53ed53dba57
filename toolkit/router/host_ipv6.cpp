// This computer's global IPv6 address, through Qt's view of the interfaces: it knows which
// addresses are temporary (privacy addresses, which change and so cannot be given out).
#include <QNetworkInterface>

#include "toolkit/router/natpmp_gateway.h"
#include "toolkit/router_address.h"

namespace router {

std::string TSystemHost::GlobalIpv6() {
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      const QHostAddress& ip = entry.ip();
      if (ip.protocol() != QAbstractSocket::IPv6Protocol || entry.isTemporary()) continue;
      const Q_IPV6ADDR bytes = ip.toIPv6Address();
      const TAddress address = AddressOfV6(bytes.c);
      if (IsPublic(address)) return address.Text;
    }
  }
  return {};
}

}  // namespace router
