// Compiled as the chat window's tests are: what test folders share, from tests/support/.
#include "tests/support/chat_window_fixture.h"
#include "tests/support/raw_peer.h"

int TestsSupportProbe() {
  return 0;
}
