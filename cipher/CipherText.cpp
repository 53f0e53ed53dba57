/*
 * Converts cipher bytes to and from the printable text form and finds where a run of such text
 * ends. Encoding packs every three bytes into four 6-bit alphabet characters, with a tail of two
 * or three characters for one or two leftover bytes. Decoding can start at any byte index, so a
 * reader can take a slice out of a longer text without decoding what comes before it.
 * FirstOutsideAlphabet scans sixteen bytes at a time with SSE2 where it is available, then eight
 * at a time through the value table.
 */
#include "cipher/CipherText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using cipher_text::Alphabet;
using cipher_text::CharValues;

// Characters outside the alphabet read as 0 here, as in DecodeChar, so decoding never fails.
inline unsigned ValueOf(char C) {
  const int8_t v = CharValues[static_cast<uint8_t>(C)];
  return v < 0 ? 0 : static_cast<unsigned>(v);
}

// Byte J of the bytes that Text encodes; it lies in two neighbouring characters.
inline uint8_t DecodedByte(const char* Text, std::size_t J) {
  // Byte J lies in group J/3, the four characters from J/3*4, and byte k of a group uses
  // characters k and k+1; for J=4, p is Text+5 and case 1 takes the low four bits of character 5
  // and the high four of character 6.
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

std::size_t FirstOutsideAlphabet(const char* Text, std::size_t Count, std::size_t From) {
  const auto* p = reinterpret_cast<const uint8_t*>(Text);
  std::size_t i = From;
#if defined(__SSE2__)
  // Sixteen at a time: "+", "-", the digits and the letters (either case, folded to the lower),
  // compared as signed bytes, so that every byte from 0x80 on falls below each range.
  auto outside = [](const uint8_t* At) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i sign =
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('+')), _mm_cmpeq_epi8(c, _mm_set1_epi8('-')));
    const __m128i in = _mm_or_si128(_mm_or_si128(digit, letter), sign);
    // movemask sets a bit for each byte found inside; inverted and cut to 16 bits, the set bits
    // mark outside bytes, and ctz gives the first of them.
    return ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFF;
  };
  // From < Count keeps the unsigned subtraction from wrapping when From is past Count.
  if (Count - From >= 16 && From < Count) {
    for (; i + 16 <= Count; i += 16)
      if (const unsigned out = outside(p + i))
        return i + static_cast<std::size_t>(__builtin_ctz(out));
    if (i == Count) return Count;
    // The last sixteen, over some already seen: those are all inside.
    const std::size_t last = Count - 16;
    const unsigned out = outside(p + last);
    return out ? last + static_cast<std::size_t>(__builtin_ctz(out)) : Count;
  }
#endif
  // Eight at a time: a character outside the alphabet has a negative value.
  for (; i + 8 <= Count; i += 8) {
    const uint8_t* q = p + i;
    // The OR of the eight values is negative if any one is; the break leaves i at the block's
    // start so that the loop below finds the exact byte.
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
  // One leftover byte gives two characters and two give three, as EncodedLength counts.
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
  // Bytes up to a group boundary go one at a time, then whole groups, then the tail; for First=4
  // and Last=11 that is bytes 4 and 5, the group 6-8, then 9 and 10.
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
  // DecodedLength drops the bits of a final character that do not fill a byte.
  std::string bytes(DecodedLength(Text.size()), '\0');
  DecodeCipherBytes(Text.data(), 0, bytes.size(), reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}
