// The main of a test program that drives forms: Qt's offscreen platform, Application ready,
// every form and Qt freed before the program ends.
#include <gtest/gtest.h>

#include "toolkit/testing/testing.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  tk::InitForTests(argc, argv);
  const int rc = RUN_ALL_TESTS();
  tk::FinishTests();
  return rc;
}
