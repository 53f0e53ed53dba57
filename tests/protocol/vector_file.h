// Hexadecimal byte strings and the 'name = value' / 'name: value' vector files of the secure
// channel's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/hex.h"

// The values of one vector file by name. A runner of the whole file uses every value: then the
// destructor fails the test for every value that no check read, so that none is skipped.
class TVectorFile {
 public:
  enum TUse { Every, Some };
  TVectorFile(const std::string& Path, std::string_view Separator, TUse Use = Every) : FUse(Use) {
    std::ifstream file(Path);
    if (!file) throw std::runtime_error("vector file not found: " + Path);
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t at = line.find(Separator);
      if (at == std::string::npos) throw std::runtime_error("not a vector line: " + line);
      FValues[line.substr(0, at)] = line.substr(at + Separator.size());
    }
  }
  ~TVectorFile() {
    if (FUse != Every) return;
    for (const auto& [name, value] : FValues)
      EXPECT_TRUE(FUsed.count(name)) << "no check reads the vector '" << name << "'";
  }

  // The value as it stands in the file.
  const std::string& Text(const std::string& Name) {
    const auto found = FValues.find(Name);
    if (found == FValues.end()) throw std::runtime_error("no vector named " + Name);
    FUsed.insert(Name);
    return found->second;
  }
  // A hexadecimal value as bytes.
  std::string Bytes(const std::string& Name) { return FromHex(Text(Name)); }
  // A quoted text without its quotes.
  std::string Quoted(const std::string& Name) {
    const std::string& text = Text(Name);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
      throw std::runtime_error("not a quoted text: " + Name);
    return text.substr(1, text.size() - 2);
  }

 private:
  TUse FUse;
  std::map<std::string, std::string> FValues;
  std::set<std::string> FUsed;
};
