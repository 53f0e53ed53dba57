// Cutting a stream into messages. First whatever a peer may send, in reads of any size: the reader
// keeps its bounds. Then one stray byte, after which the reader must be back in step: chat lines
// and join announcements, sealed as a peer seals them and split anywhere, each come out whole, in
// order, in the read that completes them; and a stream that stops inside a message shows what
// its whole blocks hold.
//
// Input: byte 0 chooses the password (bits 0-1, ReaderPasswords) and whether the stream stops
// inside its last message (bit 2). Then: a count of raw reads, each a length byte and its bytes;
// the stray byte; a count of messages, each a kind byte (bit 0: join announcement, bits 4-7: the
// nick's length), the nick, and for a chat line a length byte and the text; when bit 2 is set, a
// byte that says where in the last message the stream stops; then one length byte per read
// (1 + byte; when the input ends, the rest in one read).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cipher/Blowfish.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/text_model.h"
#include "protocol/message_reader.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"

using namespace proto;

namespace {

using Lines = std::vector<std::string>;

// Components keyed once per password and role, as a read event keys them: the key schedule would
// cost more than all the rest of one input. The empty password leaves a component with no key.
TBlowfish& Keyed(const std::string& Password, bool Sender) {
  static std::map<std::pair<std::string, bool>, std::unique_ptr<TBlowfish>> keyed;
  auto& blow = keyed[{Password, Sender}];
  if (!blow) {
    blow = std::make_unique<TBlowfish>(nullptr);
    blow->SetIVString(std::string(VectorText));
    blow->SetKeyString(Password);
  }
  return *blow;
}

// The number of characters that carry N cipher bytes.
std::size_t CharsFor(std::size_t N) {
  return (4 * N + 2) / 3;
}

// Whether an 8-byte block ends in a valid pad: its last byte P is 1 to 8 and so are the P last.
bool EndsInPad(const char* Block) {
  const auto p = static_cast<uint8_t>(Block[7]);
  if (p < 1 || p > 8) return false;
  for (std::size_t i = 8 - p; i < 8; ++i)
    if (static_cast<uint8_t>(Block[i]) != p) return false;
  return true;
}

// Nothing frames a message, so a whole block of its text that ends in a valid pad would end it
// there: such a block gets another last byte. Any other byte value stays as it is.
void KeepWhole(std::string& Plain) {
  for (std::size_t at = 0; at + 8 <= Plain.size(); at += 8)
    if (EndsInPad(Plain.data() + at)) Plain[at + 7] = static_cast<char>(Plain[at + 7] | 0x40);
}

// One read of anything at all: the bounds that hold whatever comes.
void AnyRead(TMessageReader& Reader, TBlowfish& Blow, bool NoKey, const std::string& Chunk) {
  const std::size_t before = Reader.Waiting();
  const Lines lines = Reader.Read(Blow, Chunk);
  Require(Blow.CipherMode == TCipherMode::ECB && Blow.StringMode == TStringMode::smEncode,
          "the component is left in its modes");
  if (Chunk.empty()) {
    Require(lines.empty() && Reader.Waiting() == before, "a read of nothing changes nothing");
    return;
  }
  if (NoKey) {
    Require(lines == Lines{std::string(UnreadableNoPassword)} && Reader.Waiting() == 0,
            "without a key every read is one line");
    return;
  }
  Require(Reader.Waiting() <= TMessageReader::MaxWaiting, "what waits is bounded");
  Require(Reader.Waiting() <= before + Chunk.size(), "only what was received waits");
  bool stray = false;
  for (char c : Chunk) stray = stray || !ModelInAlphabet(c);
  if (stray) Require(Reader.Waiting() == 0, "after a byte outside the alphabet nothing waits");
  // A line of ours comes only when this read completes its message, so what waits after it came
  // with this read too.
  if (!lines.empty()) Require(Reader.Waiting() < Chunk.size(), "what waits after a line is new");
}

struct TSealed {
  Lines Plains;
  std::vector<std::size_t> Ends;  // where each message's text ends on the wire
  std::string Wire;
};

TSealed SealSome(TFuzzInput& In, TBlowfish& Sender) {
  TSealed sealed;
  for (int count = 1 + In.Byte() % 8; count > 0; --count) {
    const uint8_t kind = In.Byte();
    const std::string nick = In.Bytes(kind >> 4);
    std::string plain = kind & 1 ? JoinAnnouncement(nick) : ChatLine(nick, In.Bytes(In.Byte()));
    KeepWhole(plain);
    std::string cipherText;
    Require(Sender.EncryptString(plain, cipherText) == bfDone, "a keyed component seals");
    sealed.Wire += cipherText;
    sealed.Ends.push_back(sealed.Wire.size());
    sealed.Plains.push_back(std::move(plain));
  }
  return sealed;
}

// The sealed messages, split where the input says, up to Stop characters.
void ReadSealed(TFuzzInput& In, TMessageReader& Reader, TBlowfish& Blow, const TSealed& Sealed,
                std::size_t Stop) {
  Lines got;
  for (std::size_t fed = 0; fed < Stop;) {
    const std::size_t length = In.Empty() ? Stop - fed : 1 + In.Byte();
    const std::string chunk = Sealed.Wire.substr(fed, std::min(length, Stop - fed));
    fed += chunk.size();
    for (auto& line : Reader.Read(Blow, chunk)) got.push_back(std::move(line));

    std::size_t complete = 0;
    while (complete < Sealed.Ends.size() && Sealed.Ends[complete] <= fed) ++complete;
    Require(got.size() == complete, "each message comes out as soon as it is complete");
    for (std::size_t i = 0; i < complete; ++i)
      Require(got[i] == Sealed.Plains[i], "each message comes out whole and in order");
    Require(Reader.Waiting() == fed - (complete ? Sealed.Ends[complete - 1] : 0),
            "what waits is the message not yet complete");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t header = in.Byte();
  const std::string password(ReaderPasswords[(header & 3) % std::size(ReaderPasswords)]);
  const bool noKey = password.empty();
  TBlowfish& blow = Keyed(password, false);
  TMessageReader reader;

  for (int reads = in.Byte() % 16; reads > 0; --reads)
    AnyRead(reader, blow, noKey, in.Bytes(in.Byte()));

  char stray = static_cast<char>(in.Byte());
  if (ModelInAlphabet(stray)) stray = '\n';
  Require(reader.Read(blow, std::string(1, stray)).size() == 1 && reader.Waiting() == 0,
          "a stray byte ends what waits, as one line");
  if (noKey) return 0;

  // Back in step: messages from a peer with the same password.
  const TSealed sealed = SealSome(in, Keyed(password, true));
  const std::size_t lastStart = sealed.Ends.size() > 1 ? sealed.Ends[sealed.Ends.size() - 2] : 0;
  const std::size_t lastLength = sealed.Wire.size() - lastStart;
  const std::size_t stop =
      header & 4 ? sealed.Wire.size() - (1 + in.Byte() % (lastLength - 1)) : sealed.Wire.size();
  ReadSealed(in, reader, blow, sealed, stop);

  // The rest of a message that never came: its whole blocks, or one unreadable line.
  const std::size_t waiting = stop - lastStart;
  Require(reader.Waiting() == (stop == sealed.Wire.size() ? 0 : waiting), "the rest waits");
  Lines expected;
  if (stop != sealed.Wire.size()) {
    std::size_t blocks = 0;
    while (CharsFor(8 * (blocks + 1)) <= waiting) ++blocks;
    expected.push_back(blocks == 0 ? std::string(Unreadable)
                                   : sealed.Plains.back().substr(0, 8 * blocks));
  }
  Require(reader.Flush() == expected, "a close shows the whole blocks of what waits");
  Require(reader.Waiting() == 0 && reader.Flush().empty(), "a close leaves nothing waiting");

  // A message that its peer's send cut short, in a read of its own, then a whole one: the cut one
  // shows its whole blocks, the next one comes out whole. A cut on the groups of 3 blocks cannot
  // be told from a split.
  TBlowfish& sender = Keyed(password, true);
  auto seal = [&](const std::string& Plain) {
    std::string wire;
    Require(sender.EncryptString(Plain, wire) == bfDone, "a keyed component seals");
    return wire;
  };
  const std::string& cutPlain = sealed.Plains.front();
  const std::string cutWire = seal(cutPlain);
  const std::size_t shown = 1 + in.Byte() % (cutWire.size() - 1);
  if (shown % 32 != 0) {
    Require(reader.Read(blow, cutWire.substr(0, shown)).empty(), "a cut message waits");
    const std::size_t blocks = 3 * shown / 32;
    const Lines cut = {blocks == 0 ? std::string(Unreadable) : cutPlain.substr(0, 8 * blocks),
                       sealed.Plains.back()};
    Require(reader.Read(blow, seal(sealed.Plains.back())) == cut,
            "after a cut message the next one comes out whole");
    Require(reader.Waiting() == 0, "nothing waits after them");
  }

  // A text sealed under our key that does not begin as a message does is one unreadable line,
  // whatever it begins with.
  std::string notOurs = in.Bytes(in.Byte());
  if (notOurs.empty() || notOurs.starts_with(ChatLineHead) || notOurs.starts_with(JoinHead))
    notOurs.insert(0, "\xEF\xBB\xBF");
  Require(reader.Read(blow, seal(notOurs)) == Lines{std::string(Unreadable)},
          "what does not begin as a message is unreadable");
  Require(reader.Waiting() == 0, "nothing waits after it");
  return 0;
}
