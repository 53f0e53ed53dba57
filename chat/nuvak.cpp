// The program: one chat window, run until it closes.
#include "chat/main.h"
#include "toolkit/forms.h"

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  Application->SetTitle("Nuvak");
  Application->CreateForm(ChatForm);
  Application->Run();
  ClearChatSecrets();
  return 0;
}
