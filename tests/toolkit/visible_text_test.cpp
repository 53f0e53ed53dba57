// The window's side of what every control shows of the program's texts (the terminal's side is
// tests/toolkit/tui/visible_text_face_test.cpp, on the same table): read from the Qt widgets
// offscreen, as they draw it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "tests/toolkit/visible_text_cases.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/guard.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"
#include "toolkit/testing/testing.h"

namespace {

std::string Utf8(const QString& Text) {
  return tk::FromQString(Text);
}

// The title the platform's window gets, with Qt's placeholders already resolved.
std::string WindowTitle(TForm* Form) {
  QWidget* window = tk::qt::WidgetOf(Form);
  return Utf8(window->windowHandle() ? window->windowHandle()->title() : QString());
}

std::string PanelText(TStatusBar* Bar) {
  const auto labels = tk::qt::WidgetOf(Bar)->findChildren<QLabel*>();
  return labels.isEmpty() ? std::string() : Utf8(labels.front()->text());
}

TEST(VisibleText, EveryControlOfTheWindowShowsTheMarks) {
  visible::Controls c;
  c.Make();
  c.form->Show();
  c.dialog->Show();
  for (const visible::Case& v : visible::Cases()) {
    c.Set(v.text);
    tk::ProcessEvents();
    const std::string& s = v.shown;
    EXPECT_EQ(WindowTitle(c.form), "form " + s) << v.name;
    EXPECT_EQ(WindowTitle(c.dialog), "dialog " + s) << v.name;
    EXPECT_EQ(Utf8(tk::qt::WidgetAs<QLabel>(c.label)->text()), "label " + s) << v.name;
    EXPECT_EQ(Utf8(tk::qt::WidgetAs<QPushButton>(c.button)->text()), "button " + s) << v.name;
    EXPECT_EQ(Utf8(tk::qt::WidgetAs<QCheckBox>(c.box)->text()), "box " + s) << v.name;
    EXPECT_EQ(Utf8(tk::qt::WidgetAs<QTabWidget>(c.sheet->PageControl())->tabText(0)), "tab " + s)
        << v.name;
    EXPECT_EQ(Utf8(tk::qt::ActionOf(c.title)->text()), "&menu " + s) << v.name;
    EXPECT_EQ(Utf8(tk::qt::ActionOf(c.item)->text()), "item " + s) << v.name;
    EXPECT_EQ(PanelText(c.bar), "panel " + s) << v.name;
  }
  c.dialog->Hide();
  delete c.dialog;
  delete c.form;
}

// The window's own error box, with the test seam's recording box put aside.
TEST(VisibleText, TheErrorBoxShowsTheMarksAndNoMarkup) {
  const tk::ErrorBoxFn recording = tk::SetErrorBox(nullptr);
  for (const visible::Case& v : visible::Cases()) {
    std::string title, message;
    bool plain = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      title = Utf8(box->windowHandle() ? box->windowHandle()->title() : QString());
      message = Utf8(box->text());
      plain = box->textFormat() == Qt::PlainText;
      box->accept();
    });
    tk::ws::Current()->ShowErrorBox("title " + v.text, "<b>message</b> " + v.text);
    EXPECT_EQ(title, "title " + v.shown) << v.name;
    EXPECT_EQ(message, "<b>message</b> " + v.shown) << v.name;
    EXPECT_TRUE(plain) << v.name;
  }
  tk::SetErrorBox(recording);
}

}  // namespace
