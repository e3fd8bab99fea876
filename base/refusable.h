// The one shape of a step that may be refused: it gives its value, or the
// refusal that says why there is none, in one value. No flag beside an
// out-parameter, and no missing value without its reason.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vsx {

// A refusal on its way to the `Refusable` that the step gives.
template <typename Why>
struct RefusedWith {
  Why why;
};
template <typename Why>
RefusedWith<Why> Refused(Why why) {
  return {std::move(why)};
}

template <typename Value, typename Refusal = std::string>
class Refusable {
 public:
  Refusable(Value value) : held_(std::in_place_index<0>, std::move(value)) {}
  template <typename Why>
  Refusable(RefusedWith<Why> refused) : held_(std::in_place_index<1>, std::move(refused.why)) {}

  explicit operator bool() const { return held_.index() == 0; }
  const Value& operator*() const& { return std::get<0>(held_); }
  Value& operator*() & { return std::get<0>(held_); }
  Value&& operator*() && { return std::get<0>(std::move(held_)); }
  const Value* operator->() const { return &std::get<0>(held_); }
  Value* operator->() { return &std::get<0>(held_); }
  // Why it was refused; only where it was.
  const Refusal& Why() const { return std::get<1>(held_); }

 private:
  std::variant<Value, Refusal> held_;
};

// The value of a step that gives nothing but that it was done.
struct Done {};

}  // namespace vsx
