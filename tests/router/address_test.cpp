// Which addresses others on the internet reach, and what text of a router's counts as one.
#include <gtest/gtest.h>

#include "toolkit/router_address.h"

namespace {

using router::ParseAddress;
using router::TAddressClass;

TEST(RouterAddress, ClassesOfAddresses) {
  const struct {
    const char* text;
    TAddressClass expected;
  } cases[] = {
      {"100.128.0.1", TAddressClass::Public},
      {"8.8.8.8", TAddressClass::Public},
      {"100.63.255.255", TAddressClass::Public},
      {"100.64.0.0", TAddressClass::Shared},
      {"100.127.255.255", TAddressClass::Shared},
      {"10.0.0.1", TAddressClass::Private},
      {"172.15.255.255", TAddressClass::Public},
      {"172.16.0.1", TAddressClass::Private},
      {"172.31.255.255", TAddressClass::Private},
      {"172.32.0.0", TAddressClass::Public},
      {"192.168.1.1", TAddressClass::Private},
      {"192.0.2.7", TAddressClass::Documentation},
      {"198.51.100.1", TAddressClass::Documentation},
      {"203.0.113.9", TAddressClass::Documentation},
      {"127.0.0.1", TAddressClass::Loopback},
      {"169.254.3.4", TAddressClass::LinkLocal},
      {"0.0.0.0", TAddressClass::Unspecified},
      {"224.0.0.1", TAddressClass::Reserved},
      {"255.255.255.255", TAddressClass::Reserved},
      {"198.18.0.1", TAddressClass::Reserved},
      {"2a00:1450::1", TAddressClass::Public},
      {"2001:db8::1", TAddressClass::Documentation},
      {"fd00::1", TAddressClass::Private},
      {"fe80::1", TAddressClass::LinkLocal},
      {"::1", TAddressClass::Loopback},
      {"::", TAddressClass::Unspecified},
      {"ff02::1", TAddressClass::Reserved},
      {"::ffff:10.1.2.3", TAddressClass::Private},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ParseAddress(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->Class, c.expected);
  }
}

TEST(RouterAddress, TheShownTextIsThePlainFormOnly) {
  const struct {
    const char* text;
    const char* shown;
    bool v6;
  } cases[] = {
      {"::ffff:100.128.0.1", "100.128.0.1", false},
      {"2A00:1450:0000:0000:0000:0000:0000:0001", "2a00:1450::1", true},
      {"100.128.0.1", "100.128.0.1", false},
  };
  for (const auto& c : cases) {
    const auto address = ParseAddress(c.text);
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(address->Text, c.shown);
    EXPECT_EQ(address->V6, c.v6);
  }
}

TEST(RouterAddress, WhatIsNotAnAddressIsNone) {
  using namespace std::string_literals;
  for (const std::string& text :
       {""s, " 1.2.3.4"s, "1.2.3.4 "s, "1.2.3"s, "1.2.3.4.5"s, "256.1.1.1"s, "01.2.3.4x"s,
        "1.2.3.4\0evil"s, "example.net"s, "[::1]"s, "::1%eth0"s, std::string(46, '1'), "<script>"s,
        "1.2.3.4:80"s}) {
    EXPECT_FALSE(ParseAddress(text).has_value()) << text;
  }
}

// Every URL of a device, before anything is asked there: only the router itself, at its address
// as NAT-PMP knows it; its control URLs at the port that served the description.
TEST(RouterAddress, OnlyTheRouterIsAsked) {
  const router::TRouterHost home{*ParseAddress("10.77.0.1"),
                                 {*ParseAddress("10.77.0.2"), *ParseAddress("127.0.0.1"),
                                  *ParseAddress("fe80::2"), *ParseAddress("2a00:1450::5")}};
  const struct {
    const char* url;
    uint16_t port;  // the description's port, 0 for a description URL itself
    int expected;   // the port named, -1: not asked
  } cases[] = {
      {"http://10.77.0.1:5000/rootDesc.xml", 0, 5000},
      {"http://10.77.0.1/desc", 0, 80},
      {"http://10.77.0.1:5000", 0, 5000},
      {"http://10.77.0.1:5000/ctl/IPConn", 5000, 5000},
      // The gateway, at another of its services (its web pages, say).
      {"http://10.77.0.1:80/ctl/IPConn", 5000, -1},
      {"http://10.77.0.1/ctl/IPConn", 5000, -1},
      {"http://10.77.0.1:5001/ctl", 5000, -1},
      // Loopback, and this computer's own addresses.
      {"http://127.0.0.1:8080/ctl", 0, -1},
      {"http://127.0.0.1:5000/ctl", 5000, -1},
      {"http://127.1.2.3:5000/", 0, -1},
      {"http://10.77.0.2:5000/rootDesc.xml", 0, -1},
      {"http://0.0.0.0:5000/", 0, -1},
      // Link-local (the clouds' metadata service), another host of the LAN, one outside.
      {"http://169.254.169.254/latest/meta-data/", 0, -1},
      {"http://10.77.0.3:5000/rootDesc.xml", 0, -1},
      {"http://100.128.0.99:5000/rootDesc.xml", 0, -1},
      {"http://8.8.8.8/", 0, -1},
      // IPv6 forms, and the gateway's address in other spellings than its own.
      {"http://[::1]:5000/", 0, -1},
      {"http://[::ffff:10.77.0.1]:5000/", 0, -1},
      {"http://[fe80::1%25eth0]:5000/", 0, -1},
      {"http://::ffff:10.77.0.1:5000/", 0, -1},
      {"http://010.077.000.001:5000/", 0, -1},
      {"http://10.77.1:5000/", 0, -1},
      {"http://0x0a4d0001:5000/", 0, -1},
      {"http://175964161:5000/", 0, -1},
      // Host names, and hosts hidden behind the gateway's address.
      {"http://router.lan:5000/rootDesc.xml", 0, -1},
      {"http://localhost:5000/", 0, -1},
      {"http://10.77.0.1.nip.io:5000/", 0, -1},
      {"http://10.77.0.1@127.0.0.1:5000/", 0, -1},
      {"http://user@10.77.0.1:5000/", 0, -1},
      {"http://10.77.0.1:5000@127.0.0.1/", 0, -1},
      // Ports that are none, and what is no plain http URL.
      {"http://10.77.0.1:/", 0, -1},
      {"http://10.77.0.1:0/", 0, -1},
      {"http://10.77.0.1:65536/", 0, -1},
      {"http://10.77.0.1:5000x/", 0, -1},
      {"http://10.77.0.1:+5000/", 0, -1},
      {"https://10.77.0.1:5000/", 0, -1},
      {"HTTP://10.77.0.1:5000/", 0, -1},
      {"http:/10.77.0.1:5000/", 0, -1},
      {"http://10.77.0.1:5000/a b", 0, -1},
      {"http://10.77.0.1:5000/a\r\nHost: x", 0, -1},
      {"", 0, -1},
      {"http://", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<uint16_t> port = router::RouterUrlPort(c.url, home, c.port);
    if (c.expected < 0) {
      EXPECT_FALSE(port.has_value());
    } else {
      ASSERT_TRUE(port.has_value());
      EXPECT_EQ(*port, c.expected);
    }
  }
}

// A gateway that no router has names no router: nothing is asked, whatever the URL.
TEST(RouterAddress, AGatewayThatIsNoRouterIsNeverAsked) {
  for (const char* gateway : {"127.0.0.1", "169.254.1.1", "0.0.0.0", "224.0.0.1", "192.0.2.1",
                              "10.77.0.2", "::1", "fe80::1"}) {
    SCOPED_TRACE(gateway);
    const router::TRouterHost home{*ParseAddress(gateway), {*ParseAddress("10.77.0.2")}};
    const std::string url = "http://" + home.Gateway.Text + ":5000/rootDesc.xml";
    EXPECT_FALSE(router::RouterUrlPort(url, home).has_value());
  }
}

}  // namespace
