#include "move_plan.h"

#include <algorithm>
#include <map>

namespace zu {
namespace {

// A union of byte ranges kept as disjoint [begin, end) pieces.
class RangeSet {
 public:
  void add(std::uint64_t begin, std::uint64_t end) {
    if (begin >= end) return;
    auto it = ranges_.upper_bound(begin);
    if (it != ranges_.begin() && std::prev(it)->second >= begin) {
      --it;
      begin = it->first;
    }
    while (it != ranges_.end() && it->first <= end) {
      end = std::max(end, it->second);
      it = ranges_.erase(it);
    }
    ranges_.emplace(begin, end);
  }

  [[nodiscard]] bool intersects(std::uint64_t begin, std::uint64_t end) const {
    if (begin >= end) return false;
    auto it = ranges_.lower_bound(end);  // first piece starting at or after end
    return it != ranges_.begin() && std::prev(it)->second > begin;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> ranges_;
};

bool same_shift(const GrfMove& a, const GrfMove& b) { return a.to - a.from == b.to - b.from; }  // modulo 2^64

// Joins moves that are neighbours in the new layout and shift alike.
std::vector<GrfMove> join_neighbours(std::vector<GrfMove> moves) {
  std::sort(moves.begin(), moves.end(), [](const GrfMove& a, const GrfMove& b) { return a.to < b.to; });
  std::vector<GrfMove> joined;
  for (const auto& m : moves) {
    if (!joined.empty()) {
      GrfMove& last = joined.back();
      if (last.to + last.slot == m.to && same_shift(last, m) && m.from >= last.from + last.length) {
        last.length = m.from + m.length - last.from;
        last.slot += m.slot;
        continue;
      }
    }
    joined.push_back(m);
  }
  return joined;
}

}  // namespace

std::optional<std::vector<GrfMove>> order_moves(std::vector<GrfMove> moves) {
  std::erase_if(moves, [](const GrfMove& m) { return m.from == m.to || m.length == 0; });
  moves = join_neighbours(std::move(moves));

  std::vector<GrfMove> plan;
  plan.reserve(moves.size());
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    if (it->to > it->from) plan.push_back(*it);
  }
  for (const auto& m : moves) {
    if (m.to < m.from) plan.push_back(m);
  }

  // Check: a move's destination must miss the sources of every later move.
  RangeSet later_sources;
  for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
    if (later_sources.intersects(it->to, it->to + it->length)) return std::nullopt;
    later_sources.add(it->from, it->from + it->length);
  }
  return plan;
}

}  // namespace zu
