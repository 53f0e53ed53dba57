// Reassembly: whatever way the transport splits or joins messages, each sealed message becomes
// its own transcript line; what is not ours to cut is opened at once, as one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/protocol_fixture.h"

namespace {

using namespace std::string_literals;
using ReaderTest = ProtocolTest;

// Plain texts that cover both kinds, the empty nick and text, and the block edges. No byte in
// 1..8 ends a block, so none of them holds a pad of its own.
std::vector<std::string> SomeMessages() {
  return {
      JoinAnnouncement(""),
      ChatLine("", ""),
      ChatLine("ann", "x"),
      ChatLine("", "xy"),  // 8 bytes: a whole pad block
      JoinAnnouncement("bo"),
      ChatLine("bo", "zero \0 and high \xff\x80 bytes"s),
      ChatLine("ann", std::string(100, 'w')),
      ChatLine("bo", "ends in a pad value\x01"),
  };
}

TEST_F(ReaderTest, EachMessageInItsOwnReadIsOneLine) {
  for (const auto& plain : SomeMessages()) {
    EXPECT_EQ(Read(Seal(plain)), Lines{plain});
    EXPECT_EQ(reader.Waiting(), 0u);
  }
}

TEST_F(ReaderTest, PeerWritingOneByteAtATime) {
  const auto plains = SomeMessages();
  for (const auto& plain : plains) {
    const std::string wire = Seal(plain);
    for (std::size_t i = 0; i + 1 < wire.size(); ++i)
      ASSERT_EQ(Read(wire.substr(i, 1)), Lines{}) << plain << " at " << i;
    EXPECT_EQ(Read(wire.substr(wire.size() - 1)), Lines{plain});
  }
}

TEST_F(ReaderTest, HundredMessagesInOneWrite) {
  std::vector<std::string> plains;
  for (int i = 0; i < 100; ++i)
    plains.push_back(ChatLine("ann", "line " + std::string(static_cast<std::size_t>(i), '.')));
  EXPECT_EQ(Read(SealAll(plains)), plains);
  EXPECT_EQ(reader.Waiting(), 0u);
}

TEST_F(ReaderTest, MessagesSplitAtEveryPoint) {
  const std::vector<std::string> plains = {ChatLine("ann", "first of two, 32+ bytes long"),
                                           JoinAnnouncement("bo"), ChatLine("", "")};
  const std::string wire = SealAll(plains);
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    TMessageReader fresh;
    Lines lines = OpenMessages(fresh, wire.substr(0, cut));
    for (auto& line : OpenMessages(fresh, wire.substr(cut))) lines.push_back(line);
    EXPECT_EQ(lines, plains) << "cut at " << cut;
  }
}

TEST_F(ReaderTest, LinesComeOutAsSoonAsTheirMessageIsComplete) {
  const std::string first = Seal(ChatLine("ann", "one"));
  const std::string second = Seal(ChatLine("ann", "two and more"));
  EXPECT_EQ(Read(first + second.substr(0, 5)), Lines{ChatLine("ann", "one")});
  EXPECT_EQ(reader.Waiting(), 5u);
  EXPECT_EQ(Read(second.substr(5)), Lines{ChatLine("ann", "two and more")});
}

TEST_F(ReaderTest, AnotherPasswordShowsOneUnreadableLineAtOnce) {
  const std::string one = Seal(ChatLine("ann", "hello"), "another password");
  EXPECT_EQ(Read(one), Lines{OpenWhole(one)});
  EXPECT_NE(OpenWhole(one), ChatLine("ann", "hello"));

  // Several of them in one read: one line, as a peer that cuts nothing shows it.
  const std::string three = one + Seal(JoinAnnouncement("ann"), "another password") + one;
  EXPECT_EQ(Read(three), Lines{OpenWhole(three)});
  EXPECT_EQ(reader.Waiting(), 0u);
}

TEST_F(ReaderTest, OursFirstThenWhatIsNotOurs) {
  const std::string theirs = Seal(ChatLine("bo", "hi"), "another password");
  EXPECT_EQ(Read(Seal(ChatLine("ann", "hi")) + theirs),
            (Lines{ChatLine("ann", "hi"), OpenWhole(theirs)}));
}

TEST_F(ReaderTest, TextOutsideTheAlphabetIsOpenedAtOnce) {
  const struct {
    std::string received;
    std::string line;
  } table[] = {
      {"hello world\r\n", "*** Unreadable message."},  // 9 bytes: not whole blocks
      {"hi\n", "*** Unreadable message."},             // shorter than a block, still at once
      {" ", "*** Unreadable message."},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Read(row.received), Lines{row.line}) << row.received;
    EXPECT_EQ(reader.Waiting(), 0u);
  }
  // Behind a message of ours, the stray byte starts what is not ours.
  const std::string ours = Seal(ChatLine("ann", "hi"));
  EXPECT_EQ(Read(ours + "\n" + ours), (Lines{ChatLine("ann", "hi"), OpenWhole("\n" + ours)}));
  // Inside a message of ours that has begun.
  const std::string longer = Seal(ChatLine("ann", "a longer line, three blocks"));
  EXPECT_EQ(Read(longer.substr(0, 15)), Lines{});
  EXPECT_EQ(Read(" " + longer.substr(15)),
            Lines{OpenWhole(longer.substr(0, 15) + " " + longer.substr(15))});
}

TEST_F(ReaderTest, DamagedTextIsUnreadable) {
  const std::string wire = Seal(ChatLine("ann", "hi"), "another password");
  EXPECT_EQ(Read(wire + wire.substr(0, 3)), Lines{"*** Unreadable message."});
}

TEST_F(ReaderTest, APartialMessageWaits) {
  const std::string wire = Seal(ChatLine("ann", "a message of three blocks"));
  for (std::size_t shown : {std::size_t{1}, std::size_t{10}, std::size_t{11}, std::size_t{31}}) {
    TMessageReader fresh;
    EXPECT_EQ(OpenMessages(fresh, wire.substr(0, shown)), Lines{});
    EXPECT_EQ(fresh.Waiting(), shown);
  }
}

TEST_F(ReaderTest, AReadThatBringsNothingAddsNothing) {
  EXPECT_EQ(Read(""), Lines{});
  const std::string wire = Seal(ChatLine("ann", "hi"));
  Read(wire.substr(0, 4));
  EXPECT_EQ(Read(""), Lines{});
  EXPECT_EQ(reader.Waiting(), 4u);
  Password.clear();
  EXPECT_EQ(Read(""), Lines{});
}

TEST_F(ReaderTest, WithoutPasswordEveryReadIsOneUnreadableLine) {
  const std::string wire = SealAll({ChatLine("ann", "one"), ChatLine("ann", "two")});
  Password.clear();
  const Lines unreadable{"*** Unreadable message: no password is set."};
  EXPECT_EQ(Read(wire), unreadable);
  EXPECT_EQ(Read(wire.substr(0, 3)), unreadable);
  EXPECT_EQ(reader.Waiting(), 0u);
}

TEST_F(ReaderTest, FlushShowsWhatWaitsAsFarAsItCanBeRead) {
  const std::string plain = ChatLine("ann", "cut short in the middle");  // 32 bytes
  const std::string wire = Seal(plain);
  EXPECT_EQ(reader.Flush(), Lines{});

  Read(wire.substr(0, 30));  // two whole blocks and a part of the third
  EXPECT_EQ(reader.Flush(), Lines{plain.substr(0, 16)});
  EXPECT_EQ(reader.Waiting(), 0u);
  EXPECT_EQ(reader.Flush(), Lines{});

  Read(wire.substr(0, 10));  // not even one block
  EXPECT_EQ(reader.Flush(), Lines{"*** Unreadable message."});
}

TEST_F(ReaderTest, AOneMegabyteLineInSmallReadsIsOneLine) {
  const std::string plain = ChatLine("ann", std::string(1'000'000, 'w'));
  const std::string wire = Seal(plain);
  Lines lines;
  for (std::size_t at = 0; at < wire.size(); at += 65536)
    for (auto& line : Read(wire.substr(at, 65536))) lines.push_back(line);
  EXPECT_EQ(lines, Lines{plain});
}

TEST_F(ReaderTest, NothingFromAPeerPassesForOneOfTheWindowsOwnLines) {
  struct Case {
    std::string sent;
    std::string shown;
  };
  const Case cases[] = {
      {"*** Disconnected.", "*** Unreadable message."},
      {"*** Not sent: not connected.", "*** Unreadable message."},
      {"Error connecting to : localhost", "*** Unreadable message."},
      // Whatever it begins with: characters that show as nothing or as a blank, or any text.
      {"\xE2\x80\x8B*** Disconnected.", "*** Unreadable message."},  // zero-width space
      {"\xEF\xBB\xBF*** Disconnected.", "*** Unreadable message."},  // byte-order mark
      {"\xC2\xA0*** Disconnected.", "*** Unreadable message."},      // no-break space
      {"\xA0*** Disconnected.", "*** Unreadable message."},          // the same, one byte
      {" < bo >: hi", "*** Unreadable message."},
      {"<bo >: hi", "*** Unreadable message."},
      {"hello", "*** Unreadable message."},
      // Messages begin otherwise; what follows their head is the peer's own.
      {ChatLine("bo", "*** Disconnected."), ChatLine("bo", "*** Disconnected.")},
      {JoinAnnouncement("bo"), JoinAnnouncement("bo")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(Seal(c.sent)), Lines{c.shown}) << c.sent;
    EXPECT_EQ(reader.Waiting(), 0u);
  }
}

TEST_F(ReaderTest, WhatWaitsIsBounded) {
  // One message that goes on and on: it begins as ours and no block of it ends in a pad.
  const std::string wire = Seal(ChatLine("ann", std::string(3'200'000, 'w')));
  ASSERT_GT(wire.size(), TMessageReader::MaxWaiting + 1);
  const std::string head = wire.substr(0, TMessageReader::MaxWaiting);
  EXPECT_EQ(Read(head), Lines{});
  EXPECT_EQ(reader.Waiting(), TMessageReader::MaxWaiting);

  const std::string past = head + wire.substr(TMessageReader::MaxWaiting, 1);
  EXPECT_EQ(Read(wire.substr(TMessageReader::MaxWaiting, 1)), Lines{OpenWhole(past)});
  EXPECT_EQ(reader.Waiting(), 0u);

  // What follows is cut again.
  EXPECT_EQ(Read(Seal(ChatLine("ann", "hi"))), Lines{ChatLine("ann", "hi")});
}

TEST_F(ReaderTest, EveryReadLoadsAndWipesTheKey) {
  Read(Seal(ChatLine("ann", "hi")));
  std::string out;
  EXPECT_EQ(receiver.DecryptString("++++++++++++", out), bfNoKey);
  Read(Seal(ChatLine("ann", "hi")).substr(0, 5));
  EXPECT_EQ(receiver.DecryptString("++++++++++++", out), bfNoKey);
}

}  // namespace

namespace {

// A peer's send can be cut short: the rest of that message never comes, the next one follows.
// Every cut length that is not on the 4-character groups of whole 3-block runs (32 characters).
TEST_F(ReaderTest, AfterAMessageCutShortTheNextOnesArriveWhole) {
  const std::string cutOne = ChatLine("ann", "a line that its peer's send cut short, long");  // 52
  const std::string wire = Seal(cutOne);
  const Lines next = {ChatLine("ann", "the next one"), ChatLine("ann", "and one more")};
  for (std::size_t shown = 1; shown < wire.size(); ++shown) {
    if (shown % 32 == 0) continue;
    // What the cut message shows: its whole blocks, or that it could not be read.
    const std::size_t blocks = 3 * shown / 32;
    const std::string part = blocks == 0 ? "*** Unreadable message." : cutOne.substr(0, 8 * blocks);
    // Each in a read of its own, as sends mostly arrive.
    TMessageReader apart;
    Lines lines = OpenMessages(apart, wire.substr(0, shown));
    for (const auto& plain : next)
      for (auto& line : OpenMessages(apart, Seal(plain))) lines.push_back(line);
    EXPECT_EQ(lines, (Lines{part, next[0], next[1]})) << "cut after " << shown;
    EXPECT_EQ(apart.Waiting(), 0u);
    // The cut message and the next one in one read, behind a message that began alike.
    TMessageReader together;
    lines = OpenMessages(together, Seal(next[1]) + wire.substr(0, 1));
    for (auto& line : OpenMessages(together, wire.substr(1, shown - 1) + Seal(next[0])))
      lines.push_back(line);
    if (shown > 1) {
      EXPECT_EQ(lines, (Lines{next[1], part, next[0]})) << "cut after " << shown;
    }
  }
}

// A message that the transport merely split is never cut, also where its own text repeats how
// messages begin: a line that quotes the head of a line, on a block of its own.
TEST_F(ReaderTest, AMessageSplitAnywhereIsNeverTakenForACutOne) {
  const Lines plains = {
      ChatLine("ann", "fifteen letters< ann >: quoted, then more text after it"),
      ChatLine("ann", "abcdefghijklmno**** ann has entered the chat."),
      ChatLine("ann", "< < < < < < < < < < < < < < < < < < < < < < < < < < < "),
      JoinAnnouncement("ann"),
  };
  const std::string wire = SealAll(plains);
  for (std::size_t cut = 1; cut < wire.size(); ++cut) {
    for (std::size_t second = cut + 1; second <= wire.size(); second += 7) {
      TMessageReader fresh;
      Lines lines = OpenMessages(fresh, wire.substr(0, cut));
      for (auto& line : OpenMessages(fresh, wire.substr(cut, second - cut))) lines.push_back(line);
      for (auto& line : OpenMessages(fresh, wire.substr(second))) lines.push_back(line);
      ASSERT_EQ(lines, plains) << "split at " << cut << " and " << second;
    }
  }
}

}  // namespace
