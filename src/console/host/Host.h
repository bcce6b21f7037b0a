#pragma once

#include "console/host/CommandLauncher.h"
#include "console/host/Display.h"
#include "console/host/HostClock.h"
#include "console/host/KeySource.h"
#include "console/host/ProcessorMeter.h"

namespace keldoran {

// The host services a Console runs on.
struct Host {
  Display& display;
  KeySource& keys;
  HostClock& clock;
  CommandLauncher& commands;
  ProcessorMeter& processors;
};

}  // namespace keldoran
