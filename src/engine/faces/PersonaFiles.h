#pragma once

#include <filesystem>

namespace pelmorant {

// The folders of the face and Persona models under the application's data folder.
class PersonaFiles {
 public:
  explicit PersonaFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The data folder + "FaceAi".
  static PersonaFiles Default();

  const std::filesystem::path& Folder() const { return folder_; }
  // The folder + "models": the "face" add-on's models.
  std::filesystem::path Models() const { return folder_ / "models"; }

 private:
  std::filesystem::path folder_;
};

}  // namespace pelmorant
