// IsOnionHost and IsOnionAddress (toolkit/tor.h): which host names are onion addresses: checked
// here, so that a mistyped one is named at once and never reaches tor, let alone a resolver.
#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cctype>

#include "toolkit/tor.h"

namespace {

constexpr std::string_view kSuffix = ".onion";
constexpr std::size_t kBase32Length = 56;

std::string Lower(std::string_view Text) {
  std::string lower(Text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// RFC 4648 base32, lower case, no padding; nullopt for any other character.
std::optional<QByteArray> DecodeBase32(std::string_view Text) {
  QByteArray bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (const char c : Text) {
    int value;
    if (c >= 'a' && c <= 'z')
      value = c - 'a';
    else if (c >= '2' && c <= '7')
      value = c - '2' + 26;
    else
      return std::nullopt;
    buffer = (buffer << 5) | static_cast<uint32_t>(value);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      bytes.append(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace

bool IsOnionHost(const std::string& Host) {
  std::string lower = Lower(Host);
  // A name may end in the root's dot.
  if (lower.ends_with('.')) lower.pop_back();
  return lower.ends_with(kSuffix);
}

bool IsOnionAddress(const std::string& Host) {
  if (!IsOnionHost(Host)) return false;
  std::string lower = Lower(Host);
  if (lower.ends_with('.')) lower.pop_back();
  lower.resize(lower.size() - kSuffix.size());
  // Tor takes the last label before ".onion" and ignores what comes before it.
  const std::size_t dot = lower.rfind('.');
  const std::string label = dot == std::string::npos ? lower : lower.substr(dot + 1);
  if (label.size() != kBase32Length) return false;
  const std::optional<QByteArray> decoded = DecodeBase32(label);
  if (!decoded || decoded->size() != 35) return false;
  // The public key (32 bytes), the checksum (2), the version (1, which is 3).
  const QByteArray key = decoded->left(32);
  const char version = decoded->at(34);
  if (version != 3) return false;
  QCryptographicHash hash(QCryptographicHash::Sha3_256);
  hash.addData(QByteArrayView(".onion checksum"));
  hash.addData(key);
  hash.addData(QByteArrayView(&version, 1));
  return hash.result().left(2) == decoded->mid(32, 2);
}
