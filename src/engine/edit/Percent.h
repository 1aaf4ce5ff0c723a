#pragma once

#include <functional>

namespace pelmorant {

// A progress sink of fractions from 0 to 1, as long media jobs report to their callers.
using FractionProgress = std::function<void(double)>;

// Turns progress in percent into fractions for the wrapped sink.
class Percent {
 public:
  explicit Percent(FractionProgress inner) : inner_(std::move(inner)) {}

  // Reports percent / 100, held within 0 .. 1 (NaN reads as 0), to the wrapped sink.
  void Report(double percent) const;

 private:
  FractionProgress inner_;
};

}  // namespace pelmorant
