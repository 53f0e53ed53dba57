// Compiled as the windows are, this must not build: the widget-set interface is the toolkit's own.
#include "toolkit/core/widgetset.h"

int WindowsPrivateProbe() {
  return 0;
}
