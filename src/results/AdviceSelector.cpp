/*
 * Picks one line of advice from the three test scores. Each score becomes a need level through
 * fixed thresholds, and a slower score gets a higher level. The component with the greatest level
 * gets the message of that level, or the all-clear line is returned when every level is zero. Ties
 * are broken by lowering levels before the components are compared.
 */
#include "results/AdviceSelector.h"

#include <array>
#include <cstdlib>

#include "base/Verify.h"

namespace keldoran {
namespace {

constexpr std::string_view kAllClear = "This system is configured for optimal speed.";

// The array index is the need level; messageFor never reads index 0, since it returns an empty
// view for levels of zero or below.
constexpr std::array<std::string_view, 4> kProcessorAdvice = {
    "", "You could buy a faster CPU for optimal speed.",
    "You need a faster CPU for improved performances.", "You really need to buy a faster CPU!"};
constexpr std::array<std::string_view, 4> kVideoAdvice = {
    "", "The Video Card should be a little faster.",
    "The Video Card slows the overall system speed.", "The Video Card must be changed!"};
constexpr std::array<std::string_view, 3> kDiskAdvice = {
    "", "The Hard Disk Drive is a bit too slow.", "You should buy a faster Hard Disk Drive."};

// A bound value belongs to the range above it, so a slower score never gets milder advice.
int processorNeed(float cpu) {
  if (cpu < 400.0f) return 3;
  if (cpu < 700.0f) return 2;
  if (cpu < 1000.0f) return 1;
  return 0;
}

int videoNeed(float video) {
  if (video < 300.0f) return 3;
  if (video < 500.0f) return 2;
  if (video < 800.0f) return 1;
  return 0;
}

int diskNeed(float disk) {
  if (disk < 250.0f) return 2;
  if (disk < 500.0f) return 1;
  return 0;
}

template <std::size_t Size>
std::string_view messageFor(const std::array<std::string_view, Size>& messages, int level) {
  // Adjusted levels can drop below zero, so only positive levels index the table.
  return level > 0 ? messages[static_cast<std::size_t>(level)] : std::string_view{};
}

}  // namespace

std::string_view adviceFor(float cpu, float video, float disk) {
  const int processor = processorNeed(cpu);
  int videoCard = videoNeed(video);
  int hardDisk = diskNeed(disk);
  // All three levels must be zero for the all-clear line; one positive level selects a message
  // instead.
  if (processor == 0 && videoCard == 0 && hardDisk == 0) return kAllClear;

  // Ties go to the processor first, then to the video card.
  if (processor == videoCard) --videoCard;
  // Example: scores 500, 450 and 200 give levels 2, 2 and 2; these steps lower video to 1, then
  // disk to 1, then disk to 0, so the processor's level-2 message wins.
  if (processor == hardDisk) --hardDisk;
  // Example: scores 1200, 600 and 400 give levels 0, 1 and 1; only this step applies, so disk
  // drops to 0 and video's level-1 message wins.
  if (videoCard == hardDisk) --hardDisk;

  if (processor > videoCard && processor > hardDisk) return messageFor(kProcessorAdvice, processor);
  if (videoCard > processor && videoCard > hardDisk) return messageFor(kVideoAdvice, videoCard);
  if (hardDisk > processor && hardDisk > videoCard) return messageFor(kDiskAdvice, hardDisk);
  verifyNotReached("the tie adjustments leave exactly one level strictly greatest");
}

}  // namespace keldoran
