// Fuzzes the cutting of a stream into messages. The first byte chooses what the input is:
// even: raw reads from a peer of any kind; the reader must stay within its bounds.
// odd: chat lines that we seal and split where the input says; each must come out as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chat/protocol.h"
#include "cipher/Blowfish.h"

namespace {

class TInput {
 public:
  TInput(const uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  bool Empty() const { return FAt >= FSize; }
  uint8_t Byte() { return Empty() ? 0 : FData[FAt++]; }
  std::string Bytes(std::size_t Count) {
    std::string s;
    while (Count-- > 0 && !Empty()) s += static_cast<char>(FData[FAt++]);
    return s;
  }

 private:
  const uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
};

void Check(bool Holds) {
  if (!Holds) std::abort();
}

void RawReads(TInput& In, TBlowfish& Blow) {
  TMessageReader reader;
  while (!In.Empty()) {
    const std::string chunk = In.Bytes(In.Byte());
    reader.Read(Blow, chunk);
    Check(reader.Waiting() <= TMessageReader::MaxWaiting);
    Check(Blow.StringMode == TStringMode::smEncode);
  }
  reader.Flush();
  Check(reader.Waiting() == 0);
}

void SealedLines(TInput& In, TBlowfish& Blow) {
  std::vector<std::string> plains;
  std::string wire;
  for (int count = In.Byte() % 8; count >= 0; --count) {
    std::string text = In.Bytes(In.Byte());
    // A byte of 1 to 8 that ends a block would read as a pad: no framing can tell it apart.
    for (char& c : text)
      if (c >= 1 && c <= 8) c = static_cast<char>(c | 0x40);
    plains.push_back(In.Byte() & 1 ? JoinAnnouncement(text) : ChatLine("nick", text));
    std::string cipherText;
    Blow.EncryptString(plains.back(), cipherText);
    wire += cipherText;
  }
  TMessageReader reader;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < wire.size();) {
    const std::size_t length = 1 + In.Byte();
    for (auto& line : reader.Read(Blow, wire.substr(at, length))) lines.push_back(line);
    at += length;
  }
  Check(lines == plains);
  Check(reader.Waiting() == 0);
}

// Components keyed once, as a read event keys them: the key schedule would cost more than all
// the rest of one input.
TBlowfish& Keyed(const std::string& Password) {
  static std::map<std::string, std::unique_ptr<TBlowfish>> keyed;
  auto& blow = keyed[Password];
  if (!blow) {
    blow = std::make_unique<TBlowfish>(nullptr);
    blow->SetIVString(std::string(VectorText));
    blow->SetKeyString(Password);
  }
  return *blow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TInput in(Data, Size);
  const uint8_t mode = in.Byte();
  const std::string password = mode & 2 ? "harbor lights" : (mode & 4 ? "" : "k");
  TBlowfish& blow = Keyed(password);
  if (mode & 1) {
    if (!password.empty()) SealedLines(in, blow);
  } else {
    RawReads(in, blow);
  }
  return 0;
}
