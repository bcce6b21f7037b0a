#pragma once

namespace keldoran {

// What a history is opened for. Reading never makes the file, its folder or its tables: a missing
// file, or one without tables, holds no runs; only a history of an older schema is written, once,
// to bring it up to date.
enum class HistoryAccess { Record, Read };

}  // namespace keldoran
