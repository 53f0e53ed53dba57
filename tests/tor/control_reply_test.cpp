// Tor's control replies as the component reads them, and which names are onion addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/tor.h"
#include "toolkit/tor/control_reply.h"

namespace {

// Drains the reader: Next gives whole replies until it has none, either because the bytes fed so
// far end mid-reply or because the reader broke.
std::vector<tor::TReply> ReadAll(tor::TReplyReader& Reader) {
  std::vector<tor::TReply> replies;
  while (auto reply = Reader.Next()) replies.push_back(*reply);
  return replies;
}

TEST(ControlReply, ReadsRepliesSplitAnywhereAndEventsBetweenThem) {
  const std::string bytes =
      "250-ServiceID=abc\r\n250 OK\r\n"
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=45 TAG=loading_descriptors "
      "SUMMARY=\"Loading relay descriptors\"\r\n"
      "250+info=\r\nfirst\r\n..dotted\r\n.\r\n250 OK\r\n"
      "552 Unrecognized key\r\n";
  // Every cut from 0 to the full length splits the stream into two feeds, so a split mid-line,
  // mid-CRLF or inside the data block must give the same replies as one whole feed.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    tor::TReplyReader reader;
    reader.Feed(bytes.substr(0, cut));
    std::vector<tor::TReply> replies = ReadAll(reader);
    reader.Feed(bytes.substr(cut));
    for (auto& reply : ReadAll(reader)) replies.push_back(reply);
    ASSERT_EQ(replies.size(), 4u) << "cut at " << cut;
    EXPECT_TRUE(replies[0].Ok());
    EXPECT_EQ(replies[0].Lines, (std::vector<std::string>{"ServiceID=abc", "OK"}));
    EXPECT_TRUE(replies[1].Event());
    // In the data block the lines join with "\n", ".." loses one dot, and a lone "." ends the
    // block.
    EXPECT_EQ(replies[2].Lines.front(), "info=\nfirst\n.dotted");
    // An error code is still a reply, not a break.
    EXPECT_EQ(replies[3].Code, 552);
    EXPECT_FALSE(reader.Broken());
  }
}

TEST(ControlReply, WhatIsNoReplyBreaksTheReader) {
  // Each breaks differently: no code, a two-digit code, a separator other than '-', ' ' or '+',
  // and a continuation whose code changes from 250 to 251.
  for (const char* bytes : {"hello\r\n", "25 OK\r\n", "250?OK\r\n", "250-a\r\n251 b\r\n"}) {
    tor::TReplyReader reader;
    reader.Feed(bytes);
    EXPECT_FALSE(reader.Next()) << bytes;
    EXPECT_TRUE(reader.Broken()) << bytes;
  }
  tor::TReplyReader endless;
  // A line longer than MaxLine breaks the reader even though no line end has arrived.
  endless.Feed(std::string(tor::TReplyReader::MaxLine + 1, 'x'));
  EXPECT_FALSE(endless.Next());
  EXPECT_TRUE(endless.Broken());
}

TEST(ControlReply, BootstrapStatus) {
  const auto progress = tor::BootstrapOf(
      "NOTICE BOOTSTRAP PROGRESS=45 TAG=loading_descriptors SUMMARY=\"Loading relay "
      "descriptors\"");
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->Percent, 45);
  EXPECT_EQ(progress->Summary, "Loading relay descriptors");
  // A percent above 100, a missing PROGRESS, and an event that is not a bootstrap each give no
  // status.
  EXPECT_FALSE(tor::BootstrapOf("NOTICE BOOTSTRAP PROGRESS=145 SUMMARY=\"x\""));
  EXPECT_FALSE(tor::BootstrapOf("NOTICE BOOTSTRAP TAG=x"));
  EXPECT_FALSE(tor::BootstrapOf("NOTICE CIRCUIT_ESTABLISHED"));
  // A quoted value loses its quotes and \" becomes "; an absent key gives nullopt.
  EXPECT_EQ(tor::ValueOf("A=1 B=\"two words \\\"q\\\"\" C=3", "B"), "two words \"q\"");
  EXPECT_EQ(tor::ValueOf("A=1 B=2", "C"), std::nullopt);
}

TEST(OnionAddress, TheFormAndTheChecksum) {
  // A key of the bytes 0 to 31, its checksum and version 3.
  const std::string valid = "aaaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dyp3kead.onion";
  struct Case {
    std::string host;
    bool onionHost, onionAddress;
  } cases[] = {
      {valid, true, true},
      {"AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYP3KEAD.ONION", true, true},
      {"www." + valid, true, true},
      {valid + ".", true, true},
      // One character changed: the checksum fails.
      {"baaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dyp3kead.onion", true, false},
      // Version 2's 16 characters, a character outside base32, too long.
      {"expyuzz4wqqyqhjn.onion", true, false},
      {"aaaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dyp3ke1d.onion", true, false},
      {"a" + valid, true, false},
      {"onion", false, false},
      {"example.org", false, false},
      {"127.0.0.1", false, false},
  };
  // IsOnionHost accepts any name under the .onion label (in any case, with a trailing dot, under a
  // subdomain), while IsOnionAddress also requires the version 3 form and a matching checksum.
  for (const Case& c : cases) {
    EXPECT_EQ(IsOnionHost(c.host), c.onionHost) << c.host;
    EXPECT_EQ(IsOnionAddress(c.host), c.onionAddress) << c.host;
  }
}

}  // namespace
