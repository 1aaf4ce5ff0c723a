#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"

namespace pelmorant {

class BindMemberList;

// A small picture of the remembered target.
struct ScreenPicture {
  // 4 bytes a pixel, rows without gaps; compared by identity.
  std::shared_ptr<const std::vector<std::uint8_t>> Bgra;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "ScreenPicture";
  static constexpr std::string_view kMemberNames[] = {"Bgra", "Width", "Height"};
  auto Members() const { return std::tie(Bgra, Width, Height); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenPicture& a, const ScreenPicture& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
