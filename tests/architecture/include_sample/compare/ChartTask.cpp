// A task that reaches up into the control that runs it: the fault the floors of compare/ catch.
#include "compare/ChartTask.h"
#include "compare/CompareControl.h"
