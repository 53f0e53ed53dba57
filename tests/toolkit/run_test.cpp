// Application->Run: shows the main form, runs until that form closes, then frees every form.
// Run ends the application, so this program runs it once, in its own main.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include "toolkit/forms.h"
#include "toolkit/testing/testing.h"

namespace {

int gArgc;
char** gArgv;

struct Watched : TForm {
  explicit Watched(TComponent* owner) : TForm(owner) {}
  ~Watched() override { *freed = true; }
  bool* freed = nullptr;
};

TEST(Run, EndsWhenTheMainFormClosesAndFreesEveryForm) {
  tk::InitForTests(gArgc, gArgv);
  Watched* mainForm = nullptr;
  Watched* other = nullptr;
  Application->CreateForm(mainForm);
  Application->CreateForm(other);
  bool mainFreed = false, otherFreed = false;
  mainForm->freed = &mainFreed;
  other->freed = &otherFreed;
  ASSERT_EQ(Application->MainForm(), mainForm);

  bool shownInRun = false, otherCloseEndedRun = true;
  QObject context;
  QTimer::singleShot(0, &context, [&] {
    shownInRun = mainForm->Visible();
    other->Show();
    other->Close();  // another form closing does not end the run
    QTimer::singleShot(0, &context, [&] {
      otherCloseEndedRun = false;
      tk::CloseFromTitleBar(mainForm);
    });
  });
  Application->Run();

  EXPECT_TRUE(shownInRun);
  EXPECT_FALSE(otherCloseEndedRun);
  EXPECT_TRUE(mainFreed);
  EXPECT_TRUE(otherFreed);
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_FALSE(Application->Initialized());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  gArgc = argc;
  gArgv = argv;
  return RUN_ALL_TESTS();
}
