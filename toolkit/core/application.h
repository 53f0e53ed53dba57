// How TApplication::Initialize hands the core the widget set of the chosen face; inside the
// toolkit only.
#pragma once

#include <memory>

#include "toolkit/core/widgetset.h"
#include "toolkit/forms.h"

namespace tk::core {

// Keeps the widget set as ws::Current() until Finalize, and Face as Application->Face().
void StartApplication(TFace Face, std::unique_ptr<ws::WidgetSet> WidgetSet);

}  // namespace tk::core

namespace tk::core {

// Makes WidgetSet the one that ws::Current() returns; nullptr ends it.
void InstallWidgetSet(std::unique_ptr<ws::WidgetSet> WidgetSet);

}  // namespace tk::core
