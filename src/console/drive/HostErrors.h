#pragma once

#include "base/ErrorCode.h"

namespace keldoran {

// A refusal by the host for an operation on a name; notFound is that operation's own kind.
ErrorCode refusalOf(int error, ErrorCode notFound);
// A failure while moving bytes to or from an open file.
ErrorCode transferFailureOf(int error);

}  // namespace keldoran
