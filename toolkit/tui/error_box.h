// The standard error box: the application's title, the message and one OK button, centred over
// the screen; Enter, Space, Esc, Ctrl+W or a click on OK close it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/widgetset.h"
#include "toolkit/tui/screen.h"

namespace tk::tui {

class TErrorBox : public TLayer {
 public:
  TErrorBox(const std::string& Title, const std::string& Message);
  // Shows the box and runs a nested loop until it is closed.
  void Run();

  std::pair<int, int> Needs() const override;
  void Paint(TCanvas& Canvas, int Cols, int Rows, bool Top) override;
  void TakeKey(const TInput& In) override;
  void TakeMouse(const TInput& In) override;
  void CloseAsked() override;

 private:
  static constexpr int kTextWidth = 56;
  std::u32string FTitle;
  std::u32string FText;
  std::vector<TCluster> FClusters;
  std::vector<uint32_t> FRows;
  int FWidth = 0;  // of the text
  std::unique_ptr<ws::Loop> FLoop;
  TCellRect FButton;
};

}  // namespace tk::tui
