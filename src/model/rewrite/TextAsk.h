#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// One question to the language model.
struct TextAsk {
  std::string System;
  std::string User;
  // The most tokens the answer may have.
  std::int32_t MaxTokens = 0;
  double Temperature = 0;
  // The longest the request may take, from sending to the end of reading the reply.
  TimeSpan Limit{};

  static constexpr std::string_view kRecordName = "TextAsk";
  static constexpr std::string_view kMemberNames[] = {"System", "User", "MaxTokens", "Temperature", "Limit"};
  auto Members() const { return std::tie(System, User, MaxTokens, Temperature, Limit); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const TextAsk& a, const TextAsk& b) { return RecordEquals(a, b); }
};

// The language model's answer.
struct TextAnswer {
  // The first choice's message content; empty when there is none.
  std::string Text;
  // The model stopped because the answer reached its most tokens.
  bool CutOff = false;

  static constexpr std::string_view kRecordName = "TextAnswer";
  static constexpr std::string_view kMemberNames[] = {"Text", "CutOff"};
  auto Members() const { return std::tie(Text, CutOff); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const TextAnswer& a, const TextAnswer& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
