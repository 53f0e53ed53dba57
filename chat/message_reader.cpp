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

// Opens single ECB blocks with the component's string operations. Each block goes in followed
// by the cipher block of a whole pad block (eight bytes of 8); the unpadding then removes just
// that block and leaves the 8 plain bytes as they are.
class TBlockOpener {
 public:
  explicit TBlockOpener(TBlowfish& Blow) : FBlow(Blow), FMode(Blow.StringMode) {}
  ~TBlockOpener() {
    FBlow.StringMode = FMode;
    SecureClear(FOut);
  }
  TBlockOpener(const TBlockOpener&) = delete;
  TBlockOpener& operator=(const TBlockOpener&) = delete;

  bool Open(const uint8_t* Cipher, uint8_t* Plain) {
    FBlow.StringMode = TStringMode::smNormal;
    const bool opened = OpenRaw(Cipher, Plain);
    FBlow.StringMode = FMode;
    return opened;
  }

 private:
  bool OpenRaw(const uint8_t* Cipher, uint8_t* Plain) {
    if (FIn.empty()) {
      // Eight bytes seal as their own block followed by the pad block.
      FBlow.EncryptString(std::string(BlockSize, '\0'), FIn);
      if (FIn.size() != 2 * BlockSize) return false;
    }
    std::memcpy(FIn.data(), Cipher, BlockSize);
    if (FBlow.DecryptString(FIn, FOut) != bfDone || FOut.size() != BlockSize) return false;
    std::memcpy(Plain, FOut.data(), BlockSize);
    return true;
  }

  TBlowfish& FBlow;
  const TStringMode FMode;
  std::string FIn;   // one cipher block, then the pad block
  std::string FOut;  // one plain block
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

  // The first character that no message can hold.
  std::size_t stray = checked;
  while (stray < FText.size() && InAlphabet(FText[stray])) ++stray;

  TBlockOpener opener(blow);
  uint8_t cipher[BlockSize];
  uint8_t plain[BlockSize];
  std::size_t start = 0;  // where the message being cut begins in FText
  bool ours = true;
  for (;;) {
    // Block k of a message lies in the characters before EncodedLength(8 (k + 1)), and the
    // characters of a message that ends after block k stop right there.
    const std::size_t block = FPlain.size() / BlockSize;
    const std::size_t end = start + EncodedLength((block + 1) * BlockSize);
    if (end > stray) {
      // Wait for the rest, unless a character that no message holds comes first.
      ours = stray == FText.size();
      break;
    }
    for (std::size_t i = 0; i < BlockSize; ++i)
      cipher[i] = DecodedByte(FText.data() + start, block * BlockSize + i);
    if (!opener.Open(cipher, plain) || (block == 0 && !BeginsMessage(plain))) {
      ours = false;
      break;
    }
    AppendSecret(FPlain, plain, BlockSize);
    if (const std::size_t pad = PadLength(plain)) {
      FPlain.resize(FPlain.size() - pad);
      lines.push_back(std::move(FPlain));
      SecureClear(FPlain);  // a short text was copied, not moved
      start = end;
    }
  }
  SecureZeroMemory(plain, sizeof plain);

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
