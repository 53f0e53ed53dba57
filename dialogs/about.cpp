/*
 * Builds the About box in code: a read-only, borderless, word-wrapped memo filled with a fixed
 * text, and one button that closes the form. showaboutbox makes a fresh box on each call and holds
 * it in a unique_ptr, which deletes it once ShowModal has returned.
 */
#include "dialogs/about.h"

#include <memory>

namespace {

// Several lines end with a blank; it belongs to the text.
const char* const kAboutText[] = {
    "Nuvak Beta 1, written by the Nuvak team at Quorvane",
    "",
    "Nuvak - What the hell is it?:",
    "The definition of Nuvak is encrypted Chat. Two new copies talk ",
    "over a secure channel; with an older copy only the weak old ",
    "protocol protects the lines.",
    "",
    "Information:",
    "This is just one of the many programs that Quorvane is ",
    "releasing.  This is however, the first program we are publicly ",
    "releasing for testing on our website.  This is just a beta so ",
    "please report every bug to bugs@quorvane.example.org",
    "",
    "Visit our website:",
    "https://quorvane.example.org",
};

}  // namespace

Taboutform::Taboutform(TComponent* AOwner) : TForm(AOwner) {
  SetName("aboutform");
  SetCaption("About Nuvak");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(307);
  SetClientHeight(279);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetBounds(8, 8, 297, 217);
  Memo1->SetBorderStyle(bsNone);
  Memo1->SetColor(clSilver);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssNone);
  Memo1->SetWordWrap(true);
  // Each entry of the array becomes one memo line; the empty strings give the blank lines between
  // paragraphs.
  for (const char* line : kAboutText) Memo1->Lines()->Add(line);
  Memo1->SetTabOrder(0);
  Memo1->SetAccessibleName("About Nuvak");

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(93, 240, 121, 33);
  Button1->SetCaption("&Done and done");
  Button1->SetTabOrder(1);
  // The handler only forwards to Button1Click, which calls Close and so ends the modal run.
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  // Enter closes the box as soon as it shows.
  SetActiveControl(Button1);
}

void Taboutform::showaboutbox() {
  std::unique_ptr<Taboutform> aboutform(new Taboutform(Application));
  aboutform->ShowModal();
}

void Taboutform::Button1Click(TObject* /*Sender*/) {
  Close();
}
