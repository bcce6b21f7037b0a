#pragma once

#include "host/CommandLauncher.h"
#include "host/Display.h"
#include "host/HostClock.h"
#include "host/KeySource.h"
#include "host/ProcessorMeter.h"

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
