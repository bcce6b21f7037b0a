// Not built: a back-end may use the host interfaces but not reach up into the Console service.
#pragma once

#include "console/Console.h"
#include "host/Display.h"
