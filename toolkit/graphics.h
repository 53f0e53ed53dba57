// Colours and fonts of forms and controls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A colour: 0x00BBGGRR for a fixed colour, or a system colour (top byte 0x80) that follows the
// desktop's palette.
using TColor = int32_t;

inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);

// A font by family name and pixel height. "MS Sans Serif", the default, is shown in the face
// closest to its widths. The height is in pixels at 96 dpi; a negative height means the same as a
// positive one.
class TFont {
 public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);

  // Called after every change; the control that owns the font applies it.
  std::function<void()> OnChange;

 private:
  void Changed() const;

  std::string FName = "MS Sans Serif";
  int FHeight = -11;
};
