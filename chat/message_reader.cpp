#include "chat/message_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "chat/protocol_texts.h"
#include "cipher/Blowfish.h"
#include "toolkit/sysutils.h"

namespace {

constexpr std::size_t BlockSize = 8;
// Blocks that a round may open at least (see Read).
constexpr std::size_t MinRound = 32;

// The 6-bit value of every alphabet character, -1 for every other byte.
constexpr std::array<int8_t, 256> MakeCharValues() {
  constexpr std::string_view Alphabet =
      "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < Alphabet.size(); ++i)
    values[static_cast<uint8_t>(Alphabet[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> CharValues = MakeCharValues();

bool InAlphabet(char C) {
  return CharValues[static_cast<uint8_t>(C)] >= 0;
}
unsigned ValueOf(char C) {
  return static_cast<unsigned>(CharValues[static_cast<uint8_t>(C)]);
}

// The first character from From on that is not of the alphabet, or the end of Text. Eight at a
// time: a character outside the alphabet has a negative value.
std::size_t FirstStray(const std::string& Text, std::size_t From) {
  const auto* p = reinterpret_cast<const uint8_t*>(Text.data());
  const std::size_t n = Text.size();
  std::size_t i = From;
  for (; i + 8 <= n; i += 8) {
    const uint8_t* q = p + i;
    if ((CharValues[q[0]] | CharValues[q[1]] | CharValues[q[2]] | CharValues[q[3]] |
         CharValues[q[4]] | CharValues[q[5]] | CharValues[q[6]] | CharValues[q[7]]) < 0)
      break;
  }
  while (i < n && InAlphabet(Text[i])) ++i;
  return i;
}

// The number of characters that encode N bytes.
constexpr std::size_t EncodedLength(std::size_t N) {
  return (4 * N + 2) / 3;
}

// Byte J of the bytes that Text encodes; it lies in two neighbouring characters.
uint8_t DecodedByte(const char* Text, std::size_t J) {
  const char* p = Text + J / 3 * 4 + J % 3;
  const unsigned a = ValueOf(p[0]);
  const unsigned b = ValueOf(p[1]);
  switch (J % 3) {
    case 0:
      return static_cast<uint8_t>(a << 2 | b >> 4);
    case 1:
      return static_cast<uint8_t>(a << 4 | b >> 2);
    default:
      return static_cast<uint8_t>(a << 6 | b);
  }
}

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

// The whole text opened as one message, as a peer that cuts nothing does.
std::string OpenAsOneLine(TBlowfish& Blow, const std::string& Text) {
  std::string plain;
  const int32_t result = Blow.DecryptString(Text, plain);
  if (result == bfNoKey) return std::string(UnreadableNoPassword);
  // A text that opens under our key but does not begin as a message does could pass for one
  // of the window's own lines; no honest peer sends such a text.
  if (result != bfDone || BeginsLikeOurOwnLine(plain)) {
    SecureClear(plain);
    return std::string(Unreadable);
  }
  return plain;
}

// Whole blocks of a message that fit in Chars characters of its text.
constexpr std::size_t WholeBlocks(std::size_t Chars) {
  return 3 * Chars / (4 * BlockSize);
}

// Bytes [First, Last) of the bytes that the text at Text encodes; every character that they lie
// in is there.
void DecodeBytes(const char* Text, std::size_t First, std::size_t Last, uint8_t* Out) {
  std::size_t j = First;
  for (; j < Last && j % 3 != 0; ++j) *Out++ = DecodedByte(Text, j);
  for (const char* p = Text + j / 3 * 4; j + 3 <= Last; j += 3, p += 4) {
    const unsigned group =
        ValueOf(p[0]) << 18 | ValueOf(p[1]) << 12 | ValueOf(p[2]) << 6 | ValueOf(p[3]);
    *Out++ = static_cast<uint8_t>(group >> 16);
    *Out++ = static_cast<uint8_t>(group >> 8);
    *Out++ = static_cast<uint8_t>(group);
  }
  for (; j < Last; ++j) *Out++ = DecodedByte(Text, j);
}

// Whether a message whose text starts at Text may end with its block K where the message after
// it would not continue the same run of 4-character groups. Messages of a multiple of 3 blocks
// end on a group boundary, so the blocks that follow them decode alike either way. Any other
// message ends in a character whose low bits, which carry no byte, the encoder leaves zero.
bool MayEndOffGroup(const char* Text, std::size_t K) {
  const std::size_t blocks = K + 1;
  if (blocks % 3 == 0) return false;
  const unsigned unused = blocks % 3 == 1 ? 3 : 15;  // 2 bytes in 3 characters, or 1 in 2
  return (ValueOf(Text[EncodedLength(blocks * BlockSize) - 1]) & unused) == 0;
}

// The characters that encode the first bytes of a message and nothing else.
constexpr std::size_t HeadChars = 10;

// Whether the texts at A and B begin alike. The messages of one peer mostly do: they begin with
// the same block ("< " and its nick), which ECB turns into the same text.
bool BeginAlike(const char* A, const char* B) {
  return std::memcmp(A, B, HeadChars) == 0;
}

// Opens runs of ECB blocks with one DecryptString call each. A spare block goes in after the
// run, so that the unpadding takes its bytes from the spare one and leaves the run as it is.
// Its buffers are kept from one read to the next, so that a read allocates none; the plain one
// is wiped as far as it was used before the read returns.
class TBlockOpener {
 public:
  explicit TBlockOpener(TBlowfish& Blow) : FBlow(Blow), FMode(Blow.StringMode) {}
  ~TBlockOpener() {
    FBlow.StringMode = FMode;
    std::string& out = Buffers().Out;
    out.resize(FUsed);
    SecureZeroMemory(out.data(), out.size());
    out.clear();
    if (out.capacity() > KeptCapacity) {
      std::string().swap(out);
      std::string().swap(Buffers().In);
    }
  }
  TBlockOpener(const TBlockOpener&) = delete;
  TBlockOpener& operator=(const TBlockOpener&) = delete;

  // Room for Count cipher blocks, to be filled before Open.
  uint8_t* Cipher(std::size_t Count) {
    std::string& in = Buffers().In;
    in.resize((Count + 1) * BlockSize);  // the spare block may hold anything
    return reinterpret_cast<uint8_t*>(in.data());
  }
  // The plain bytes of the blocks given to Cipher, or nullptr when they cannot be opened.
  const uint8_t* Open() {
    const std::string& in = Buffers().In;
    std::string& out = Buffers().Out;
    if (out.capacity() < in.size()) {
      // Growing would free the old buffer with plain text in it.
      SecureClear(out);
      std::string().swap(out);
      out.reserve(in.size());
    }
    FBlow.StringMode = TStringMode::smNormal;
    const int32_t result = FBlow.DecryptString(in, out);
    FBlow.StringMode = FMode;
    FUsed = std::max(FUsed, out.size());
    if (result != bfDone || out.size() + BlockSize < in.size()) return nullptr;
    return reinterpret_cast<const uint8_t*>(out.data());
  }

 private:
  // Beyond this, the buffers go when the read is done.
  static constexpr std::size_t KeptCapacity = std::size_t{64} << 10;
  struct TBuffers {
    std::string In;   // cipher blocks, then the spare block
    std::string Out;  // their plain bytes
  };
  // One set per thread; a thread makes no opener while another one lives.
  static TBuffers& Buffers() {
    thread_local TBuffers buffers;
    return buffers;
  }

  TBlowfish& FBlow;
  const TStringMode FMode;
  std::size_t FUsed = 0;  // how far the plain buffer was written
};

}  // namespace

TMessageReader::~TMessageReader() {
  SecureClear(FPlain);
}

void TMessageReader::Reset() {
  SecureClear(FPlain);
  std::string().swap(FText);
}

std::vector<std::string> TMessageReader::Read(TBlowfish& blow, const std::string& Received) {
  std::vector<std::string> lines;
  if (Received.empty()) return lines;
  const std::size_t checked = FText.size();  // what waits is of the alphabet already
  FText += Received;

  std::string probe;
  if (blow.DecryptString(std::string(), probe) == bfNoKey) {
    // No password: nothing can be opened, so nothing can be cut either.
    lines.emplace_back(UnreadableNoPassword);
    Reset();
    return lines;
  }
  if (blow.CipherMode != TCipherMode::ECB || blow.StringMode != TStringMode::smEncode) {
    // Blocks depend on each other: no boundary can be found block by block.
    lines.push_back(OpenAsOneLine(blow, FText));
    Reset();
    return lines;
  }

  const std::size_t stray = FirstStray(FText, checked);

  // Each round opens, in one call, the blocks from the first one not yet opened up to one after
  // which the next message probably begins off the 4-character groups that the round decodes
  // (the blocks after it would decode otherwise), or up to the last whole block. While the
  // messages of this read begin alike, a round stops only where a message may end and the text
  // after it begins as this message does; otherwise it stops wherever a message may end. So every
  // block is opened once, but for a spare block per round and for what follows a message that
  // ended where the round did not stop.
  TBlockOpener opener(blow);
  std::size_t start = 0;  // where the message being cut begins in FText
  bool ours = true;
  // How many messages in a row began as the one before them, up to 2. A read that brings a
  // message from its start is most often that message alone, so it guesses at once; a read that
  // goes on with a message that waits is part of a burst, and first sees how its messages begin.
  int alike = checked == 0 ? 2 : 1;
  for (;;) {
    const char* text = FText.data() + start;
    const std::size_t known = FPlain.size() / BlockSize;  // its blocks opened before
    const std::size_t whole = WholeBlocks(stray - start);
    if (whole == known) {
      // Wait for the rest, unless a character that no message holds comes first.
      ours = stray == FText.size();
      break;
    }
    // A round of bounded length, so that a peer that ends its messages where ours never do
    // costs no more than that again.
    const std::size_t limit = known + std::max(MinRound, known);
    auto stopAfter = [&](std::size_t K) {
      return MayEndOffGroup(text, K) &&
             (alike < 2 || BeginAlike(text, text + EncodedLength((K + 1) * BlockSize)));
    };
    std::size_t last = known;
    while (last + 1 < whole && last + 1 < limit && !stopAfter(last)) ++last;

    DecodeBytes(text, known * BlockSize, (last + 1) * BlockSize, opener.Cipher(last + 1 - known));
    const uint8_t* plain = opener.Open();
    if (!plain) {
      ours = false;
      break;
    }
    // Blocks are numbered from where the round began; the message being cut begins at first.
    std::size_t first = 0;
    bool regroup = false;
    for (std::size_t k = known; k <= last && ours && !regroup; ++k) {
      const uint8_t* block = plain + (k - known) * BlockSize;
      if (k == first && !BeginsMessage(block)) {
        ours = false;
        break;
      }
      const std::size_t pad = PadLength(block);
      if (!pad) continue;
      // The message ends with block k: what was opened before, then its blocks of this round.
      const std::size_t from = std::max(first, known);
      const std::size_t length = (k + 1 - from) * BlockSize - pad;
      std::string line;
      line.reserve(FPlain.size() + length);
      line.append(FPlain);
      line.append(reinterpret_cast<const char*>(plain + (from - known) * BlockSize), length);
      lines.push_back(std::move(line));
      SecureClear(FPlain);
      const std::size_t blocks = k + 1 - first;
      const std::size_t next = start + EncodedLength(blocks * BlockSize);
      if (next + HeadChars <= stray)
        alike = BeginAlike(FText.data() + start, FText.data() + next) ? std::min(alike + 1, 2) : 0;
      start = next;
      first = k + 1;
      // Off the groups, the blocks after this one are not those of the next message.
      regroup = blocks % 3 != 0;
      if (regroup && k < last) alike = 0;  // the round went on past the end in vain
    }
    if (!ours) break;
    if (!regroup && first <= last)
      AppendSecret(FPlain, plain + (std::max(first, known) - known) * BlockSize,
                   (last + 1 - std::max(first, known)) * BlockSize);
  }

  if (!ours) {
    // Not cut by us (another password, or not one of our peers): open all of it at once.
    lines.push_back(OpenAsOneLine(blow, FText.substr(start)));
    Reset();
    return lines;
  }
  FText.erase(0, start);
  if (FText.size() > MaxWaiting) {
    lines.push_back(OpenAsOneLine(blow, FText));
    Reset();
  }
  return lines;
}

std::vector<std::string> TMessageReader::Flush() {
  std::vector<std::string> lines;
  if (FText.empty()) return lines;
  // Only the whole blocks can be read, and they have been; a pad was not among them.
  if (FPlain.empty())
    lines.emplace_back(Unreadable);
  else
    lines.push_back(std::move(FPlain));
  Reset();
  return lines;
}
