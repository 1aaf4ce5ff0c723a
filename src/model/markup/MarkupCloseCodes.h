#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmorant {

// The codes with which the relay ends a guest's connection, and the text the guest shows.
struct MarkupCloseCodes {
  static constexpr std::int32_t kSessionEnded = 4001;
  static constexpr std::int32_t kTurnedAway = 4403;
  static constexpr std::int32_t kWrongCode = 4404;
  static constexpr std::int32_t kNoAnswer = 4408;
  static constexpr std::int32_t kFull = 4409;
  static constexpr std::int32_t kRemoved = 4410;
  static constexpr std::int32_t kAwayTooLong = 4411;
  static constexpr std::int32_t kTooManyCodes = 4429;

  // What a guest shows when it lost its connection and cannot come back.
  static constexpr std::string_view kLostText = "The connection was lost.";

  // The text of one of the eight codes above; none for any other end (another code, no code, a
  // failed transport): the connection was lost.
  static std::optional<std::string_view> Text(std::int32_t code);
};

}  // namespace pelmorant
