#include "cipher/CipherText.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view Alphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

constexpr std::array<int8_t, 256> MakeCharValues() {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < Alphabet.size(); ++i)
    values[static_cast<uint8_t>(Alphabet[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> CharValues = MakeCharValues();

inline unsigned ValueOf(char C) {
  const int8_t v = CharValues[static_cast<uint8_t>(C)];
  return v < 0 ? 0 : static_cast<unsigned>(v);
}

// Byte J of the bytes that Text encodes; it lies in two neighbouring characters.
inline uint8_t DecodedByte(const char* Text, std::size_t J) {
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

}  // namespace

int CipherCharValue(char Ch) {
  return CharValues[static_cast<uint8_t>(Ch)];
}

uint8_t DecodeChar(char Ch) {
  return static_cast<uint8_t>(ValueOf(Ch));
}

std::size_t FirstOutsideAlphabet(const char* Text, std::size_t Count, std::size_t From) {
  const auto* p = reinterpret_cast<const uint8_t*>(Text);
  std::size_t i = From;
  // Eight at a time: a character outside the alphabet has a negative value.
  for (; i + 8 <= Count; i += 8) {
    const uint8_t* q = p + i;
    if ((CharValues[q[0]] | CharValues[q[1]] | CharValues[q[2]] | CharValues[q[3]] |
         CharValues[q[4]] | CharValues[q[5]] | CharValues[q[6]] | CharValues[q[7]]) < 0)
      break;
  }
  while (i < Count && CharValues[p[i]] >= 0) ++i;
  return i;
}

char* EncodeCipherBytes(const uint8_t* In, std::size_t Count, char* Out) {
  for (; Count >= 3; Count -= 3, In += 3) {
    *Out++ = Alphabet[In[0] >> 2];
    *Out++ = Alphabet[(In[0] & 3) << 4 | In[1] >> 4];
    *Out++ = Alphabet[(In[1] & 15) << 2 | In[2] >> 6];
    *Out++ = Alphabet[In[2] & 63];
  }
  if (Count == 1) {
    *Out++ = Alphabet[In[0] >> 2];
    *Out++ = Alphabet[(In[0] & 3) << 4];
  } else if (Count == 2) {
    *Out++ = Alphabet[In[0] >> 2];
    *Out++ = Alphabet[(In[0] & 3) << 4 | In[1] >> 4];
    *Out++ = Alphabet[(In[1] & 15) << 2];
  }
  return Out;
}

void DecodeCipherBytes(const char* Text, std::size_t First, std::size_t Last, uint8_t* Out) {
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

std::string EncodeText(const std::string& Bytes) {
  std::string text(EncodedLength(Bytes.size()), '\0');
  EncodeCipherBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), text.data());
  return text;
}

std::string DecodeText(const std::string& Text) {
  std::string bytes(DecodedLength(Text.size()), '\0');
  DecodeCipherBytes(Text.data(), 0, bytes.size(), reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}
