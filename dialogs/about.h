// The About box: a fixed text about the program, closed with its one button.
#pragma once

#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

class Taboutform : public TForm {
 public:
  explicit Taboutform(TComponent* AOwner);

  TMemo* Memo1;
  TButton* Button1;

  // Makes a new box, shows it modally and frees it when the run ends, however it ends.
  static void showaboutbox();
  void Button1Click(TObject* Sender);
};
