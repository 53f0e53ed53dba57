// Writes the seed corpus of every fuzz target: real wire texts, sealed by the cipher component as
// the chat seals them, in each target's input layout, and the port texts of the setup dialog.
// Usage: make_seeds DIR (writes DIR/<target>/<name>; DIR/<target> must not hold other files).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "fuzz/fuzz_input.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"

using namespace proto;

namespace {

namespace fs = std::filesystem;

// The plain texts of the seeds: both kinds, the block edges, a long line and bytes of any value.
std::vector<std::string> SomeMessages() {
  using namespace std::string_literals;
  // The last text takes the s suffix so that its zero byte and everything after it stay in the
  // string; a plain literal would end at the zero.
  return {
      JoinAnnouncement("ann"),
      ChatLine("ann", "hello"),
      ChatLine("bob", "hi ann, how are you?"),
      ChatLine("", ""),
      ChatLine("ann", "xy"),
      JoinAnnouncement(""),
      ChatLine("bob", std::string(100, 'w')),
      ChatLine("ann", "zero \0 and high \xff\x80 bytes, a tab\t and a CR LF\r\n"s),
  };
}

// Each call keys a fresh component with the vector text and Key, so no chaining state carries over
// from one seal to the next; the defaults, ECB and smEncode, are the modes the message reader
// target expects the component to keep.
std::string Seal(const std::string& Plain, const std::string_view Key,
                 TCipherMode Mode = TCipherMode::ECB,
                 TStringMode StringMode = TStringMode::smEncode) {
  TBlowfish blow(nullptr);
  blow.CipherMode = Mode;
  blow.StringMode = StringMode;
  blow.SetIVString(std::string(VectorText));
  blow.SetKeyString(std::string(Key));
  std::string cipherText;
  blow.EncryptString(Plain, cipherText);
  return cipherText;
}

// Numbers the files of one target seed-1, seed-2 and on, counting from this writer's creation, so
// a second run writes the same names over the first run's seeds.
class TSeedWriter {
 public:
  TSeedWriter(const fs::path& Dir, const std::string& Target) : FDir(Dir / Target) {
    fs::create_directories(FDir);
  }
  void Write(const std::string& Bytes) {
    // Binary mode keeps zero bytes and CR LF exactly as they are in Bytes.
    std::ofstream(FDir / ("seed-" + std::to_string(++FCount)), std::ios::binary) << Bytes;
  }

 private:
  fs::path FDir;
  int FCount = 0;
};

// Keeps only the low 8 bits: 300 becomes 44, and 12 stays 12.
char ByteOf(std::size_t Value) {
  return static_cast<char>(static_cast<uint8_t>(Value));
}

void CipherSeeds(const fs::path& Dir) {
  TSeedWriter out(Dir, "blowfish_fuzz");
  const std::string key(SeedKey);
  for (unsigned mode = 0; mode < 4; ++mode) {
    for (unsigned stringMode = 0; stringMode < 2; ++stringMode) {
      // Byte 0 packs the cipher mode into bits 0-1 and the string mode into bit 2, and byte 1 is
      // the key length less one. Mode 3 with string mode 1 gives 3|4 = 7, and the 13 characters of
      // the seed key give 12. The loops write 4 × 2 × 8 = 64 seeds.
      const std::string head = {ByteOf(mode | stringMode << 2), ByteOf(key.size() - 1)};
      for (const auto& plain : SomeMessages())
        out.Write(
            head + key +
            Seal(plain, key, static_cast<TCipherMode>(mode), static_cast<TStringMode>(stringMode)));
    }
  }
  // A chained mode whose vector was never set.
  out.Write(std::string{ByteOf(1 | 8), ByteOf(key.size() - 1)} + key +
            Seal(ChatLine("ann", "hello"), key));
}

void TextSeeds(const fs::path& Dir) {
  TSeedWriter out(Dir, "decode_text_fuzz");
  // Sealed texts in ECB text form, then one text that no seal produces.
  for (const auto& plain : SomeMessages()) out.Write(Seal(plain, SeedKey));
  out.Write("hello world\r\n");
}

// A reader input, laid out as message_reader_fuzz takes it.
class TReaderSeed {
 public:
  // The header is both the input's first byte and kept here, because Sealed reads its bit 2.
  explicit TReaderSeed(uint8_t Header) : FHeader(Header), FBytes(1, ByteOf(Header)) {}
  // Raw reads of Wire, Chunk characters each.
  TReaderSeed& Raw(const std::string& Wire, std::size_t Chunk) {
    std::string reads;
    std::size_t count = 0;
    // At most 15 reads, because the target takes its count modulo 16; any wire past 15 chunks is
    // dropped. A 40-character wire in chunks of 1 gives 15 reads of one character.
    for (std::size_t at = 0; at < Wire.size() && count < 15; at += Chunk, ++count) {
      const std::string part = Wire.substr(at, Chunk);
      reads += ByteOf(part.size()) + part;
    }
    // The count goes ahead of the reads that it counts.
    FBytes += ByteOf(count) + reads;
    return *this;
  }
  TReaderSeed& Stray(char C) {
    FBytes += C;
    return *this;
  }
  // Chat lines of ann, the first of them a join announcement, then reads of Chunk characters.
  TReaderSeed& Sealed(const std::vector<std::string>& Texts, std::size_t Chunk) {
    // The target reads 1 + byte % 8 messages, so four texts are written as 3.
    FBytes += ByteOf(Texts.size() - 1);
    for (std::size_t i = 0; i < Texts.size(); ++i) {
      // The nick length 3 goes in bits 4-7, and bit 0 makes the first message a join announcement,
      // which takes no text and so no length byte.
      FBytes += ByteOf((3 << 4) | (i == 0 ? 1 : 0));
      FBytes += "ann";
      if (i != 0) FBytes += ByteOf(Texts[i].size()) + Texts[i];
    }
    if (FHeader & 4) FBytes += ByteOf(5);  // stops 6 characters before the end
    // The target reads 1 + byte, so each byte gives a read of Chunk characters. Bytes not used up
    // here go to the target's later steps.
    for (int i = 0; i < 64; ++i) FBytes += ByteOf(Chunk - 1);
    return *this;
  }
  const std::string& Bytes() const { return FBytes; }

 private:
  uint8_t FHeader;
  std::string FBytes;
};

void ReaderSeeds(const fs::path& Dir) {
  TSeedWriter out(Dir, "message_reader_fuzz");
  const std::vector<std::string> texts = {"", "hello", "hi ann, how are you?",
                                          std::string(100, 'w')};
  for (uint8_t password = 0; password < std::size(ReaderPasswords); ++password) {
    // The empty password leaves the reader with no key, so its wire is sealed under the seed key
    // and still carries real cipher text.
    const std::string_view key = password == 2 ? SeedKey : ReaderPasswords[password];
    std::string ours;
    for (const auto& plain : SomeMessages()) ours += Seal(plain, key);
    // Sealed under the foreign password, so it is never a message of ours.
    const std::string theirs = Seal(ChatLine("eve", "not yours"), ForeignPassword);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{11}, std::size_t{64}, std::size_t{255}}) {
      out.Write(TReaderSeed(password).Raw(ours, chunk).Stray('\n').Sealed(texts, chunk).Bytes());
      // Bit 2 makes the stream stop inside its last message, and the zero byte lies outside the
      // alphabet.
      out.Write(TReaderSeed(password | 4)
                    .Raw(theirs + ours, chunk)
                    .Stray('\0')
                    .Sealed(texts, chunk)
                    .Bytes());
    }
    // A plain line comes in a single read of 13 characters, and the sealed messages come in reads
    // of 7.
    out.Write(TReaderSeed(password).Raw("hello world\r\n", 13).Stray(' ').Sealed(texts, 7).Bytes());
  }
}

void PortSeeds(const fs::path& Dir) {
  TSeedWriter out(Dir, "strtoint_fuzz");
  // The texts cover decimal, $, 0x and X hex forms, signs, leading and trailing blanks, the 32-bit
  // limits and one past them, empty text and trailing letters.
  for (const char* text : {"1212",
                           "$4BC",
                           "0x4bc",
                           "X4BC",
                           "x4bc",
                           "0X4BC",
                           "-1",
                           "+1212",
                           "65536",
                           " 12",
                           "   1212",
                           "0",
                           "-0",
                           "0001212",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "$7FFFFFFF",
                           "$80000000",
                           "$FFFFFFFF",
                           "$100000000",
                           "$00000000FFFFFFFF",
                           "",
                           " ",
                           "12a",
                           "1212 ",
                           "\t1212",
                           "-$4BC",
                           "+0x4BC",
                           "1e3",
                           "99999999999999999999"})
    out.Write(text);
}

}  // namespace

int main(int argc, char** argv) {
  // Any argument count other than one directory ends with exit code 2 and writes nothing.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  CipherSeeds(dir);
  TextSeeds(dir);
  ReaderSeeds(dir);
  PortSeeds(dir);
  return 0;
}
