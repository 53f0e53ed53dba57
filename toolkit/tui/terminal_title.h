// Setting the terminal's title (the window's or the tab's), and how to put it back at the end.
#pragma once

#include <string>
#include <string_view>

namespace tk::tui {

struct TTitleCodes {
  std::string Begin;    // before the title; empty when the terminal has no title
  std::string End;      // after it
  std::string Save;     // keeps the title there was, sent once at the start (may be empty)
  std::string Restore;  // brings it back at the end; empty: the title is cleared instead
};

// From the terminfo's own status-line strings (tsl, fsl; null or empty where it has none), else
// the xterm title sequence for the terminals known to take it. The Linux console has none.
TTitleCodes TitleCodes(std::string_view Term, const char* Tsl, const char* Fsl);

// The bytes that set Title. Controls (C0, DEL, C1) are left out, so that no text, whatever it
// holds, can end the sequence early and send the terminal commands of its own.
std::string TitleSequence(const TTitleCodes& Codes, std::string_view Title);

}  // namespace tk::tui
