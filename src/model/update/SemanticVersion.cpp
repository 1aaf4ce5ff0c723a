#include "model/update/SemanticVersion.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace pelmorant {
namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsIdentifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part without leading zeros that fits 64 bits.
std::optional<std::uint64_t> VersionNumber(std::string_view text) {
  if (!IsDigits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> DotParts(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Numeric identifiers compare as numbers and below alphanumeric ones, which compare as text.
std::strong_ordering CompareIdentifiers(const std::string& a, const std::string& b) {
  const bool numberA = IsDigits(a);
  const bool numberB = IsDigits(b);
  if (numberA && numberB) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (numberA != numberB) return numberA ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::Parse(std::string_view text) {
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (const std::string_view part : DotParts(text.substr(plus + 1))) {
      if (!IsIdentifier(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const std::string_view part : DotParts(text.substr(dash + 1))) {
      if (!IsIdentifier(part) || (IsDigits(part) && part.size() > 1 && part.front() == '0')) return std::nullopt;
      version.PreRelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> numbers = DotParts(text);
  if (numbers.size() != 3) return std::nullopt;
  const auto major = VersionNumber(numbers[0]);
  const auto minor = VersionNumber(numbers[1]);
  const auto patch = VersionNumber(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.Major = *major;
  version.Minor = *minor;
  version.Patch = *patch;
  return version;
}

std::string SemanticVersion::Text() const {
  std::string text = std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch);
  for (std::size_t i = 0; i < PreRelease.size(); ++i) text += (i == 0 ? "-" : ".") + PreRelease[i];
  return text;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto c = std::tie(a.Major, a.Minor, a.Patch) <=> std::tie(b.Major, b.Minor, b.Patch); c != 0) return c;
  // A release ranks above its pre-releases.
  if (a.PreRelease.empty() != b.PreRelease.empty()) {
    return a.PreRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  for (std::size_t i = 0; i < std::min(a.PreRelease.size(), b.PreRelease.size()); ++i) {
    if (const auto c = CompareIdentifiers(a.PreRelease[i], b.PreRelease[i]); c != 0) return c;
  }
  return a.PreRelease.size() <=> b.PreRelease.size();
}

}  // namespace pelmorant
