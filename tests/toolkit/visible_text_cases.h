// Texts that the program may give a control, and what every control of both faces shows of
// them: the window and the terminal show the same marks. Each face's test feeds them to the
// controls of one form and reads back what that face shows.
#pragma once

#include <string>
#include <vector>

#include "toolkit/comctrls.h"
#include "toolkit/forms.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"

namespace visible {

struct Case {
  const char* name;
  std::string text;   // as the program gives it
  std::string shown;  // as every control shows it, in UTF-8
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain", "Nuvak 1.0", "Nuvak 1.0"},
      {"tab", "x\ty", "x\xE2\x90\x89y"},
      {"line break", "x\r\ny", "x\xE2\x90\x8D\xE2\x90\x8Ay"},
      // Would end a terminal's title and begin a command of its own.
      {"escape", "\033]0;x\007y", "\xE2\x90\x9B]0;x\xE2\x90\x87y"},
      {"right-to-left override", "x\xE2\x80\xAEyz", "x\xEF\xBF\xBDyz"},
      {"zero width space", "x\xE2\x80\x8By", "x\xEF\xBF\xBDy"},
      {"C1 control", "x\xC2\x9Dy", "x\xEF\xBF\xBDy"},
      {"Windows-1252 byte", "caf\xE9", "caf\xC3\xA9"},
      // Qt's title placeholder, shown as written.
      {"placeholder", "x[*]y", "x[*]y"},
  };
  return cases;
}

// One control of every kind that shows a text of the program's; each takes Prefix + the text,
// so that a face's screen tells them apart.
struct Controls {
  TForm* form = nullptr;    // the main form: its caption is the window's or terminal's title
  TForm* dialog = nullptr;  // another form: its caption heads its box in the terminal
  TLabel* label = nullptr;
  TButton* button = nullptr;
  TCheckBox* box = nullptr;
  TTabSheet* sheet = nullptr;
  TMenuItem* title = nullptr;  // on the menu bar, "&menu ..." (Alt+M opens it)
  TMenuItem* item = nullptr;   // in the title's menu
  TStatusBar* bar = nullptr;

  void Make() {
    Application->CreateForm(form);
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    auto* menu = new TMainMenu(form);
    title = new TMenuItem(form);
    menu->Items()->Add(title);
    item = new TMenuItem(form);
    title->Add(item);
    form->SetMenu(menu);
    label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(8, 8, 100, 13);
    button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(8, 30, 200, 25);
    box = new TCheckBox(form);
    box->SetParent(form);
    box->SetBounds(8, 64, 200, 17);
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(8, 90, 250, 70);
    sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
    bar = new TStatusBar(form);
    bar->SetParent(form);
    bar->SetAlign(alBottom);
    bar->AddPanel();
    dialog = new TForm(Application);
    dialog->SetClientWidth(250);
    dialog->SetClientHeight(60);
  }

  void Set(const std::string& Text) {
    form->SetCaption("form " + Text);
    dialog->SetCaption("dialog " + Text);
    label->SetCaption("label " + Text);
    button->SetCaption("button " + Text);
    box->SetCaption("box " + Text);
    sheet->SetCaption("tab " + Text);
    title->SetCaption("&menu " + Text);
    item->SetCaption("item " + Text);
    bar->Panels(0)->SetText("panel " + Text);
  }
};

}  // namespace visible
