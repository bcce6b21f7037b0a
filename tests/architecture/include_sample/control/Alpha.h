// Not built: Alpha's header includes Beta's, and Beta's source includes Alpha: a pair.
#pragma once

#include "control/Beta.h"
