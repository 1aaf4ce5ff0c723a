#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "model/photo/PhotoOutput.h"

namespace pelmorant {

// Free names for saved pictures and Snapshots.
class PhotoSaveName {
 public:
  // The endless candidates folder/stem + ext, then folder/stem-2 + ext, -3 and so on, made one
  // at a time as they are read. An iterator holds its own copy of the parts, so it outlives the
  // range it came from.
  class Candidates {
   public:
    struct Parts {
      std::filesystem::path Folder;
      std::string Stem;
      std::string Extension;
    };

    class Iterator {
     public:
      using value_type = std::filesystem::path;
      using difference_type = std::ptrdiff_t;

      Iterator() = default;
      explicit Iterator(Parts parts) : parts_(std::move(parts)) {}
      std::filesystem::path operator*() const;
      Iterator& operator++() {
        ++number_;
        return *this;
      }
      void operator++(int) { ++number_; }
      friend bool operator==(const Iterator&, std::unreachable_sentinel_t) { return false; }

     private:
      Parts parts_;
      std::int64_t number_ = 1;
    };

    explicit Candidates(Parts parts) : parts_(std::move(parts)) {}
    Iterator begin() const { return Iterator(parts_); }
    std::unreachable_sentinel_t end() const { return {}; }

   private:
    Parts parts_;
  };

  static Candidates Numbered(std::filesystem::path folder, std::string stem, std::string extension);

  // The first candidate of Numbered(the picture's folder, its stem + "-edited", the format's
  // extension) that is not taken and is not the opened picture itself (paths compared exactly).
  static std::filesystem::path Next(const std::filesystem::path& opened, PhotoFormat format,
                                    const std::function<bool(const std::filesystem::path&)>& taken);
};

}  // namespace pelmorant
