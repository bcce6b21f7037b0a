// Not built: a source including its own header is no pair.
#include "control/Alpha.h"
