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

TEST(RouterAddress, OnlyDevicesAtAnAddressOfTheNetworkAreAsked) {
  const struct {
    const char* url;
    const char* host;  // nullptr: not asked
  } cases[] = {
      {"http://192.168.1.1:5000/rootDesc.xml", "192.168.1.1"},
      {"http://10.77.0.1/desc", "10.77.0.1"},
      {"http://100.64.0.1:80/", "100.64.0.1"},
      {"http://127.0.0.1:631/printers", nullptr},
      {"http://0.0.0.0:80/", nullptr},
      {"http://224.0.0.1/", nullptr},
      {"http://router.example:80/desc", nullptr},
      {"https://192.168.1.1/desc", nullptr},
      {"http://[::1]:80/", nullptr},
      {"http://192.168.1.1@127.0.0.1/", nullptr},
      {"", nullptr},
      {"http://", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto host = router::DeviceHostOf(c.url);
    if (c.host) {
      ASSERT_TRUE(host.has_value());
      EXPECT_EQ(host->Text, c.host);
    } else {
      EXPECT_FALSE(host.has_value());
    }
  }
}

}  // namespace
