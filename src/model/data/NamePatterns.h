#pragma once

#include <string_view>

namespace pelmorant {

// Three name forms, each tested against a whole text: case-sensitive, the same in every locale.

// ^[A-Za-z0-9_-][A-Za-z0-9._-]*$: a plain folder name, never empty, never "." or "..", never
// beginning with a dot.
struct FolderName {
  static bool IsMatch(std::string_view text);
};

// ^[0-9a-fA-F]{64}$: a SHA-256 digest in hexadecimal digits of either case.
struct Sha256Hex {
  static bool IsMatch(std::string_view text);
};

// ^drag-[0-9]{19}-[0-9a-f]{32}$: a drag-out folder of the photo editor: "drag-", a tick count of
// 19 digits, "-", and a GUID as 32 lower-case hexadecimal digits.
struct DragFolder {
  static bool IsMatch(std::string_view text);
};

}  // namespace pelmorant
