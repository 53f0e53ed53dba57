// Widths come from the C library, which needs a UTF-8 locale, as the terminal face sets one.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
