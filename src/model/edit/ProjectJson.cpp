/*
 * Maps the project records to their JSON member names, one description per record type. The quoted
 * names are the file format: a C++ member can be renamed freely, but a changed quoted name makes
 * existing files lose that value to its default. Each description is a function-local static,
 * built once on first use and valid until the program ends, so returning a reference is sound.
 */
#include "model/edit/Project.h"
#include "model/json/JsonRecord.h"
#include "model/json/PixelRectJson.h"

namespace pelmorant {

const JsonRecord<Footage>& DescribeJson(JsonTag<Footage>) {
  // A file without "length" yields zero-length footage, and ProjectRules then refuses any segment
  // that plays it.
  static const auto record = JsonRecord<Footage>()
                                 .Member("id", &Footage::Id)
                                 .Member("path", &Footage::Path)
                                 .Member("kind", &Footage::Kind)
                                 .Member("length", &Footage::Length)
                                 .Member("width", &Footage::Width)
                                 .Member("height", &Footage::Height)
                                 .Member("hasSound", &Footage::HasSound);
  return record;
}

const JsonRecord<Track>& DescribeJson(JsonTag<Track>) {
  static const auto record =
      JsonRecord<Track>().Member("id", &Track::Id).Member("kind", &Track::Kind).Member("muted", &Track::Muted);
  return record;
}

const JsonRecord<Segment>& DescribeJson(JsonTag<Segment>) {
  // Without "volume" or "opacity" a segment gets the factor 1.0, and without "place" it gets the
  // default place.
  static const auto record = JsonRecord<Segment>()
                                 .Member("id", &Segment::Id)
                                 .Member("footageId", &Segment::FootageId)
                                 .Member("trackId", &Segment::TrackId)
                                 .Member("start", &Segment::Start)
                                 .Member("inPoint", &Segment::InPoint)
                                 .Member("length", &Segment::Length)
                                 .Member("volume", &Segment::Volume)
                                 .Member("place", &Segment::Place)
                                 .Member("opacity", &Segment::Opacity)
                                 .Member("silence", &Segment::Silence);
  return record;
}

const JsonRecord<Link>& DescribeJson(JsonTag<Link>) {
  // A link without "segments" loads with a null list, which the rules refuse as fewer than two.
  static const auto record = JsonRecord<Link>().Member("segments", &Link::Segments);
  return record;
}

const JsonRecord<Project>& DescribeJson(JsonTag<Project>) {
  // An absent list stays null and reads as empty, so a project with only an id and a name is
  // valid.
  static const auto record = JsonRecord<Project>()
                                 .Member("id", &Project::Id)
                                 .Member("name", &Project::Name)
                                 .Member("footage", &Project::Footage)
                                 .Member("tracks", &Project::Tracks)
                                 .Member("segments", &Project::Segments)
                                 .Member("links", &Project::Links);
  return record;
}

}  // namespace pelmorant
