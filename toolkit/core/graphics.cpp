/*
 * Each setter stores its value, then calls OnChange when one is set.
 */
#include "toolkit/graphics.h"

void TFont::SetName(const std::string& Value) {
  FName = Value;
  Changed();
}

void TFont::SetHeight(int Value) {
  FHeight = Value;
  Changed();
}

void TFont::Changed() const {
  if (OnChange) OnChange();
}
