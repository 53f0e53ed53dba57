// The per-connection object on the old wire: what each step shows and sends, and that no step
// leaves a key loaded, whatever it ends with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/connection.h"
#include "protocol_fixture.h"

namespace {

using ConnectionTest = ProtocolTest;

std::vector<TShown> Messages(const Lines& Texts) {
  std::vector<TShown> shown;
  for (const auto& text : Texts) shown.push_back({TShown::TKind::Message, text});
  return shown;
}

TEST_F(ConnectionTest, OpeningAnnouncesTheNick) {
  TConnection connection(TSide::Connector, receiver);
  const TStep step = connection.Open(Password, "ann");
  EXPECT_EQ(step.Send, Seal(JoinAnnouncement("ann")));
  EXPECT_TRUE(step.Lines.empty());
  EXPECT_FALSE(step.Close);
  EXPECT_EQ(connection.Kind(), TChannelKind::OldWire);
  EXPECT_FALSE(receiver.HasKey());
}

TEST_F(ConnectionTest, LinesAreSealedOneSendEach) {
  TConnection connection(TSide::Listener, receiver);
  for (const std::string& text : {"hi", "", "a line of some length, past three blocks"}) {
    const TStep step = connection.SendLine(ChatLine("bo", text), Password);
    EXPECT_EQ(step.Send, Seal(ChatLine("bo", text)));
    EXPECT_FALSE(receiver.HasKey());
  }
}

TEST_F(ConnectionTest, WithoutPasswordNothingIsSentAndTheTranscriptSaysSo) {
  TConnection connection(TSide::Connector, receiver);
  for (const TStep& step : {connection.Open("", "ann"), connection.SendLine("< ann >: hi", "")}) {
    EXPECT_TRUE(step.Send.empty());
    EXPECT_EQ(step.Lines,
              (std::vector<TShown>{{TShown::TKind::Note, "*** Not sent: no password is set."}}));
  }
}

TEST_F(ConnectionTest, WhatArrivesShowsAsThePeersMessages) {
  TConnection connection(TSide::Connector, receiver);
  const Lines plains = {JoinAnnouncement("bo"), ChatLine("bo", "hi")};
  const std::string wire = SealAll(plains);
  EXPECT_TRUE(connection.Receive(wire.substr(0, 20), Password).Lines.empty());
  EXPECT_FALSE(receiver.HasKey());
  EXPECT_EQ(connection.Receive(wire.substr(20), Password).Lines, Messages(plains));
  EXPECT_FALSE(receiver.HasKey());
  EXPECT_TRUE(connection.Receive("", Password).Lines.empty());
}

TEST_F(ConnectionTest, TheEndShowsWhatWaitsAsFarAsItCanBeRead) {
  TConnection connection(TSide::Listener, receiver);
  const std::string plain = ChatLine("bo", "cut short by the close");  // 30 bytes
  connection.Receive(Seal(plain).substr(0, 33), Password);             // three whole blocks
  EXPECT_EQ(connection.Ended().Lines, Messages({plain.substr(0, 24)}));
  EXPECT_TRUE(connection.Ended().Lines.empty());
}

}  // namespace
