#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pelmorant {

// A 128-bit identifier in the usual four-field layout (the fields are numbers, so the text
// form reads the same on every machine).
struct Guid {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.
  std::string ToString() const { return Format(true); }

  // The same 32 digits without separators.
  std::string ToDigits() const { return Format(false); }

  friend bool operator==(const Guid&, const Guid&) = default;

 private:
  std::string Format(bool separated) const {
    std::string text;
    const auto put = [&text](std::uint64_t value, int digits) {
      for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += "0123456789abcdef"[(value >> shift) & 0xF];
    };
    const auto separator = [&] {
      if (separated) text += '-';
    };
    put(Data1, 8);
    separator();
    put(Data2, 4);
    separator();
    put(Data3, 4);
    separator();
    for (std::size_t i = 0; i < Data4.size(); ++i) {
      if (i == 2) separator();
      put(Data4[i], 2);
    }
    return text;
  }
};

// The all-zero identifier: "none" wherever an identifier is optional.
inline constexpr Guid kNoGuid{};

}  // namespace pelmorant
