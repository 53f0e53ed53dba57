#include "protocol/message_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/sysutils.h"
#include "cipher/Blowfish.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"

namespace proto {
namespace {

constexpr std::size_t BlockSize = 8;
// Blocks that a run may hold at least (see ChooseRun).
constexpr std::size_t MinRun = 32;
// Beyond this, the run buffer goes when the read is done.
constexpr std::size_t KeptRunCapacity = std::size_t{64} << 10;

bool BeginsMessage(const uint8_t* Block) {
  auto begins = [Block](std::string_view Head) {
    return std::memcmp(Block, Head.data(), Head.size()) == 0;
  };
  return begins(ChatLineHead) || begins(JoinHead);
}

// The pad that ends Block, or 0 when it ends in none. Strict: this decides where to cut.
std::size_t PadLength(const uint8_t* Block) {
  const uint8_t pad = Block[BlockSize - 1];
  if (pad < 1 || pad > BlockSize) return 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The last pad bytes of the block, compared at once: their length varies from message to
    // message, which a loop over them would mispredict.
    uint64_t word;
    std::memcpy(&word, Block, sizeof word);
    const uint64_t last = ~uint64_t{0} << (8 * (BlockSize - pad));
    return ((word ^ pad * uint64_t{0x0101010101010101}) & last) == 0 ? pad : 0;
  }
  for (std::size_t i = BlockSize - pad; i < BlockSize; ++i)
    if (Block[i] != pad) return 0;
  return pad;
}

// Appends to S so that no copy of its bytes stays behind in a buffer that growing frees.
void AppendSecret(std::string& S, const uint8_t* Bytes, std::size_t Count) {
  if (S.size() + Count > S.capacity()) {
    std::string grown;
    grown.reserve(std::max(2 * S.capacity(), S.size() + Count));
    grown.append(S);
    SecureClear(S);
    S.swap(grown);
  }
  S.append(reinterpret_cast<const char*>(Bytes), Count);
}

// Whole blocks of a message that fit in Chars characters of its text.
constexpr std::size_t WholeBlocks(std::size_t Chars) {
  return 3 * Chars / (4 * BlockSize);
}

// Characters of a message's text, at least, before the reader lets go of its opened blocks' text:
// whole groups of 4 characters, 3 blocks, so that the grid of what stays is the message's own.
constexpr std::size_t GroupChars = EncodedLength(3 * BlockSize);
// The least text let go at once.
constexpr std::size_t MinDrop = 8 * GroupChars;

// Characters of the text of a message of 1 and of 2 blocks past a group boundary.
constexpr std::size_t OneBlockChars = EncodedLength(BlockSize);
constexpr std::size_t TwoBlockChars = EncodedLength(2 * BlockSize);

// A message may end with the first or second block of a group of 3, where the message after it
// would not continue the same run of 4-character groups. Messages of a multiple of 3 blocks end on
// a group boundary, so the blocks that follow them decode alike either way. Any other message ends
// in a character whose low bits, which carry no byte, the encoder leaves zero: 2 of them after 2
// bytes in 3 characters (one block past the boundary), 4 after 1 byte in 2 (two blocks).
constexpr unsigned UnusedAfterOneBlock = 3;
constexpr unsigned UnusedAfterTwoBlocks = 15;

// No block: a message that does not end, a run not opened.
constexpr std::size_t NoBlock = static_cast<std::size_t>(-1);

// The characters that encode the first bytes of a message and nothing else.
constexpr std::size_t HeadChars = 10;

// Whether the texts at A and B begin alike. The messages of one peer mostly do: they begin with
// the same block ("< " and its nick), which ECB turns into the same text.
bool BeginAlike(const char* A, const char* B) {
  return std::memcmp(A, B, HeadChars) == 0;
}

}  // namespace

TMessageReader::~TMessageReader() {
  SecureClear(FPlain);
  WipeRun();
}

void TMessageReader::Reset() {
  SecureClear(FPlain);
  std::string().swap(FText);
  FDropped = 0;
  FWaitingHead.clear();
}

inline std::string_view TMessageReader::HeadOf(std::size_t Start) const {
  if (Start < FDropped) return FWaitingHead;
  const std::size_t at = Start - FDropped;
  return std::string_view(FText.data() + at, std::min(HeadChars, FText.size() - at));
}

inline void TMessageReader::Decode(std::size_t Start, std::size_t First, std::size_t Last,
                                   uint8_t* Out) const {
  if (Start >= FDropped) return DecodeCipherBytes(TextAt(Start), First, Last, Out);
  // The message that waits: its text goes on from a group boundary, 3 bytes for 4 characters.
  const std::size_t gone = DecodedLength(FDropped);
  DecodeCipherBytes(FText.data(), First - gone, Last - gone, Out);
}

void TMessageReader::DropOpenedText() {
  const std::size_t opened = (FPlain.size() / BlockSize / 3) * GroupChars;
  // Not for a few groups: most messages that wait are short, and copying what stays costs more
  // than they hold.
  if (opened < FDropped + MinDrop) return;
  if (FDropped == 0) FWaitingHead.assign(FText, 0, HeadChars);
  FText = FText.substr(opened - FDropped);  // a buffer of the rest's size: the old one goes
  FDropped = opened;
}

void TMessageReader::EraseBefore(std::size_t At) {
  if (At == TextEnd())
    FText.clear();  // most reads end where a message does
  else
    FText.erase(0, At - FDropped);
  FDropped = 0;
  FWaitingHead.clear();
}

std::string TMessageReader::OpenAsOneLineFrom(TBlowfish& Blow, std::size_t Start) {
  if (Start >= FDropped && (FDropped == 0 || Start > 0))
    return OpenAsOneLine(Blow, FText.substr(Start - FDropped));
  // As DecryptString opens the whole text: decode, decipher, drop the pad its last byte names.
  const std::size_t bytes = DecodedLength(TextEnd());
  if (bytes == 0 || bytes % BlockSize != 0) return std::string(Unreadable);
  std::string plain(bytes, '\0');
  auto* out = reinterpret_cast<uint8_t*>(plain.data());
  const std::size_t known = FPlain.size() / BlockSize;
  std::memcpy(out, FPlain.data(), FPlain.size());
  Decode(0, known * BlockSize, bytes, out + known * BlockSize);
  Blow.DecryptBlocks(out + known * BlockSize, bytes / BlockSize - known);
  const unsigned last = out[bytes - 1];
  const std::size_t pad = last >= 1 && last <= BlockSize ? last : 1;
  SecureZeroMemory(out + bytes - pad, pad);
  plain.resize(bytes - pad);
  if (!BeginsAsMessage(plain)) {
    SecureClear(plain);
    return std::string(Unreadable);
  }
  return plain;
}

void TMessageReader::WipeRun() {
  SecureZeroMemory(FRun.data(), FRunUsed);
  FRunUsed = 0;
  if (FRun.capacity() > KeptRunCapacity) std::string().swap(FRun);
}

std::vector<std::string> TMessageReader::Read(TBlowfish& blow, const std::string& Received) {
  std::vector<std::string> lines;
  if (Received.empty()) return lines;
  // Room for the lines that a read of this size most often completes, grown once.
  lines.reserve(Received.size() / 128 + 1);
  const std::size_t checked = TextEnd();  // what waits is of the alphabet already
  FText += Received;

  if (!blow.HasKey()) {
    // No password: nothing can be opened, so nothing can be cut either.
    lines.emplace_back(UnreadableNoPassword);
    Reset();
    return lines;
  }
  if (blow.CipherMode != TCipherMode::ECB || blow.StringMode != TStringMode::smEncode) {
    // Blocks depend on each other: no boundary can be found block by block.
    lines.push_back(OpenAsOneLineFrom(blow, 0));
    Reset();
    return lines;
  }

  TCursor cursor;
  cursor.Stray = FDropped + FirstOutsideAlphabet(FText.data(), FText.size(), checked - FDropped);
  // A message that waits may have been cut short by its peer, with the next one after it.
  bool fresh = checked == 0;
  // The last block of a run of the waiting message that looking for a cut opened, from FPlain's
  // blocks on: the cutting begins with it.
  std::size_t opened = NoBlock;
  if (!fresh) {
    if (const std::size_t cut = FindCut(blow, checked, cursor.Stray, opened)) {
      EndCutMessage(blow, cut, lines);
      cursor.Stray -= cut;
      fresh = true;
    }
  }
  // A read that brings a message from its start is most often that message alone, so it guesses
  // at once, unless the last read's messages began each otherwise (a run that guesses for such a
  // peer goes on past every end in vain); a read that goes on with a message that waits is part
  // of a burst, and first sees how its messages begin.
  cursor.Alike = fresh && FAlike != 0 ? 2 : 1;
  bool ours = true;
  // The blocks of the message being cut that this read opened stay in the run buffer, after
  // those in FPlain, so that a run that stops short of the message's end costs no copy.
  std::size_t pending = 0;
  for (;;) {
    const std::size_t known = FPlain.size() / BlockSize + pending;  // blocks opened before
    const std::size_t whole = WholeBlocks(cursor.Stray - cursor.Start);
    if (whole == known) {
      // Wait for the rest, unless a character that no message holds comes first.
      ours = cursor.Stray == TextEnd();
      break;
    }
    std::size_t last = opened;
    const uint8_t* plain = reinterpret_cast<const uint8_t*>(FRun.data());
    if (opened != NoBlock) {
      opened = NoBlock;
    } else {
      last = ChooseRun(cursor, known, whole);
      plain = OpenRun(blow, cursor.Start, known, last, pending);
    }
    if (!plain || !CutRun(cursor, plain, known - pending, known, last, pending, lines)) {
      ours = false;
      break;
    }
    if (pending * BlockSize >= KeptRunCapacity) {
      // A long message: what the buffer holds goes to FPlain, so that it stays of bounded size.
      AppendSecret(FPlain, reinterpret_cast<const uint8_t*>(FRun.data()), pending * BlockSize);
      pending = 0;
    }
  }
  if (pending > 0)
    AppendSecret(FPlain, reinterpret_cast<const uint8_t*>(FRun.data()), pending * BlockSize);
  WipeRun();
  FAlike = cursor.Alike;
  if (cursor.Ended) FHead.assign(HeadOf(cursor.LastStart));

  if (!ours) {
    // Not cut by us (another password, or not one of our peers): open all of it at once.
    lines.push_back(OpenAsOneLineFrom(blow, cursor.Start));
    Reset();
    return lines;
  }
  if (cursor.Start > 0) EraseBefore(cursor.Start);
  if (TextEnd() > MaxWaiting) {
    lines.push_back(OpenAsOneLineFrom(blow, 0));
    Reset();
    return lines;
  }
  if (!FPlain.empty()) DropOpenedText();
  return lines;
}

// A run goes from the first block not yet opened up to one after which the next message
// probably begins off the 4-character groups that the run decodes (the blocks after it would
// decode otherwise), or up to the last whole block. While the messages of this read begin alike,
// a run stops only where a message may end and the text after it begins as this message does;
// otherwise it stops wherever a message may end. So every block is opened once, but for what
// follows a message that ended where the run did not stop.
std::size_t TMessageReader::ChooseRun(const TCursor& Cursor, std::size_t Known,
                                      std::size_t Whole) const {
  // Of bounded length, so that a peer that ends its messages where ours never do costs no more
  // than that again.
  const std::size_t limit = std::min(Whole, Known + std::max(MinRun, Known));
  const bool anyEnd = Cursor.Alike < 2;
  const char* head = HeadOf(Cursor.Start).data();
  // Where the text at offset 0 of the message would lie; only offsets past its text let go are
  // read, so the unsigned sum always lands inside FText, all of it of the alphabet.
  const char* text = FText.data();
  // Whether the message may end where its text reaches End, given the low bits of the character
  // before it that carry no byte (see UnusedAfterOneBlock).
  auto stops = [&](std::size_t End, unsigned Unused) {
    return (CipherCharValue(text[End - 1]) & Unused) == 0 &&
           (anyEnd || BeginAlike(head, text + End));
  };
  // Group by group of 3 blocks: the first two may end off the groups, the third on a boundary.
  std::size_t block = Known - Known % 3;
  std::size_t group = Cursor.Start - FDropped + Known / 3 * GroupChars;
  for (;; block += 3, group += GroupChars) {
    if (block >= Known && (block + 1 >= limit || stops(group + OneBlockChars, UnusedAfterOneBlock)))
      return block;
    if (block + 1 >= Known &&
        (block + 2 >= limit || stops(group + TwoBlockChars, UnusedAfterTwoBlocks)))
      return block + 1;
    if (block + 3 >= limit) return block + 2;
  }
}

const uint8_t* TMessageReader::OpenRun(TBlowfish& Blow, std::size_t Start, std::size_t First,
                                       std::size_t Last, std::size_t Kept) {
  const std::size_t count = Last + 1 - First;
  const std::size_t used = (Kept + count) * BlockSize;
  if (FRun.size() < used) {
    // Growing would free the old buffer with plain text in it.
    std::string grown(std::max(used, 2 * FRun.size()), '\0');
    std::memcpy(grown.data(), FRun.data(), Kept * BlockSize);
    WipeRun();
    FRun.swap(grown);
  }
  auto* blocks = reinterpret_cast<uint8_t*>(FRun.data());
  FRunUsed = std::max(FRunUsed, used);
  uint8_t* run = blocks + Kept * BlockSize;
  Decode(Start, First * BlockSize, (Last + 1) * BlockSize, run);
  return Blow.DecryptBlocks(run, count) == bfDone ? blocks : nullptr;
}

bool TMessageReader::CutRun(TCursor& Cursor, const uint8_t* Plain, std::size_t Base,
                            std::size_t Known, std::size_t Last, std::size_t& Kept,
                            std::vector<std::string>& Lines) {
  // Blocks are numbered from where the run's message began, Plain holding those from Base on;
  // the message being cut begins at first.
  std::size_t first = 0;
  // Each message that begins in the run is looked at once, at its first block.
  auto begins = [&](std::size_t K) {
    if (BeginsMessage(Plain + (K - Base) * BlockSize)) return true;
    Kept = 0;  // the blocks kept were those of a message that ended
    return false;
  };
  if (Known == first && !begins(Known)) return false;
  for (std::size_t k = Known; k <= Last; ++k) {
    const uint8_t* block = Plain + (k - Base) * BlockSize;
    const std::size_t pad = PadLength(block);
    if (!pad) continue;
    // The message ends with block k: what was opened before, then its blocks of this run.
    const std::size_t from = std::max(first, Base);
    const std::size_t length = (k + 1 - from) * BlockSize - pad;
    const char* end = reinterpret_cast<const char*>(Plain + (from - Base) * BlockSize);
    if (FPlain.empty()) {
      Lines.emplace_back(end, length);
    } else {
      std::string& line = Lines.emplace_back();
      line.reserve(FPlain.size() + length);
      line.append(FPlain).append(end, length);
      SecureClear(FPlain);
    }
    Cursor.Ended = true;
    Cursor.LastStart = Cursor.Start;
    const std::size_t blocks = k + 1 - first;
    const std::size_t next = Cursor.Start + EncodedLength(blocks * BlockSize);
    if (next + HeadChars <= Cursor.Stray)
      Cursor.Alike =
          BeginAlike(HeadOf(Cursor.Start).data(), TextAt(next)) ? std::min(Cursor.Alike + 1, 2) : 0;
    Cursor.Start = next;
    first = k + 1;
    // Off the groups, the blocks after this one are not those of the next message.
    if (blocks % 3 != 0) {
      if (k < Last) Cursor.Alike = 0;  // the run went on past the end in vain
      Kept = 0;
      return true;
    }
    if (first <= Last && !begins(first)) return false;
  }
  // The blocks of the message that goes on stay in the buffer, at its front.
  if (first <= Base) {
    Kept = Last + 1 - Base;
  } else {
    Kept = first <= Last ? Last + 1 - first : 0;
    std::memmove(const_cast<uint8_t*>(Plain), Plain + (first - Base) * BlockSize, Kept * BlockSize);
  }
  return true;
}

std::size_t TMessageReader::FindCut(TBlowfish& Blow, std::size_t From, std::size_t Stray,
                                    std::size_t& Opened) {
  Opened = NoBlock;
  // A read most often begins where its peer's send began.
  if (WholeMessageAt(Blow, From, Stray)) return From;
  // Or the cut message and the next one came in one read. The message that waits most often
  // ends first, and then nothing was cut: no place after its end is looked at.
  const std::size_t ends = OpenWaiting(Blow, Stray, Opened);
  std::size_t searched = Stray - FDropped;
  if (ends != NoBlock) {
    // The first place whose whole blocks go past the block that ends it.
    const std::size_t past = (4 * BlockSize * (ends + 1) + 2) / 3;
    searched = past > FDropped ? std::min(searched, past - FDropped + HeadChars - 1) : 0;
  }
  // The next one most often begins as the messages before it did. Only a few places are tried,
  // however the text looks.
  const std::string_view text(FText.data(), searched);
  const std::string_view heads[] = {HeadOf(0), FHead};
  int tries = 8;
  for (std::size_t at = From + 1; at + HeadChars <= Stray && tries > 0; ++at, --tries) {
    std::size_t found = std::string_view::npos;
    for (std::string_view head : heads)
      if (head.size() == HeadChars) found = std::min(found, text.find(head, at - FDropped));
    if (found == std::string_view::npos) break;
    const std::size_t next = FDropped + found;
    if (ends != NoBlock && WholeBlocks(next) > ends) break;
    Opened = NoBlock;  // the run buffer serves the look at the message there
    if (WholeMessageAt(Blow, next, Stray)) return next;
    at = next;
  }
  return 0;
}

// Whether a whole message begins at At: its first block begins as a message does, and a block
// of it ends in a pad where the text ends or another message begins. A place on the groups of
// the message that waits is never taken: the block there is that message's own, and its text
// may begin as a message does.
bool TMessageReader::WholeMessageAt(TBlowfish& Blow, std::size_t At, std::size_t Stray) {
  const std::size_t whole = WholeBlocks(Stray - At);
  if (At % GroupChars == 0 || whole == 0) return false;
  // The first block alone first: for most reads that is all.
  uint8_t first[BlockSize];
  DecodeCipherBytes(TextAt(At), 0, BlockSize, first);
  const bool begins = Blow.DecryptBlocks(first, 1) == bfDone && BeginsMessage(first);
  SecureZeroMemory(first, sizeof first);
  if (!begins) return false;
  // Then runs of its blocks, longer each time, up to its first pad.
  for (std::size_t first = 0; first < whole;) {
    const std::size_t last = std::min(whole - 1, first + std::max(MinRun, first));
    const uint8_t* plain = OpenRun(Blow, At, first, last);
    if (!plain) return false;
    for (std::size_t k = first; k <= last; ++k) {
      if (!PadLength(plain + (k - first) * BlockSize)) continue;
      const std::size_t end = At + EncodedLength((k + 1) * BlockSize);
      if (end == Stray) return true;
      // What follows must begin another message.
      if (WholeBlocks(Stray - end) == 0) return false;
      uint8_t next[BlockSize];
      DecodeCipherBytes(TextAt(end), 0, BlockSize, next);
      const bool again = Blow.DecryptBlocks(next, 1) == bfDone && BeginsMessage(next);
      SecureZeroMemory(next, sizeof next);
      return again;
    }
    first = last + 1;
  }
  return false;
}

std::size_t TMessageReader::OpenWaiting(TBlowfish& Blow, std::size_t At, std::size_t& Opened) {
  const std::size_t whole = WholeBlocks(At);
  // Run by run, each up to where it may end (as the last read's messages began), so that the
  // blocks past its end that are opened are few, and the blocks after them in the run are cut as
  // the read goes on.
  TCursor waiting;
  waiting.Alike = FAlike;
  for (std::size_t known = FPlain.size() / BlockSize; known < whole;
       known = FPlain.size() / BlockSize) {
    const std::size_t last = ChooseRun(waiting, known, whole);
    const uint8_t* plain = OpenRun(Blow, 0, known, last);
    if (!plain) return known;
    if (known == 0 && !BeginsMessage(plain)) return 0;  // not ours: cut as usual
    std::size_t k = 0;
    while (k <= last - known && !PadLength(plain + k * BlockSize)) ++k;
    if (k <= last - known) {
      Opened = last;
      return known + k;
    }
    AppendSecret(FPlain, plain, (last + 1 - known) * BlockSize);
  }
  return NoBlock;
}

void TMessageReader::EndCutMessage(TBlowfish& Blow, std::size_t At,
                                   std::vector<std::string>& Lines) {
  const std::size_t whole = WholeBlocks(At);
  if (FPlain.size() > whole * BlockSize) {
    // Opened past the cut while looking for it.
    SecureZeroMemory(FPlain.data() + whole * BlockSize, FPlain.size() - whole * BlockSize);
    FPlain.resize(whole * BlockSize);
  }
  const std::size_t known = FPlain.size() / BlockSize;
  if (whole > known) {
    if (const uint8_t* plain = OpenRun(Blow, 0, known, whole - 1))
      AppendSecret(FPlain, plain, (whole - known) * BlockSize);
  }
  if (FPlain.empty())
    Lines.emplace_back(Unreadable);
  else
    Lines.push_back(std::move(FPlain));
  SecureClear(FPlain);
  EraseBefore(At);
}

std::vector<std::string> TMessageReader::Flush() {
  std::vector<std::string> lines;
  if (Waiting() == 0) return lines;
  // Only the whole blocks can be read, and they have been; a pad was not among them.
  if (FPlain.empty())
    lines.emplace_back(Unreadable);
  else
    lines.push_back(std::move(FPlain));
  Reset();
  return lines;
}

}  // namespace proto
