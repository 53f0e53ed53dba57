// The frame that every dialog shares.
#pragma once

#include <gtest/gtest.h>

#include "toolkit/forms.h"
#include "toolkit/testing/testing.h"

// A dialog frame: a close box only, and a fixed size.
inline void ExpectDialogFrame(TForm& Form) {
  const tk::FrameHints frame = tk::Frame(&Form);
  EXPECT_FALSE(frame.minimise);
  EXPECT_FALSE(frame.maximise);
  EXPECT_TRUE(frame.close);
  EXPECT_FALSE(frame.resizable);
}
