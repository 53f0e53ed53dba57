// DecryptString on arbitrary cipher text under arbitrary keys, in every chaining mode and both
// string modes, held against libcrypto's Blowfish and the plain bit-stream text form.
//
// Input: byte 0 chooses the mode (bits 0-1) and the string mode (bit 2); when its bits 3-7 hold
// 1, the vector is left unset. Byte 1 gives the key's length (1 + byte % 80); then the key, then
// the cipher text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "cipher/Blowfish.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/text_model.h"
#include "protocol/texts.h"
#include "tests/support/openssl_reference.h"

using namespace proto;

namespace {

// A component and the oracle under one key. The key schedule costs more than the rest of an
// input, and mutations keep the key more often than not, so the last few hundred are kept.
struct TKeyed {
  explicit TKeyed(const std::string& Key) : Oracle(Key) {
    Require(Blow.SetKeyString(Key) == bfDone, "a key that is not empty loads");
  }
  TBlowfish Blow{nullptr};
  OpenSslBlowfish Oracle;
};

TKeyed& KeyedFor(const std::string& Key) {
  static std::map<std::string, std::unique_ptr<TKeyed>> keyed;
  if (keyed.size() >= 256 && keyed.count(Key) == 0) keyed.clear();
  auto& entry = keyed[Key];
  if (!entry) entry = std::make_unique<TKeyed>(Key);
  return *entry;
}

// The text form of the other string mode for the same cipher bytes.
std::string InOtherMode(TStringMode Mode, const std::string& Input, const std::string& Bytes) {
  return Mode == TStringMode::smEncode ? Bytes : ModelEncode(Input);
}

int32_t DecryptFresh(TBlowfish& Blow, TStringMode Mode, const std::string& In, std::string& Out) {
  Blow.StringMode = Mode;
  Blow.SetIVString(std::string(VectorText));
  return Blow.DecryptString(In, Out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t flags = in.Byte();
  const auto mode = static_cast<TCipherMode>(flags & 3);
  const auto stringMode = static_cast<TStringMode>(flags >> 2 & 1);
  const bool noVector = flags >> 3 == 1;
  const std::string key = in.Bytes(1 + in.Byte() % 80);
  if (key.empty()) return 0;
  const std::string input = in.Rest();

  TKeyed& keyed = KeyedFor(key);
  TBlowfish& blow = keyed.Blow;
  blow.CipherMode = mode;
  std::string plain = "untouched";
  const int32_t result = DecryptFresh(blow, stringMode, input, plain);
  if (noVector) {
    // A component keyed anew that never had a vector: the chained modes refuse, ECB needs none.
    TBlowfish fresh(nullptr);
    fresh.CipherMode = mode;
    fresh.StringMode = stringMode;
    Require(fresh.SetKeyString(key) == bfDone, "a key that is not empty loads");
    std::string freshPlain = "untouched";
    const int32_t freshResult = fresh.DecryptString(input, freshPlain);
    if (mode == TCipherMode::ECB)
      Require(freshResult == result && freshPlain == plain, "ECB needs no vector");
    else
      Require(freshResult == bfNoVector && freshPlain == "untouched",
              "a chained mode needs its vector");
  }
  if (input.empty()) {
    Require(result == bfDone && plain.empty(), "nothing opens to nothing");
    return 0;
  }
  const std::string bytes = stringMode == TStringMode::smEncode ? ModelDecode(input) : input;
  if (bytes.empty() || bytes.size() % 8 != 0) {
    Require(result == bfBadLength && plain == "untouched", "only whole blocks open");
    return 0;
  }
  Require(result == bfDone, "whole blocks open");

  // libcrypto's blocks, less the pad that the last byte names (one byte when it names none).
  keyed.Oracle.SetIV(std::string(VectorText));
  const std::string raw = keyed.Oracle.Decrypt(mode, bytes);
  const auto last = static_cast<uint8_t>(raw.back());
  const std::size_t pad = last >= 1 && last <= 8 ? last : 1;
  Require(plain == raw.substr(0, raw.size() - pad), "the plain text is libcrypto's");

  std::string other;
  const TStringMode otherMode =
      stringMode == TStringMode::smEncode ? TStringMode::smNormal : TStringMode::smEncode;
  Require(DecryptFresh(blow, otherMode, InOtherMode(stringMode, input, bytes), other) == bfDone &&
              other == plain,
          "both string modes open the same cipher bytes alike");

  // Sealed again, the plain text opens to itself; where the pad was a proper one, the cipher
  // text is the one we started from, in its canonical form.
  blow.StringMode = stringMode;
  blow.SetIVString(std::string(VectorText));
  std::string again;
  Require(blow.EncryptString(plain, again) == bfDone, "what opened seals");
  std::string reopened;
  Require(DecryptFresh(blow, stringMode, again, reopened) == bfDone && reopened == plain,
          "what is sealed opens to itself");
  bool proper = last >= 1 && last <= 8;
  for (std::size_t i = raw.size() - pad; proper && i < raw.size(); ++i)
    proper = static_cast<uint8_t>(raw[i]) == last;
  if (proper && !plain.empty())
    Require(again == (stringMode == TStringMode::smEncode ? ModelEncode(bytes) : input),
            "a properly padded text seals back to its cipher text");
  return 0;
}
