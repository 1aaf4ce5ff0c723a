#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/core/Result.h"

namespace pelmorant {

// The starter pets: folders that each hold a pet's "pet.json" and its clips, installed by copy
// into the engine's pets folder.
namespace PetLibrary {

// The names of the folder's direct subfolders that hold a file "pet.json", sorted ordinally;
// empty when the folder does not exist or cannot be read.
std::vector<std::string> Starters(const std::filesystem::path& folder);

// The starters among an add-on's file paths ('/'-separated): the top-level folders that hold
// "pet.json" directly, sorted ordinally. Deeper paths and other files are ignored.
std::vector<std::string> Starters(const std::vector<std::string>& paths);

// Copies the files of the starter `name` into petsFolder/name (created when missing) and gives
// the installed "pet.json". Only a name that Starters lists is taken, so no name can reach
// outside either folder. Each file goes in under a new name and is renamed over the old one,
// so an engine that is reading the pet's clips keeps reading whole files.
Result<std::string> Install(const std::filesystem::path& startersFolder, const std::string& name,
                            const std::filesystem::path& petsFolder);

// The name with its first code point upper-cased ("walkLeft" gives "WalkLeft").
std::string Title(const std::string& name);

}  // namespace PetLibrary
}  // namespace pelmorant
