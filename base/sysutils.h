// Exceptions, the text-to-integer conversion and secure clearing, free of any GUI code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// The root of every error the toolkit raises; its message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg), FMessage(Msg) {}
  // The whole text, also past a zero byte, where what() ends.
  const std::string& Message() const { return FMessage; }

 private:
  std::string FMessage;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EListError : public Exception {
 public:
  using Exception::Exception;
};

class ESocketError : public Exception {
 public:
  using Exception::Exception;
  ESocketError(const std::string& Msg, int AErrorCode) : Exception(Msg), FErrorCode(AErrorCode) {}
  // The failure's code as the socket error event gets it (toolkit/scktcomp.h), or 0 where the
  // error is none of the system's (a setting refused).
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode = 0;
};

// Raises EListError with the standard text, "List index out of bounds (N)".
[[noreturn]] void ThrowListIndexError(int Index);

// Leading blanks, then a sign and decimal digits, or a hexadecimal number after "$", "x", "X",
// "0x" or "0X". The value must fit in 32 bits; hexadecimal with the top bit set is negative.
// Anything else raises EConvertError: "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& S);

// Clears memory in a way that the compiler may not drop as a dead store.
void SecureZeroMemory(void* Destination, std::size_t Length);
// Clears a byte string's bytes, then empties it.
void SecureClear(std::string& S);
void SecureClear(std::u32string& S);
