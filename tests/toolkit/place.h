// Builds controls on a form in one line each, as a form's constructor does.
#pragma once

#include "toolkit/controls.h"

template <class T>
T* Place(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, int Height) {
  auto* control = new T(Owner);
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}
