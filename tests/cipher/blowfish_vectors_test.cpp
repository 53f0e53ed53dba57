// The published Blowfish vectors, every line of the file, through the component's string
// operations.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "tests/support/hex.h"

namespace {

struct Vector {
  std::string Line;
  std::string Kind;
  std::string Key, IV, Plain, Cipher;
};

std::vector<Vector> LoadVectors() {
  std::ifstream File(BLOWFISH_VECTORS_FILE);
  std::vector<Vector> Vectors;
  std::string Line;
  while (std::getline(File, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    std::istringstream Fields(Line);
    Vector V{Line, {}, {}, {}, {}, {}};
    std::string Key, IV, Plain, Cipher;
    Fields >> V.Kind >> Key;
    if (V.Kind == "ecb" || V.Kind == "setkey")
      Fields >> Plain >> Cipher;
    else
      Fields >> IV >> Plain >> Cipher;
    V.Key = FromHex(Key);
    V.IV = FromHex(IV);
    V.Plain = FromHex(Plain);
    V.Cipher = FromHex(Cipher);
    Vectors.push_back(V);
  }
  return Vectors;
}

TCipherMode ModeOf(const std::string& Kind) {
  if (Kind == "cbc") return TCipherMode::CBC;
  if (Kind == "cfb64") return TCipherMode::CFB;
  if (Kind == "ofb64") return TCipherMode::OFB;
  return TCipherMode::ECB;
}

TEST(BlowfishVectors, EveryPublishedVectorHolds) {
  const std::vector<Vector> Vectors = LoadVectors();
  std::set<std::string> Kinds;
  for (const Vector& V : Vectors) Kinds.insert(V.Kind);
  ASSERT_EQ(Kinds, (std::set<std::string>{"cbc", "cfb64", "ecb", "ofb64", "setkey"}))
      << "vector file not found or incomplete: " << BLOWFISH_VECTORS_FILE;

  for (const Vector& V : Vectors) {
    SCOPED_TRACE(V.Line);
    TBlowfish Blow(nullptr);
    Blow.CipherMode = ModeOf(V.Kind);
    Blow.StringMode = TStringMode::smNormal;
    ASSERT_EQ(Blow.SetKeyString(V.Key), bfDone);

    // Our string operation pads, so the cipher text runs on past the vector's bytes: the
    // vector is its beginning. In CFB and OFB that holds for a final partial block too.
    Blow.SetIVString(V.IV);
    std::string Cipher;
    ASSERT_EQ(Blow.EncryptString(V.Plain, Cipher), bfDone);
    ASSERT_GT(Cipher.size(), V.Cipher.size());
    EXPECT_EQ(ToHex(Cipher.substr(0, V.Cipher.size())), ToHex(V.Cipher));

    // Decrypt the vector's own cipher bytes, completed by our pad blocks.
    Blow.SetIVString(V.IV);
    std::string Plain;
    ASSERT_EQ(Blow.DecryptString(V.Cipher + Cipher.substr(V.Cipher.size()), Plain), bfDone);
    EXPECT_EQ(ToHex(Plain), ToHex(V.Plain));
  }
}

}  // namespace
