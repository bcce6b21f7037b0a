/*
 * Keeps a Fenwick tree over the ranks of a fixed ascending list, each node holding the count, sum
 * and sum of squares of members in its range. insert walks up from a rank, prefix sums walk down,
 * and orderStatistic descends by powers of two. The tree is 1-based, so rank r sits at node r + 1
 * and node 0 stays empty. The span is only viewed, so the list must outlive the object and stay
 * sorted.
 */
#include "figures/RankedSums.h"

#include <algorithm>

namespace keldoran {

RankedSums::RankedSums(std::span<const double> ascending)
    : ascending_(ascending), tree_(ascending.size() + 1) {
  while (highestPowerOfTwo_ * 2 <= ascending.size()) highestPowerOfTwo_ *= 2;
}

void RankedSums::clear() {
  std::fill(tree_.begin(), tree_.end(), Sums{});
  size_ = 0;
}

void RankedSums::insert(std::size_t rank) {
  const double value = ascending_[rank];
  // node & (~node + 1) is the lowest set bit: from node 6 it adds 2, reaching 8. Inserting a rank
  // twice counts it twice.
  for (std::size_t node = rank + 1; node < tree_.size(); node += node & (~node + 1)) {
    tree_[node].count += 1.0;
    tree_[node].sum += value;
    tree_[node].sumOfSquares += value * value;
  }
  ++size_;
}

double RankedSums::orderStatistic(std::size_t order) const {
  // Descends the tree by powers of two to the last position holding at most `order` members.
  std::size_t position = 0;
  double remaining = static_cast<double>(order);
  for (std::size_t step = highestPowerOfTwo_; step > 0; step /= 2) {
    const std::size_t next = position + step;
    // With members at ranks 1 and 3 and order 1, the descent stops at position 3, whose prefix
    // holds one member, and returns the value at rank 3.
    if (next < tree_.size() && tree_[next].count <= remaining) {
      position = next;
      remaining -= tree_[next].count;
    }
  }
  return ascending_[position];
}

RankedSums::Sums RankedSums::sumsBelowRank(std::size_t rank) const {
  Sums sums;
  for (std::size_t node = rank; node > 0; node -= node & (~node + 1)) {
    sums.count += tree_[node].count;
    sums.sum += tree_[node].sum;
    sums.sumOfSquares += tree_[node].sumOfSquares;
  }
  return sums;
}

RankedSums::Sums RankedSums::sumsWithin(double low, double high) const {
  const auto first = std::lower_bound(ascending_.begin(), ascending_.end(), low);
  const auto last = std::upper_bound(first, ascending_.end(), high);
  // lower_bound gives the first rank at or above low and upper_bound the first above high, so all
  // duplicates of either end are counted; the two prefix sums subtract to the members between.
  const Sums upTo = sumsBelowRank(static_cast<std::size_t>(last - ascending_.begin()));
  const Sums below = sumsBelowRank(static_cast<std::size_t>(first - ascending_.begin()));
  return {upTo.count - below.count, upTo.sum - below.sum, upTo.sumOfSquares - below.sumOfSquares};
}

}  // namespace keldoran
