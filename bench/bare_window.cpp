// The yardstick for the program's start-up time and memory: a bare Qt Widgets window with a menu
// bar, a text box and a line edit, built the plainest way Qt offers. It includes Qt directly,
// unlike the program's code outside toolkit/, because it stands for what Qt alone costs.
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare Qt window");
  auto* layout = new QVBoxLayout(&window);
  auto* menuBar = new QMenuBar;
  QMenu* mode = menuBar->addMenu("&Mode");
  mode->addAction("&Client");
  mode->addAction("&Server");
  mode->addSeparator();
  mode->addAction("&Disconnect");
  menuBar->addAction("&About");
  layout->setMenuBar(menuBar);
  layout->addWidget(new QPlainTextEdit);
  layout->addWidget(new QLineEdit);
  window.resize(453, 308);
  window.show();
  return app.exec();
}
