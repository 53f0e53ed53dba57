// A list of byte strings, as a memo keeps its lines.
#pragma once

#include <string>

class TStrings {
 public:
  virtual ~TStrings() = default;

  // Appends one string; returns its index.
  virtual int Add(const std::string& S) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  // Exactly the bytes that were added; EListError for an index that is not in the list.
  virtual const std::string& Strings(int Index) const = 0;
  // Between these, the lines may change many times and a view shows only the outcome, once.
  // Calls nest.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};
