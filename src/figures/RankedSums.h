#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace keldoran {

// A growing subset of a fixed list of values, kept by rank: its size, its k-th smallest value and
// the count, sum and sum of squares of its members between two values, each in a logarithm of the
// list's length, so a segment's robust cost is cheap however the segment was built.
class RankedSums {
 public:
  explicit RankedSums(std::span<const double> ascending);

  void clear();
  // Adds the value at `rank` of the ascending list.
  void insert(std::size_t rank);
  std::size_t size() const { return size_; }
  // The member of 0-based order `order` among the members.
  double orderStatistic(std::size_t order) const;

  struct Sums {
    double count = 0.0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
  };
  // Of the members from `low` to `high`, both included.
  Sums sumsWithin(double low, double high) const;

 private:
  Sums sumsBelowRank(std::size_t rank) const;

  std::span<const double> ascending_;
  std::vector<Sums> tree_;
  std::size_t size_ = 0;
  std::size_t highestPowerOfTwo_ = 1;
};

}  // namespace keldoran
