// The CFRG draft's vectors for CPACE-RISTR255-SHA512, every value of the file, through the
// suite's pieces; the hash of the generator string through libsodium called bare.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "protocol/cpace.h"
#include "vector_file.h"

namespace {

using namespace proto;

// Lowercase hex, the form the vector file gives its values in, so each check compares two strings.
std::string Hex(std::string_view Bytes) {
  return ToLowerHex(Bytes);
}

// Follows the draft's chain in order: length prefixes, the generator string and its hash, the
// generator g, both shares, the shared K, the transcript and ISK, then scalar multiplication on
// one valid and two invalid points.
TEST(CPaceVectors, EveryValueOfTheDraft) {
  // Keys and values of this file are split at " = ".
  TVectorFile v(CPACE_VECTORS_FILE, " = ");

  EXPECT_EQ(Hex(prepend_len("")), v.Text("prepend_len(\"\")"));
  EXPECT_EQ(Hex(prepend_len("1234")), v.Text("prepend_len(\"1234\")"));
  EXPECT_EQ(Hex(lv_cat({"1234", "5", "", "678"})), v.Text("lv_cat(\"1234\",\"5\",\"\",\"678\")"));
  // The transcript that ISK hashes after lv_cat(DSI_ISK, sid, K).
  EXPECT_EQ(Hex(lv_cat({"123", "PartyA"}) + lv_cat({"234", "PartyB"})),
            v.Text("transcript_ir(\"123\",\"PartyA\",\"234\",\"PartyB\")"));

  const std::string prs = v.Quoted("PRS");
  EXPECT_EQ(std::string(DSI), v.Quoted("DSI"));
  const std::string ci = v.Bytes("CI");
  const std::string sid = v.Bytes("sid");
  EXPECT_EQ(std::to_string(ZeroPadLength(prs.size())), v.Text("zpad length"));

  const TSecretBuffer generatorString = GeneratorString(prs, ci, sid);
  EXPECT_EQ(Hex(generatorString.View()), v.Text("generator_string"));
  unsigned char hash[crypto_hash_sha512_BYTES];
  // The generator string is hashed here with libsodium directly, so the vector's hash is checked
  // apart from the suite's own code.
  crypto_hash_sha512(hash, generatorString.data(), generatorString.size());
  EXPECT_EQ(Hex({reinterpret_cast<const char*>(hash), sizeof hash}),
            v.Text("SHA-512(generator_string)"));
  const TElement g = Generator(prs, ci, sid);
  EXPECT_EQ(Hex(g.View()), v.Text("g"));

  const std::string ADa = v.Quoted("ADa"), ADb = v.Quoted("ADb");
  const TScalar ya = TScalar::Of(v.Bytes("ya")), yb = TScalar::Of(v.Bytes("yb"));
  TElement Ya, Yb, Ka, Kb;
  ASSERT_TRUE(Mult(Ya, ya, g.View()));
  ASSERT_TRUE(Mult(Yb, yb, g.View()));
  EXPECT_EQ(Hex(Ya.View()), v.Text("Ya"));
  EXPECT_EQ(Hex(Yb.View()), v.Text("Yb"));
  // K is computed from both sides, ya times Yb and yb times Ya, and both must equal the vector's
  // one K.
  ASSERT_TRUE(Mult(Ka, ya, Yb.View()));
  ASSERT_TRUE(Mult(Kb, yb, Ya.View()));
  EXPECT_EQ(Hex(Ka.View()), v.Text("K"));
  EXPECT_EQ(Hex(Kb.View()), v.Text("K"));
  EXPECT_EQ(Hex(lv_cat({Ya.View(), ADa}) + lv_cat({Yb.View(), ADb})),
            v.Text("transcript_ir(Ya,ADa,Yb,ADb)"));
  EXPECT_EQ(Hex(IntermediateKey(sid, Ka, Ya.View(), ADa, Yb.View(), ADb).View()), v.Text("ISK"));

  const TScalar s = TScalar::Of(v.Bytes("s"));
  TElement product;
  ASSERT_TRUE(Mult(product, s, v.Bytes("valid X")));
  EXPECT_EQ(Hex(product.View()), v.Text("mult(s, X)"));
  for (const char* invalid : {"invalid Y1", "invalid Y2 (identity)"}) {
    SCOPED_TRACE(invalid);
    // The output is filled with non-zero bytes first, so the all-zero result after a refused
    // multiplication shows that Mult cleared it.
    TElement out = TElement::Of(std::string(32, '\x55'));
    EXPECT_FALSE(Mult(out, s, v.Bytes(invalid)));
    EXPECT_EQ(Hex(out.View()), std::string(64, '0'));
  }
}

}  // namespace
