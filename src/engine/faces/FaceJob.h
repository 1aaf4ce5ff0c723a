#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/faces/FaceCue.h"

namespace pelmorant {

// One pet on the picture that needs the user's face.
struct FaceJob {
  std::string Id;
  // The pet follows the face.
  bool Follows = false;
  // The pet reacts to face cues, by its table from cue to action name.
  bool Reacts = false;
  std::shared_ptr<const std::map<FaceCue, std::string>> Reactions =
      std::make_shared<const std::map<FaceCue, std::string>>();
  // The pet lives on the user.
  bool Climbs = false;

  bool Moves() const { return Follows || Climbs; }

  friend bool operator==(const FaceJob&, const FaceJob&) = default;
};

using FaceJobs = std::vector<FaceJob>;

// Where the overlays hand their face jobs: face sensing, which also says whether it can run at
// all (the jobs are none while it cannot).
class IFaceJobs {
 public:
  virtual ~IFaceJobs() = default;
  virtual bool Available() = 0;
  // The new jobs, called under the overlay lock each time they are made again.
  virtual void JobsChanged(std::shared_ptr<const FaceJobs> jobs) = 0;
};

}  // namespace pelmorant
