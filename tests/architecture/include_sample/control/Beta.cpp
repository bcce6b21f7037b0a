// Not built: Beta's source includes Alpha, whose header includes Beta.
#include "control/Alpha.h"
#include "control/Beta.h"
