// Cuts what a peer sends on one connection into the messages that it sealed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TBlowfish;

namespace proto {

// Messages follow one another on the stream with nothing between them, and the transport may
// split or join them at any point. A message is a run of alphabet characters whose length
// encryption produces (11, 22, 32, 43, ...), whose first block opens to "< " or "**** " and whose
// last block ends in valid padding. The reader keeps what waits between reads and opens every
// block once, as it completes, so the work stays linear in the bytes received.
class TMessageReader {
 public:
  // What waits is bounded: past this many characters it is opened as it stands. A line of
  // 3 MB still fits.
  static constexpr std::size_t MaxWaiting = std::size_t{4} << 20;

  TMessageReader() = default;
  TMessageReader(const TMessageReader&) = delete;
  TMessageReader& operator=(const TMessageReader&) = delete;
  // Clears the opened blocks of a message that still waits.
  ~TMessageReader();

  // Appends Received to what waits and returns the transcript lines that it completes, in order.
  // blow is in ECB and smEncode, and holds the shared key for this call, or no key at all when
  // the password is empty (then every read is one line). Nothing received gives no line.
  std::vector<std::string> Read(TBlowfish& blow, const std::string& Received);

  // When the connection closes: what waits, as far as it can be read (its whole blocks), or
  // nothing when nothing waits.
  std::vector<std::string> Flush();

  // Characters that wait for the rest of their message.
  std::size_t Waiting() const { return FDropped + FText.size(); }

 private:
  // One read's progress through FText.
  struct TCursor {
    std::size_t Start = 0;      // where the message being cut begins
    std::size_t Stray = 0;      // the first character that no message holds, or the end
    int Alike = 0;              // how many messages in a row began as the one before, up to 2
    bool Ended = false;         // whether a message ended in this read,
    std::size_t LastStart = 0;  // and where the last of them began
  };

  // The last block of the next run of the message at Cursor.Start, given that its blocks before
  // Known are opened and Whole of them have arrived (Known < Whole).
  std::size_t ChooseRun(const TCursor& Cursor, std::size_t Known, std::size_t Whole) const;
  // Cuts the opened run of blocks [Known, Last] into the messages that end in it. Plain holds
  // the blocks from Base on, those before Known opened by the runs before; Kept is set to the
  // blocks of the message that goes on, left at Plain's front. False when a message does not
  // begin as ours.
  bool CutRun(TCursor& Cursor, const uint8_t* Plain, std::size_t Base, std::size_t Known,
              std::size_t Last, std::size_t& Kept, std::vector<std::string>& Lines);
  // Where a message that a peer cut short ends because its next one begins: From (the first
  // character of this read) or where a text that began a message before begins again, up to
  // Stray. The message there must be whole, and the one that waits must not end before it.
  // Returns 0 when there is no such place. Opened is set as OpenWaiting sets it, or to no block.
  std::size_t FindCut(TBlowfish& Blow, std::size_t From, std::size_t Stray, std::size_t& Opened);
  bool WholeMessageAt(TBlowfish& Blow, std::size_t At, std::size_t Stray);
  // Opens the message that waits up to the block that ends it, or up to its last whole block
  // before At, and returns that block's number (no block when none before At ends it). Its blocks
  // before the run that ends it are kept; that run stays opened in FRun, its last block Opened.
  std::size_t OpenWaiting(TBlowfish& Blow, std::size_t At, std::size_t& Opened);
  // Shows the message that waits, cut at At, as far as it can be read, and drops its text.
  void EndCutMessage(TBlowfish& Blow, std::size_t At, std::vector<std::string>& Lines);
  // Deciphers the blocks [First, Last] of the message at Start into FRun, after the Kept blocks
  // that it holds already; returns FRun's front.
  const uint8_t* OpenRun(TBlowfish& Blow, std::size_t Start, std::size_t First, std::size_t Last,
                         std::size_t Kept = 0);
  void WipeRun();
  void Reset();

  // Positions count from where the message that waits begins, also where its text is gone.
  const char* TextAt(std::size_t At) const { return FText.data() + (At - FDropped); }
  std::size_t TextEnd() const { return FDropped + FText.size(); }
  // How the text of the message at Start begins, up to HeadChars characters.
  std::string_view HeadOf(std::size_t Start) const;
  // Bytes [First, Last) of the message whose text begins at Start, decoded into Out.
  void Decode(std::size_t Start, std::size_t First, std::size_t Last, uint8_t* Out) const;
  // The text from Start to the end, opened as one message, as OpenAsOneLine opens it: the
  // blocks of the message that waits that were opened already are taken as they are.
  std::string OpenAsOneLineFrom(TBlowfish& Blow, std::size_t Start);
  // Lets go of the text of the waiting message's blocks that are opened: FPlain holds them, so
  // the message costs what it opens to, not that and its text as well.
  void DropOpenedText();
  // Drops the text before At, the start of the next message.
  void EraseBefore(std::size_t At);

  std::string FText;  // the wire text of the message that waits, from FDropped on; all of the
                      // alphabet
  std::size_t FDropped = 0;  // characters of its text let go: whole groups of opened blocks
  std::string FWaitingHead;  // how its text begins, kept once that is let go
  std::string FHead;         // how the text of the last message that ended here begins
  int FAlike = 0;            // how alike the last read's messages began (TCursor::Alike)
  std::string FPlain;        // its whole blocks, opened
  std::string FRun;          // the blocks of one run, deciphered in place; wiped after each read
  std::size_t FRunUsed = 0;
};

}  // namespace proto
