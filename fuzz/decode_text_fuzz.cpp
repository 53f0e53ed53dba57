// DecodeText on arbitrary text, and EncodeText on arbitrary bytes, held against the plain
// bit-stream form: the same bytes, the same lengths, and each undoes the other.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/text_model.h"
#include "tests/support/blowfish_test_access.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);

  // The input as text: three bytes for every four characters, then one less than the characters
  // left over; characters outside the alphabet count as "+".
  const std::string bytes = DecodeText(input);
  Require(bytes.size() == 3 * (Size / 4) + (Size % 4 == 0 ? 0 : Size % 4 - 1),
          "decoded length follows from the text's length");
  Require(bytes == ModelDecode(input), "decoded bytes are the bit stream's");
  Require(EncodeText(bytes) == ModelEncode(bytes),
          "decoded bytes encode back to the canonical text");

  // The input as bytes.
  const std::string text = EncodeText(input);
  Require(text.size() == (4 * Size + 2) / 3, "encoded length follows from the byte count");
  Require(text == ModelEncode(input), "encoded text is the bit stream's");
  for (char c : text) Require(ModelInAlphabet(c), "encoded text is all of the alphabet");
  Require(DecodeText(text) == input, "encoded bytes decode back");
  return 0;
}
