// Not built: a word that reaches up into control/, which the include check must refuse.
#pragma once

#include "control/Alpha.h"
