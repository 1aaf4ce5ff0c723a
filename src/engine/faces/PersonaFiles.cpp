#include "engine/faces/PersonaFiles.h"

#include "model/data/AppDataFolder.h"

namespace pelmorant {

PersonaFiles PersonaFiles::Default() { return PersonaFiles(AppDataFolder::Default() / "FaceAi"); }

}  // namespace pelmorant
