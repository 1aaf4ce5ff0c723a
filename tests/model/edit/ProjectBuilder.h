#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/edit/Project.h"

namespace pelmorant::testing {

// Seconds as a time span (rounded to whole ticks).
inline TimeSpan Seconds(double seconds) { return TimeSpan(std::llround(seconds * 10'000'000.0)); }

// Small projects for tests: footage, tracks and segments named by short ids, times in seconds.
class ProjectBuilder {
 public:
  explicit ProjectBuilder(std::string id = "p", std::string name = "Test") {
    project_.Id = std::move(id);
    project_.Name = std::move(name);
  }

  ProjectBuilder& Video(const std::string& id, double seconds, int width = 1920, int height = 1080,
                        bool hasSound = true) {
    footage_.push_back(
        Footage{id, "/media/" + id + ".mp4", FootageKind::Video, Seconds(seconds), width, height, hasSound});
    return *this;
  }
  ProjectBuilder& Sound(const std::string& id, double seconds) {
    footage_.push_back(Footage{id, "/media/" + id + ".m4a", FootageKind::Sound, Seconds(seconds), 0, 0, true});
    return *this;
  }
  ProjectBuilder& VideoTrack(const std::string& id, bool muted = false) {
    tracks_.push_back(Track{id, TrackKind::Video, muted});
    return *this;
  }
  ProjectBuilder& AudioTrack(const std::string& id, bool muted = false) {
    tracks_.push_back(Track{id, TrackKind::Audio, muted});
    return *this;
  }
  ProjectBuilder& Piece(const std::string& id, const std::string& footageId, const std::string& trackId, double start,
                        double length, double inPoint = 0) {
    Segment segment;
    segment.Id = id;
    segment.FootageId = footageId;
    segment.TrackId = trackId;
    segment.Start = Seconds(start);
    segment.InPoint = Seconds(inPoint);
    segment.Length = Seconds(length);
    segments_.push_back(segment);
    return *this;
  }
  // Changes the last segment added.
  ProjectBuilder& With(const std::function<void(Segment&)>& change) {
    change(segments_.back());
    return *this;
  }
  ProjectBuilder& Linked(std::initializer_list<std::string> ids) {
    links_.push_back(Link{std::make_shared<const std::vector<std::string>>(ids)});
    return *this;
  }

  // The project; a list that nothing was added to stays absent.
  Project Build() const {
    Project project = project_;
    project.Footage = ListOrAbsent(footage_);
    project.Tracks = ListOrAbsent(tracks_);
    project.Segments = ListOrAbsent(segments_);
    project.Links = ListOrAbsent(links_);
    return project;
  }

 private:
  template <typename T>
  static ProjectList<T> ListOrAbsent(const std::vector<T>& items) {
    return items.empty() ? nullptr : std::make_shared<const std::vector<T>>(items);
  }

  Project project_;
  std::vector<Footage> footage_;
  std::vector<Track> tracks_;
  std::vector<Segment> segments_;
  std::vector<Link> links_;
};

// The segments' ids in list order (none for an absent list).
inline std::vector<std::string> SegmentIds(const Project& project) {
  std::vector<std::string> ids;
  if (project.Segments) {
    for (const Segment& segment : *project.Segments) ids.push_back(segment.Id);
  }
  return ids;
}

// Each link's ids, links in list order.
inline std::vector<std::vector<std::string>> LinkIds(const Project& project) {
  std::vector<std::vector<std::string>> links;
  if (project.Links) {
    for (const Link& link : *project.Links)
      links.push_back(link.Segments ? *link.Segments : std::vector<std::string>());
  }
  return links;
}

// Lists compared by content: both absent, or both present with equal elements.
template <typename T>
bool SameListContent(const ProjectList<T>& a, const ProjectList<T>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// Links compared by the ids they hold.
inline bool SameLinkContent(const ProjectList<Link>& a, const ProjectList<Link>& b) {
  if (!a || !b) return !a && !b;
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    if (!SameListContent((*a)[i].Segments, (*b)[i].Segments)) return false;
  }
  return true;
}

// Projects compared by content: the lists by their elements rather than their identity.
inline bool SameProjectContent(const Project& a, const Project& b) {
  return a.Id == b.Id && a.Name == b.Name && SameListContent(a.Footage, b.Footage) &&
         SameListContent(a.Tracks, b.Tracks) && SameListContent(a.Segments, b.Segments) &&
         SameLinkContent(a.Links, b.Links);
}

// The project with each footage's file looked for in `folder` under its own file name.
inline Project WithFilesIn(Project project, const std::filesystem::path& folder) {
  auto footage = std::make_shared<std::vector<Footage>>(*project.Footage);
  for (Footage& item : *footage) item.Path = (folder / std::filesystem::path(item.Path).filename()).string();
  project.Footage = footage;
  return project;
}

}  // namespace pelmorant::testing
