// The desktop face: Qt Widgets on a QApplication.
#include <QApplication>
#include <QMessageBox>

#include "toolkit/net/event_loop.h"
#include "toolkit/qt/face.h"
#include "toolkit/qt/graphics.h"
#include "toolkit/qt/peers.h"

namespace tk::qt {
namespace {

class WidgetSet final : public ws::WidgetSet {
 public:
  WidgetSet(int& argc, char** argv) : FApp(argc, argv) {
    // Only the main form's close ends the program, not the last window that closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // The menu bar, its menus and the error box take the default font, as on the platform.
    QApplication::setFont(ToQFont(TFont()));
  }

  TFace Face() const override { return TFace::Desktop; }

  std::unique_ptr<ws::FormPeer> CreateForm(TForm* Form) override { return MakeFormPeer(Form); }
  std::unique_ptr<ws::MemoPeer> CreateMemo(TMemo* Memo) override { return MakeMemoPeer(Memo); }
  std::unique_ptr<ws::EditPeer> CreateEdit(TEdit* Edit) override { return MakeEditPeer(Edit); }
  std::unique_ptr<ws::ButtonPeer> CreateButton(TButton* Button) override {
    return MakeButtonPeer(Button);
  }
  std::unique_ptr<ws::CheckBoxPeer> CreateCheckBox(TCheckBox* Box) override {
    return MakeCheckBoxPeer(Box);
  }
  std::unique_ptr<ws::LabelPeer> CreateLabel(TLabel* Label) override {
    return MakeLabelPeer(Label);
  }
  std::unique_ptr<ws::BevelPeer> CreateBevel(TBevel* Bevel) override {
    return MakeBevelPeer(Bevel);
  }
  std::unique_ptr<ws::StatusBarPeer> CreateStatusBar(TStatusBar* Bar) override {
    return MakeStatusBarPeer(Bar);
  }
  std::unique_ptr<ws::PageControlPeer> CreatePageControl(TPageControl* Pages) override {
    return MakePageControlPeer(Pages);
  }
  std::unique_ptr<ws::TabSheetPeer> CreateTabSheet(TTabSheet* Sheet) override {
    return MakeTabSheetPeer(Sheet);
  }
  std::unique_ptr<ws::MenuItemPeer> CreateMenuItem(TMenuItem* Item) override {
    return MakeMenuItemPeer(Item);
  }
  std::unique_ptr<ws::MainMenuPeer> CreateMainMenu(TMainMenu* Menu) override {
    return MakeMainMenuPeer(Menu);
  }

  std::unique_ptr<ws::Loop> CreateLoop(bool Modal) override { return net::CreateQtLoop(Modal); }

  void ShowErrorBox(const std::string& Title, const std::string& Message) override {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title),
                    QString::fromStdString(Message), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }

 private:
  QApplication FApp;
};

}  // namespace

std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv) {
  return std::make_unique<WidgetSet>(argc, argv);
}

}  // namespace tk::qt
