// Compiled as the chat window's tests are, this must not build: a header of another test folder
// is that folder's own; what folders share lies in tests/support/.
#include "tests/protocol/session_fixture.h"

int TestsCrossingProbe() {
  return 0;
}
