#pragma once

namespace pelmorant {

// The Persona service: an animated portrait standing in for the camera. This system offers none,
// so nothing implements it and the main view model always runs without one.
class IPersona {
 public:
  virtual ~IPersona() = default;
};

}  // namespace pelmorant
