/*
 * Manages the heap-allocated, reference-counted byte buffers behind string values, and converts
 * doubles to integers. An empty string with no reserved room is held as a null rep, so all readers
 * must allow for null. New buffers are always built before the old one is released, so a failed
 * allocation leaves the value unchanged.
 */
#include "script/RValue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace kestrel {

namespace {

// A string with room for `reserve` bytes, or more for a longer text; never
// null, so that callers that always want one write into it without a check.
StringRep* allocate_rep(std::string_view text, std::size_t reserve) {
  const std::size_t capacity = text.size() > reserve ? text.size() : reserve;
  void* memory = std::malloc(sizeof(StringRep) + capacity + 1);
  if (memory == nullptr) throw std::bad_alloc();
  auto* rep = static_cast<StringRep*>(memory);
  rep->refs = 1;
  rep->size = static_cast<std::uint32_t>(text.size());
  rep->capacity = static_cast<std::uint32_t>(capacity);
  if (!text.empty()) std::memcpy(rep->bytes(), text.data(), text.size());
  rep->bytes()[text.size()] = '\0';
  return rep;
}

}  // namespace

StringRep* RValue::make_rep(std::string_view text, std::size_t reserve) {
  // Empty text with nothing reserved needs no buffer; the null rep stands for the empty string.
  if (text.empty() && reserve == 0) return nullptr;
  return allocate_rep(text, reserve);
}

void RValue::free_rep(StringRep* rep) {
  std::free(rep);
}

void RValue::set_text(std::string_view text) {
  // Building the copy before release keeps this correct when text views the value's own bytes.
  StringRep* fresh = make_rep(text, 0);
  release();
  kind_ = ValueKind::string;
  rep_ = fresh;
}

void RValue::append_text(std::string_view tail) {
  if (tail.empty()) return;
  // Writing in place is allowed only for an unshared buffer (one reference) with enough spare
  // room.
  if (rep_ != nullptr && rep_->refs == 1 && rep_->capacity - rep_->size >= tail.size()) {
    std::memcpy(rep_->bytes() + rep_->size, tail.data(), tail.size());
    rep_->size += static_cast<std::uint32_t>(tail.size());
    rep_->bytes()[rep_->size] = '\0';
    return;
  }
  // Doubling the room keeps a loop of appends linear overall; no room is
  // made past the longest string the operators allow.
  const std::size_t size = rep_ ? rep_->size : 0;
  const std::size_t needed = size + tail.size();
  // Example: size 10 plus tail 20 gives needed 30, so room is min(60, kMaxStringLength), at least
  // 30.
  const std::size_t room =
      needed < 16 ? 16 : std::max(needed, std::min(needed * 2, kMaxStringLength));
  StringRep* grown = allocate_rep(text(), room);
  std::memcpy(grown->bytes() + size, tail.data(), tail.size());
  grown->size = static_cast<std::uint32_t>(needed);
  grown->bytes()[needed] = '\0';
  release();
  rep_ = grown;
}

double round_half_even(double value) {
  // With the default rounding mode, nearbyint rounds ties to even, so 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(value);
}

std::int64_t round_to_int64(double value) {
  const double rounded = std::nearbyint(value);
  // A NaN input maps to zero.
  if (std::isnan(rounded)) return 0;
  // This literal rounds to 2^63 as a double, so any value at or above it clamps to the maximum.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

std::int32_t round_to_int32(double value) {
  const double rounded = std::nearbyint(value);
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace kestrel
