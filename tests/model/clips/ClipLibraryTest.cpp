#include "model/clips/ClipLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CrlfText.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::Crlf;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

DateTimeOffset Created() { return *ParseIso8601("2025-06-01T14:03:22+02:00"); }

ClipLibrary Loaded(const std::filesystem::path& folder) {
  Result<ClipLibrary> library = ClipLibrary::Load(folder);
  EXPECT_TRUE(library.Ok()) << library.Error().value_or("");
  return std::move(library).Value();
}

// A library with clips "One" (one.mp4, 450 frames) and "Two" (two.mp4, unknown length).
ClipLibrary WithTwoClips(const TempFolder& folder) {
  WriteText(folder / "one.mp4", "1");
  WriteText(folder / "two.mp4", "2");
  ClipLibrary library = Loaded(folder.Path());
  EXPECT_TRUE(library.Add("One", "one.mp4", 450, Created()).Ok());
  EXPECT_TRUE(library.Add("Two", "two.mp4", std::nullopt, Created()).Ok());
  return library;
}

std::string Entry(const std::string& id, const std::string& name, const std::string& fileName,
                  const std::string& frameCount = "null") {
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "fileName": ")" + fileName +
         R"(", "created": "2025-06-01T14:03:22+02:00", "frameCount": )" + frameCount + "}";
}

TEST(ClipLibraryTest, AFolderWithoutAnIndexIsAnEmptyLibraryAndTheFirstAddWritesVersionOne) {
  const TempFolder folder;
  const auto clips = folder / "Clips";
  ClipLibrary library = Loaded(clips);
  EXPECT_TRUE(library.Clips().empty());
  EXPECT_FALSE(std::filesystem::exists(clips));
  WriteText(clips / "a.mp4", "video");
  const Result<ClipInfo> added = library.Add("  First clip ", "a.mp4", 100, Created());
  ASSERT_TRUE(added.Ok()) << *added.Error();
  const ClipInfo& clip = added.Value();
  EXPECT_EQ(clip.Name, "First clip");
  EXPECT_EQ(clip.Id.size(), 12u);
  EXPECT_EQ(clip.Id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ReadText(clips / "clips.json"), Crlf(R"({
  "version": 1,
  "clips": [
    {
      "id": ")" + clip.Id + R"(",
      "name": "First clip",
      "fileName": "a.mp4",
      "created": "2025-06-01T14:03:22+02:00",
      "frameCount": 100,
      "duration": "00:00:03.3333333"
    }
  ]
})"));
  const ClipLibrary reloaded = Loaded(clips);
  ASSERT_EQ(reloaded.Clips().size(), 1u);
  EXPECT_EQ(reloaded.Clips()[0], clip);
}

TEST(ClipLibraryTest, DurationIsTheFrameCountAtThirtyFramesASecond) {
  ClipInfo clip;
  EXPECT_EQ(clip.Duration(), std::nullopt);
  clip.FrameCount = 450;
  EXPECT_EQ(clip.Duration(), TimeSpan(150'000'000));
  clip.FrameCount = 100;
  EXPECT_EQ(clip.Duration(), TimeSpan(33'333'333));
}

TEST(ClipLibraryTest, AStoredDurationIsIgnoredAndWrittenFromTheFrameCount) {
  const TempFolder folder;
  WriteText(folder / "clips.json", R"({"version": 1, "clips": [{"id": "abc", "name": "A", "fileName": "a.mp4",
    "frameCount": 450, "duration": "01:00:00"}]})");
  const ClipLibrary library = Loaded(folder.Path());
  ASSERT_TRUE(library.Save().Ok());
  EXPECT_NE(ReadText(folder / "clips.json").find(R"("duration": "00:00:15")"), std::string::npos);
}

TEST(ClipLibraryTest, RefusedIndexesAreReportedAndLeftByteForByte) {
  const std::string corrupt = " is corrupt: ";
  const std::string left = ". It has been left as it is.";
  const std::string versionProblem = "expected version 1 with a clips list";
  const struct {
    std::string document;
    std::string problem;
  } cases[] = {
      {R"({"version": 2, "clips": []})", versionProblem},
      {R"({"clips": []})", versionProblem},
      {R"({"version": 1})", versionProblem},
      {R"({"version": 1, "clips": null})", versionProblem},
      {R"({"version": 1, "clips": [null]})", "an empty entry"},
      {R"({"version": 1, "clips": [)" + Entry(" ", "A", "a.mp4") + "]}", "an entry without an id"},
      {R"({"version": 1, "clips": [{"name": "A", "fileName": "a.mp4"}]})", "an entry without an id"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "", "a.mp4") + "]}", "Clip abc has no name"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", "sub/a.mp4") + "]}",
       R"(Clip abc has an invalid file name "sub/a.mp4")"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", R"(sub\\a.mp4)") + "]}",
       R"(Clip abc has an invalid file name "sub\a.mp4")"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", "..") + "]}", R"(Clip abc has an invalid file name "..")"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", ".") + "]}", R"(Clip abc has an invalid file name ".")"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", "") + "]}", R"(Clip abc has an invalid file name "")"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", "a?.mp4") + "]}",
       R"(Clip abc has an invalid file name "a?.mp4")"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", "a.mp4", "-1") + "]}", "Clip abc has a negative frame count"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "A", "a.mp4") + ", " + Entry("abc", "B", "b.mp4") + "]}",
       "Clip id abc appears twice"},
      {R"({"version": 1, "clips": [)" + Entry("abc", "Name", "a.mp4") + ", " + Entry("abd", "NAME", "b.mp4") + "]}",
       R"(Clip name "NAME" appears twice)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const TempFolder folder;
    WriteText(folder / "clips.json", c.document);
    const Result<ClipLibrary> library = ClipLibrary::Load(folder.Path());
    EXPECT_EQ(library.Error(), (folder / "clips.json").string() + corrupt + c.problem + left);
    EXPECT_EQ(ReadText(folder / "clips.json"), c.document);
  }
}

TEST(ClipLibraryTest, ADamagedIndexFailsWithTheReadersMessageAndStaysUntouched) {
  const TempFolder folder;
  WriteText(folder / "clips.json", R"({"version": 1, "clips": [)");
  const Result<ClipLibrary> library = ClipLibrary::Load(folder.Path());
  ASSERT_FALSE(library.Ok());
  EXPECT_EQ(library.Error()->rfind((folder / "clips.json").string() + " is corrupt: ", 0), 0u);
  EXPECT_TRUE(library.Error()->ends_with(" It has been left as it is."));
  EXPECT_EQ(ReadText(folder / "clips.json"), R"({"version": 1, "clips": [)");
}

TEST(ClipLibraryTest, IdsDifferingInCaseLoadAndMissingFilesAreNotLookedFor) {
  const TempFolder folder;
  WriteText(folder / "clips.json",
            R"({"version": 1, "clips": [)" + Entry("abc", "A", "gone.mp4") + ", " + Entry("ABC", "B", "b.mp4") + "]}");
  const ClipLibrary library = Loaded(folder.Path());
  ASSERT_EQ(library.Clips().size(), 2u);
  EXPECT_EQ(library.PathOf(library.Clips()[0]), folder / "gone.mp4");
}

TEST(ClipLibraryTest, AddRefusesBadNamesFilesAndCounts) {
  const TempFolder folder;
  ClipLibrary library = WithTwoClips(folder);
  WriteText(folder / "three.mp4", "3");
  EXPECT_EQ(library.Add(" \t", "three.mp4", 1, Created()).Error(), "A Clip needs a name.");
  EXPECT_EQ(library.Add("oNE ", "three.mp4", 1, Created()).Error(), R"(There is already a Clip called "oNE".)");
  for (const std::string fileName : {"missing.mp4", "../three.mp4", "", "."}) {
    EXPECT_EQ(library.Add("Three", fileName, 1, Created()).Error(),
              "\"" + fileName + "\" is not a file in the Clip Library folder " + folder.Path().string() + ".");
  }
  EXPECT_EQ(library.Add("Three", "three.mp4", -1, Created()).Error(), "A Clip cannot have a negative frame count.");
  EXPECT_EQ(library.Clips().size(), 2u);
}

TEST(ClipLibraryTest, FindTrimsPrefersIdsAndMatchesNamesIgnoringCase) {
  const TempFolder folder;
  ClipLibrary library = WithTwoClips(folder);
  const ClipInfo one = library.Clips()[0];
  const ClipInfo two = library.Clips()[1];
  EXPECT_EQ(library.Find("  " + one.Id + " "), one);
  EXPECT_EQ(library.Find("tWo"), two);
  EXPECT_EQ(library.Find("   "), std::nullopt);
  EXPECT_EQ(library.Find("three"), std::nullopt);
  // A clip named like another clip's id is found by the id.
  ASSERT_TRUE(library.Rename("Two", one.Id).Ok());
  EXPECT_EQ(library.Find(one.Id)->Name, "One");
}

TEST(ClipLibraryTest, RenameKeepsNamesUniqueIgnoringCase) {
  const TempFolder folder;
  ClipLibrary library = WithTwoClips(folder);
  EXPECT_TRUE(library.Rename("one", " ONE ").Ok());
  EXPECT_EQ(library.Clips()[0].Name, "ONE");
  EXPECT_EQ(library.Rename("one", "two").Error(), R"(There is already a Clip called "two".)");
  EXPECT_EQ(library.Rename(" nothing ", "x").Error(), R"(No Clip " nothing ".)");
  EXPECT_EQ(library.Rename("Two", "").Error(), "A Clip needs a name.");
  const ClipLibrary reloaded = Loaded(folder.Path());
  EXPECT_EQ(reloaded.Clips(), library.Clips());
}

TEST(ClipLibraryTest, RemoveDeletesTheFileAndTheEntry) {
  const TempFolder folder;
  ClipLibrary library = WithTwoClips(folder);
  ASSERT_TRUE(library.Remove("One").Ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "one.mp4"));
  ASSERT_EQ(library.Clips().size(), 1u);
  EXPECT_EQ(Loaded(folder.Path()).Clips(), library.Clips());
  // A file that is already gone is no error; nothing is left beside the index.
  std::filesystem::remove(folder / "two.mp4");
  ASSERT_TRUE(library.Remove("two").Ok());
  EXPECT_TRUE(library.Clips().empty());
  EXPECT_EQ(library.Remove("two").Error(), R"(No Clip "two".)");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"clips.json"});
}

TEST(ClipLibraryTest, ImportCopiesUnderANewNameAndLeavesNothingWhenRefused) {
  const TempFolder folder, elsewhere;
  ClipLibrary library = WithTwoClips(folder);
  WriteText(elsewhere / "take.mp4", "video");
  const Result<ClipInfo> imported = library.Import(elsewhere / "take.mp4", "Take", 60, Created());
  ASSERT_TRUE(imported.Ok()) << imported.Error().value_or("");
  EXPECT_EQ(imported.Value().Name, "Take");
  EXPECT_EQ(ReadText(library.PathOf(imported.Value())), "video");
  EXPECT_EQ(library.Import(elsewhere / "take.mp4", "tAKE", 60, Created()).Error(),
            R"(There is already a Clip called "Take".)");
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
  EXPECT_EQ(library.Import(elsewhere / "take.mp4", "  ", 60, Created()).Error(), "A Clip needs a name.");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), filesBefore);
  const std::string missing = (elsewhere / "missing.mp4").string();
  const auto copyFailed = library.Import(elsewhere / "missing.mp4", "Missing", 60, Created()).Error().value_or("");
  EXPECT_EQ(copyFailed.rfind("Could not copy " + missing + " into the Clip Library: ", 0), 0u) << copyFailed;
  EXPECT_EQ(library.Clips().size(), 3u);
}

TEST(ClipLibraryTest, FailedSavesLoseNothing) {
  const TempFolder folder;
  ClipLibrary library = WithTwoClips(folder);
  const auto before = library.Clips();
  const std::string index = ReadText(folder / "clips.json");
  // The temporary file's name is taken by a folder, so every save fails.
  std::filesystem::create_directory(folder / "clips.json.tmp");
  WriteText(folder / "three.mp4", "3");
  const auto saveFailed = [&](const std::optional<std::string>& error) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Could not save " + (folder / "clips.json").string() + ": ", 0), 0u) << *error;
  };
  saveFailed(library.Add("Three", "three.mp4", 30, Created()).Error());
  saveFailed(library.Rename("One", "Uno").Error());
  saveFailed(library.Remove("One").Error());
  EXPECT_EQ(library.Clips(), before);
  EXPECT_EQ(ReadText(folder / "clips.json"), index);
  // The removed clip's file is still there, under its own name.
  EXPECT_EQ(ReadText(folder / "one.mp4"), "1");
  std::filesystem::remove(folder / "clips.json.tmp");
  ASSERT_TRUE(library.Remove("One").Ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "one.mp4"));
}

TEST(ClipLibraryTest, NewFileNamesAreRandomGuidsWithTheExtension) {
  const std::string a = ClipLibrary::NewFileName(".mp4");
  EXPECT_EQ(a.size(), 36u);
  EXPECT_TRUE(a.ends_with(".mp4"));
  EXPECT_EQ(a.substr(0, 32).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, ClipLibrary::NewFileName(".mp4"));
  EXPECT_EQ(ClipLibrary::NewFileName(".mov").substr(32), ".mov");
}

TEST(ClipLibraryTest, CheckLengthWantsOneSecond) {
  EXPECT_EQ(ClipLibrary::CheckLength(29), "The Clip is too short: 29 frames, and a Clip needs at least 30 (1 s).");
  EXPECT_EQ(ClipLibrary::CheckLength(30), std::nullopt);
  EXPECT_EQ(ClipLibrary::CheckLength(-5), "The Clip is too short: 0 frames, and a Clip needs at least 30 (1 s).");
}

TEST(ClipLibraryTest, PlainFileNamesRefuseWhatTheOriginalPlatformRefuses) {
  for (const std::string name : {"a.mp4", "clip one.mov", ".hidden"}) EXPECT_TRUE(ClipLibrary::IsPlainFileName(name)) << name;
  for (const std::string& name : std::vector<std::string>{"", " ", ".", "..", "a/b", "a\\b", "c:a", "a<b", "a>b", "a\"b",
                                                        "a|b", "a?b", "a*b", std::string("a\x01") + "b", "a\tb"}) {
    EXPECT_FALSE(ClipLibrary::IsPlainFileName(name)) << name;
  }
}

TEST(ClipLibraryTest, TextFormServesLogs) {
  ClipInfo clip{"0123456789ab", "Me", "f.mp4", Created(), 45};
  EXPECT_EQ(clip.ToString(),
            "ClipInfo { Id = 0123456789ab, Name = Me, FileName = f.mp4, Created = 2025-06-01T14:03:22+02:00, "
            "FrameCount = 45, Duration = 00:00:01.5000000 }");
}

TEST(ClipLibraryTest, CreatedComparesAsAnInstant) {
  ClipInfo a{"0123456789ab", "Me", "f.mp4", Created(), 45};
  ClipInfo b = a;
  b.Created = DateTimeOffset{Created().Ticks - 120 * kTicksPerMinute, 0};
  EXPECT_EQ(a, b);
  b.FrameCount.reset();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace pelmorant
