#include "model/edit/ProjectFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "model/edit/ProjectBuilder.h"
#include "model/json/JsonFile.h"
#include "support/CrlfText.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::Crlf;
using testing::ProjectBuilder;
using testing::ReadText;
using testing::SameProjectContent;
using testing::Seconds;
using testing::TempFolder;
using testing::WriteText;

const fs::path kProjectFilesGoldenFile = fs::path(PELMORANT_TEST_FILES) / "model/edit/golden-project.json";

// Every kind of member: the links absent, a place absent and present, times with and without a
// fraction and over a day, volumes 1 and 0.5, both kinds of footage and of tracks.
Project ProjectFilesGolden() {
  return ProjectBuilder("0a1b2c3d4e5f", "Golden Project")
      .Video("f1", 65.5)
      .Sound("f2", 26 * 3600)
      .Video("f3", 3, 1280, 720, false)
      .VideoTrack("t1")
      .VideoTrack("t2", true)
      .AudioTrack("t3")
      .Piece("s1", "f1", "t1", 0, 3)
      .Piece("s2", "f3", "t2", 1.5, 2, 0.25)
      .With([](Segment& s) {
        s.Volume = 0.5;
        s.Place = PixelRect{10, 20, 480, 270};
        s.Opacity = 0.75;
        s.Silence = true;
      })
      .Piece("s3", "f2", "t3", 0, 26 * 3600)
      .Build();
}

TEST(ProjectFilesTest, AProjectIsWrittenAsTheGoldenFileAndReadsBackWithEqualContent) {
  const TempFolder folder;
  const Project project = ProjectFilesGolden();
  ASSERT_TRUE(ProjectFiles::Save(folder.Path(), project).Ok());
  EXPECT_EQ(ReadText(folder / "0a1b2c3d4e5f.json"), ReadText(kProjectFilesGoldenFile));
  EXPECT_FALSE(fs::exists(folder / "0a1b2c3d4e5f.json.tmp"));

  const ProjectFiles::Loaded loaded = ProjectFiles::LoadAll(folder.Path());
  EXPECT_TRUE(loaded.Problems.empty()) << loaded.Problems.front();
  ASSERT_EQ(loaded.Projects.size(), 1u);
  EXPECT_TRUE(SameProjectContent(loaded.Projects[0], project)) << loaded.Projects[0];
}

TEST(ProjectFilesTest, ANewProjectIsWrittenWithItsListsAsNullAndReadsBackWithThemAbsent) {
  const TempFolder folder;
  const Project project = ProjectBuilder("00aa11bb22cc", "New").Build();
  ASSERT_TRUE(ProjectFiles::Save(folder.Path(), project).Ok());
  EXPECT_EQ(ReadText(ProjectFiles::PathOf(folder.Path(), "00aa11bb22cc")), Crlf(R"({
  "version": 1,
  "project": {
    "id": "00aa11bb22cc",
    "name": "New",
    "footage": null,
    "tracks": null,
    "segments": null,
    "links": null
  }
})"));
  const ProjectFiles::Loaded loaded = ProjectFiles::LoadAll(folder.Path());
  ASSERT_EQ(loaded.Projects.size(), 1u);
  EXPECT_EQ(loaded.Projects[0], project);  // all four lists absent, so equal as records
}

struct ProjectFilesLenientCase {
  const char* Name;
  const char* Document;
  std::function<void(const Project&)> Check;
};

TEST(ProjectFilesTest, ReadingIsLenient) {
  const ProjectFilesLenientCase cases[] = {
      {"member names in other letter cases",
       R"({"VERSION": 1, "Project": {"ID": "a", "NAME": "N", "Tracks": [{"Id": "t", "KIND": "audio", "MUTED": true}]}})",
       [](const Project& p) {
         EXPECT_EQ(p.Id, "a");
         EXPECT_EQ(p.Name, "N");
         EXPECT_EQ(p.Tracks->at(0), (Track{"t", TrackKind::Audio, true}));
       }},
      {"numbers given as strings",
       R"({"version": "1", "project": {"id": "a", "name": "N", "footage": [{"id": "f", "width": "640", "height": "480"}],
           "segments": [{"id": "s", "volume": "0.5", "opacity": "0.25"}]}})",
       [](const Project& p) {
         EXPECT_EQ(p.Footage->at(0).Width, 640);
         EXPECT_EQ(p.Footage->at(0).Height, 480);
         EXPECT_EQ(p.Segments->at(0).Volume, 0.5);
         EXPECT_EQ(p.Segments->at(0).Opacity, 0.25);
       }},
      {"enumerations given as numbers",
       R"({"version": 1, "project": {"id": "a", "name": "N", "footage": [{"id": "f", "kind": 1}],
           "tracks": [{"id": "t", "kind": 1}]}})",
       [](const Project& p) {
         EXPECT_EQ(p.Footage->at(0).Kind, FootageKind::Sound);
         EXPECT_EQ(p.Tracks->at(0).Kind, TrackKind::Audio);
       }},
      {"missing members take their defaults",
       R"({"version": 1, "project": {"id": "a", "segments": [{"id": "s"}], "tracks": [{"id": "t"}]}})",
       [](const Project& p) {
         EXPECT_EQ(p.Name, "");
         EXPECT_EQ(p.Footage, nullptr);
         EXPECT_EQ(p.Links, nullptr);
         EXPECT_FALSE(p.Tracks->at(0).Muted);
         const Segment& s = p.Segments->at(0);
         EXPECT_EQ(s.Volume, 1.0);
         EXPECT_EQ(s.Opacity, 1.0);
         EXPECT_FALSE(s.Silence);
         EXPECT_EQ(s.Place, std::nullopt);
       }},
      {"unknown members and a segment's end are skipped",
       R"({"version": 1, "extra": [1, 2], "project": {"id": "a", "name": "N", "colour": "red",
           "segments": [{"id": "s", "start": "00:00:01", "length": "00:00:02", "end": "00:09:00", "more": {}}]}})",
       [](const Project& p) {
         EXPECT_EQ(p.Segments->at(0).Start, Seconds(1));
         EXPECT_EQ(p.Segments->at(0).End(), Seconds(3));
       }},
      {"a null text reads as absent",
       R"({"version": 1, "project": {"id": "a", "name": null, "segments": [{"id": "s", "footageId": null}]}})",
       [](const Project& p) {
         EXPECT_EQ(p.Name, "");
         EXPECT_EQ(p.Segments->at(0).FootageId, "");
       }},
  };
  for (const ProjectFilesLenientCase& row : cases) {
    SCOPED_TRACE(row.Name);
    const auto file = CoreJson.Describe<ProjectFiles::ProjectFile>().Read(row.Document);
    ASSERT_TRUE(file && file->Project);
    EXPECT_EQ(file->Version, 1);
    row.Check(*file->Project);
  }
}

// A valid project with the given id, to be broken by a row of the table below.
ProjectBuilder ProjectFilesValid(const std::string& id) {
  ProjectBuilder builder(id, "Valid");
  builder.Video("v", 10).Sound("a", 10).VideoTrack("main").AudioTrack("music");
  builder.Piece("s1", "v", "main", 0, 4).Piece("s2", "a", "music", 0, 4).Piece("s3", "v", "main", 4, 2, 5);
  return builder;
}

struct ProjectFilesBrokenCase {
  const char* Stem;
  // The file's text; empty to save Broken's project instead.
  std::string Text;
  std::function<Project()> Broken;
  // The problem after the path and " is corrupt: ", up to " It has been left as it is."; empty
  // when only the start of the reader's own message is known (StartsWith).
  std::string Problem;
  std::string StartsWith;
};

Project ProjectFilesChanged(const std::string& id,
                            const std::function<void(std::vector<Segment>&, std::vector<Link>&)>& change) {
  Project project = ProjectFilesValid(id).Build();
  std::vector<Segment> segments = *project.Segments;
  std::vector<Link> links = project.Links ? *project.Links : std::vector<Link>();
  change(segments, links);
  project.Segments = std::make_shared<const std::vector<Segment>>(segments);
  project.Links = std::make_shared<const std::vector<Link>>(links);
  return project;
}

ProjectList<std::string> ProjectFilesIds(std::initializer_list<std::string> ids) {
  return std::make_shared<const std::vector<std::string>>(ids);
}

TEST(ProjectFilesTest, LoadAllReportsEachBrokenFileLeavesItUnchangedAndLoadsTheGoodOnes) {
  const std::vector<ProjectFilesBrokenCase> cases = {
      {"syntax", "{\"version\": 1, ", nullptr, "", ""},
      {"null", "null", nullptr, "it holds no data.", ""},
      {"version", R"({"version": 2, "project": {"id": "version", "name": "N"}})", nullptr,
       "expected version 1 (a newer Pelmorant may have written it).", ""},
      {"noproject", R"({"version": 1, "project": null})", nullptr, "it holds no Project.", ""},
      {"copied", R"({"version": 1, "project": {"id": "original", "name": "N"}})", nullptr,
       "it holds Project original, not copied.", ""},
      {"blank", R"({"version": 1, "project": {"id": "blank", "name": " \t "}})", nullptr, "the Project has no name.",
       ""},
      {"nullname", R"({"version": 1, "project": {"id": "nullname", "name": null}})", nullptr,
       "the Project has no name.", ""},
      {"footageref", "",
       [] { return ProjectFilesChanged("footageref", [](auto& s, auto&) { s[1].FootageId = "gone"; }); },
       "Segment s2 names footage gone, which the Project does not hold.", ""},
      {"trackref", "", [] { return ProjectFilesChanged("trackref", [](auto& s, auto&) { s[1].TrackId = "gone"; }); },
       "Segment s2 names Track gone, which the Project does not hold.", ""},
      {"soundonvideo", "",
       [] { return ProjectFilesChanged("soundonvideo", [](auto& s, auto&) { s[0].FootageId = "a"; }); },
       "Segment s1 lies on a video Track but plays footage without a picture.", ""},
      {"overlap", "", [] { return ProjectFilesChanged("overlap", [](auto& s, auto&) { s[2].Start = Seconds(3.5); }); },
       "Segments s1 and s3 overlap on Track main.", ""},
      {"zerolength", "",
       [] { return ProjectFilesChanged("zerolength", [](auto& s, auto&) { s[1].Length = TimeSpan::zero(); }); },
       "Segment s2 is not longer than zero.", ""},
      {"negativein", "",
       [] { return ProjectFilesChanged("negativein", [](auto& s, auto&) { s[1].InPoint = Seconds(-1); }); },
       "Segment s2 begins before the start of its footage.", ""},
      {"pastfootage", "",
       [] { return ProjectFilesChanged("pastfootage", [](auto& s, auto&) { s[2].InPoint = Seconds(8.5); }); },
       "Segment s3 reaches past the end of its footage.", ""},
      {"overflow", "",
       [] {
         return ProjectFilesChanged("overflow", [](auto& s, auto&) { s[2].Start = TimeSpan::max() - Seconds(1); });
       },
       "Segment s3 reaches past the largest time.", ""},
      {"shortlink", "",
       [] {
         return ProjectFilesChanged("shortlink", [](auto&, auto& l) { l.push_back(Link{ProjectFilesIds({"s1"})}); });
       },
       "A Link holds fewer than two Segments.", ""},
      {"linkref", "",
       [] {
         return ProjectFilesChanged("linkref", [](auto&, auto& l) { l.push_back(Link{ProjectFilesIds({"s1", "x"})}); });
       },
       "A Link names Segment x, which the Project does not hold.", ""},
      {"twolinks", "",
       [] {
         return ProjectFilesChanged("twolinks", [](auto&, auto& l) {
           l.push_back(Link{ProjectFilesIds({"s1", "s2"})});
           l.push_back(Link{ProjectFilesIds({"s3", "s2"})});
         });
       },
       "Segment s2 is linked twice.", ""},
      {"sameid", "", [] { return ProjectFilesChanged("sameid", [](auto& s, auto&) { s[2].Id = "s1"; }); },
       "Segment s1 is listed twice.", ""},
      {"volume", "", [] { return ProjectFilesChanged("volume", [](auto& s, auto&) { s[0].Volume = 2.5; }); },
       "Segment s1 has the volume 2.5, outside 0 to 2.", ""},
      {"opacity", "", [] { return ProjectFilesChanged("opacity", [](auto& s, auto&) { s[0].Opacity = -0.5; }); },
       "Segment s1 has the opacity -0.5, outside 0 to 1.", ""},
      {"trackkind",
       R"({"version": 1, "project": {"id": "trackkind", "name": "N", "tracks": [{"id": "t", "kind": 7}]}})", nullptr,
       "Track t is of an unknown kind.", ""},
  };
  const TempFolder folder;
  for (const ProjectFilesBrokenCase& row : cases) {
    const fs::path path = ProjectFiles::PathOf(folder.Path(), row.Stem);
    if (row.Broken) {
      ASSERT_TRUE(ProjectFiles::Save(folder.Path(), row.Broken()).Ok()) << row.Stem;
    } else {
      WriteText(path, row.Text);
    }
  }
  const Project good = ProjectFilesValid("good").Linked({"s1", "s2"}).Build();
  ASSERT_TRUE(ProjectFiles::Save(folder.Path(), good).Ok());
  WriteText(folder / "good.json.tmp", "{");       // left by an interrupted save
  WriteText(folder / "notes.txt", "{");           // not a project file
  fs::create_directories(folder / "sub.json");    // a folder named like a file
  WriteText(folder / "sub" / "inner.json", "{");  // files in subfolders are not read
  std::vector<std::string> before;
  for (const ProjectFilesBrokenCase& row : cases)
    before.push_back(ReadText(ProjectFiles::PathOf(folder.Path(), row.Stem)));

  const ProjectFiles::Loaded loaded = ProjectFiles::LoadAll(folder.Path());

  ASSERT_EQ(loaded.Projects.size(), 1u);
  EXPECT_TRUE(SameProjectContent(loaded.Projects[0], good));
  const std::set<std::string> problems(loaded.Problems.begin(), loaded.Problems.end());
  EXPECT_EQ(problems.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ProjectFilesBrokenCase& row = cases[i];
    SCOPED_TRACE(row.Stem);
    const fs::path path = ProjectFiles::PathOf(folder.Path(), row.Stem);
    if (!row.Problem.empty()) {
      EXPECT_TRUE(problems.contains(JsonFile::Corrupt(path, row.Problem))) << JsonFile::Corrupt(path, row.Problem);
    } else {
      const std::string prefix = path.string() + " is corrupt: " + row.StartsWith;
      const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
        return problem.starts_with(prefix) && problem.ends_with(" It has been left as it is.");
      });
      EXPECT_TRUE(found) << prefix;
    }
    EXPECT_EQ(ReadText(path), before[i]);
  }
}

TEST(ProjectFilesTest, AMissingFolderLoadsAsNothing) {
  const TempFolder folder;
  const ProjectFiles::Loaded loaded = ProjectFiles::LoadAll(folder / "Projects");
  EXPECT_TRUE(loaded.Projects.empty());
  EXPECT_TRUE(loaded.Problems.empty());
}

TEST(ProjectFilesTest, ASaveThatCannotWriteReturnsTheWritersMessageAndLeavesTheOldFile) {
  const TempFolder folder;
  const Project project = ProjectFilesValid("aaaaaaaaaaaa").Build();
  // The folder path is a regular file: no one can write below it, root included.
  WriteText(folder / "Projects", "not a folder");
  const Result<> failed = ProjectFiles::Save(folder / "Projects", project);
  ASSERT_FALSE(failed.Ok());
  EXPECT_TRUE(
      failed.Error()->starts_with("Could not save " + (folder / "Projects" / "aaaaaaaaaaaa.json").string() + ": "))
      << *failed.Error();
  EXPECT_EQ(ReadText(folder / "Projects"), "not a folder");

  // A save over an existing file that fails leaves that file as it was.
  const fs::path projects = folder / "Good";
  ASSERT_TRUE(ProjectFiles::Save(projects, project).Ok());
  const std::string old = ReadText(ProjectFiles::PathOf(projects, project.Id));
  fs::create_directories(ProjectFiles::PathOf(projects, project.Id).string() +
                         ".tmp");  // the temporary file cannot be made
  Project renamed = project;
  renamed.Name = "Renamed";
  EXPECT_FALSE(ProjectFiles::Save(projects, renamed).Ok());
  EXPECT_EQ(ReadText(ProjectFiles::PathOf(projects, project.Id)), old);
}

TEST(ProjectFilesTest, DeleteRemovesTheFileAcceptsAMissingOneAndFailsInAMissingFolder) {
  const TempFolder folder;
  const Project project = ProjectFilesValid("bbbbbbbbbbbb").Build();
  ASSERT_TRUE(ProjectFiles::Save(folder.Path(), project).Ok());
  EXPECT_TRUE(ProjectFiles::Delete(folder.Path(), project.Id).Ok());
  EXPECT_FALSE(fs::exists(ProjectFiles::PathOf(folder.Path(), project.Id)));
  EXPECT_TRUE(ProjectFiles::Delete(folder.Path(), project.Id).Ok());

  const Result<> missingFolder = ProjectFiles::Delete(folder / "Projects", project.Id);
  ASSERT_FALSE(missingFolder.Ok());
  EXPECT_EQ(*missingFolder.Error(),
            "Could not delete " + (folder / "Projects" / "bbbbbbbbbbbb.json").string() + ": No such file or directory");

  fs::create_directories(ProjectFiles::PathOf(folder.Path(), "cccccccccccc"));  // only files are deleted
  EXPECT_TRUE(ProjectFiles::Delete(folder.Path(), "cccccccccccc").Error()->starts_with("Could not delete "));
  EXPECT_TRUE(fs::is_directory(ProjectFiles::PathOf(folder.Path(), "cccccccccccc")));
}

TEST(ProjectFilesTest, NewIdsAreTwelveLowerCaseHexadecimalDigits) {
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    const std::string id = ProjectFiles::NewId();
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 100u);
}

}  // namespace
}  // namespace pelmorant
