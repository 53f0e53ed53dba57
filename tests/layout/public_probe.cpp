// Compiled as the windows are: every layer below them by its own folder, the toolkit by its
// public headers.
#include "base/sysutils.h"
#include "cipher/Blowfish.h"
#include "protocol/connection.h"
#include "toolkit/forms.h"
#include "toolkit/router.h"
#include "toolkit/stdctrls.h"

int WindowsPublicProbe() {
  return StrToInt("1");
}
