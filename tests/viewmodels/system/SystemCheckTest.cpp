/*
 * Checks how measured facts about a computer become verdicts, rows and the notice that sums them
 * up. Most tests start from a roomy computer, change one or two facts and compare whole sentences,
 * so wording, rounding and units are all part of what is pinned down. The last test runs the
 * measurement itself, on control group files written to a temporary folder and a models folder
 * that does not exist.
 */
#include "viewmodels/system/SystemCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/Files.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::TempFolder;
using testing::WriteText;

// Memory is counted in binary units but shown as GB, so 64 * kGiB reads as 64 GB. Download and
// disk sizes are decimal, so 1,280,000,000 bytes reads as 1.3 GB.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// A computer on which everything runs: plenty of memory and space, every model there.
SystemFacts RoomyComputer() { return SystemFacts{.MemoryBytes = 64 * kGiB, .FreeDiskBytes = 1'000'000'000'000}; }

// The result refers into the given vector, so the caller has to keep that vector in a variable for
// as long as the row is used.
const SystemVerdict& Row(const std::vector<SystemVerdict>& rows, const std::string& feature) {
  for (const SystemVerdict& row : rows) {
    if (row.Feature == feature) return row;
  }
  throw std::out_of_range(feature);
}

const std::string kFast = "Text model: Fast (Qwen3.5 2B)";
const std::string kBetter = "Text model: Better (Gemma 4 E4B)";
const std::string kBackground = "Photo: Remove background";
const std::string kFastSpeed =
    "About 1 second a sentence on a fast desktop processor, slower on a laptop; faster with a graphics card.";

TEST(SystemCheckTest, GivesEveryFeatureItsVerdictInOrder) {
  const std::vector<SystemVerdict> rows = SystemCheck::Verdicts(RoomyComputer());
  // The comparison goes element by element, so the order of the rows counts as well as their text.
  // The true that ends the two text model entries marks them out from the other rows; the notice
  // test below shows text rows left out of the notice.
  const std::vector<SystemVerdict> expected = {
      {"Camera and Overlays", Support::Yes, "Runs on this computer."},
      {"Background Effect and face tracking", Support::Yes, "Runs on the processor of any computer."},
      {"Screen recording", Support::Yes, "Runs on this computer, with the microphone and system sound."},
      {kBackground, Support::Yes,
       "Downloaded (973 MB). Uses about 13 GB of memory and takes about 10 seconds a picture on a fast desktop "
       "processor, longer on a laptop."},
      {"Photo: Remove area", Support::Yes,
       "Downloaded (208 MB). Takes about 2 seconds a fill on a fast desktop processor."},
      {kFast, Support::Yes, "Needs about 6 GB of memory; this computer has 64 GB. Downloaded (1.3 GB). " + kFastSpeed,
       true},
      {kBetter, Support::Yes,
       "Needs about 9 GB of memory; this computer has 64 GB. Downloaded (4.5 GB). About 3 seconds a sentence on a "
       "fast desktop processor, slower on a laptop; faster with a graphics card.",
       true},
  };
  EXPECT_EQ(rows, expected);
}

TEST(SystemCheckTest, SaysWhatEachRowNeedsOnTheComputerItMeasured) {
  // Text rows switch units by size: 900,000,000 bytes is 900 MB, while 1,200,000,000 is 1.2 GB. A
  // single byte still shows as 1 MB, so a pending download is not announced as 0 MB. Photo rows
  // stay in MB, so the same 1,200,000,000 bytes reads 1200 MB there.
  const struct {
    const char* Name;
    // Applied to a fresh roomy computer, so a case states just the facts in which it differs.
    std::function<void(SystemFacts&)> Change;
    std::string Feature;
    // In these cases too little memory lowers a row to Limited, since the feature may still work
    // slowly, while too little disk space for a pending download gives No.
    Support Level;
    // Memory is cut to a tenth, not rounded: 12.97 GiB shows as 12.9 GB. Rounded, it would read 13
    // GB, and the note would complain about a need of 13 GB on a computer that seems to have it.
    // In that case's sum the multiplication by 97 comes before the division, because 97 / 100
    // alone is 0 in integers.
    std::string Note;
  } cases[] = {
      {"900 MB text download", [](SystemFacts& f) { f.FastTextBytes = 900'000'000; }, kFast, Support::Yes,
       "Needs about 6 GB of memory; this computer has 64 GB. A 900 MB download. " + kFastSpeed},
      {"1.2 GB text download", [](SystemFacts& f) { f.FastTextBytes = 1'200'000'000; }, kFast, Support::Yes,
       "Needs about 6 GB of memory; this computer has 64 GB. A 1.2 GB download. " + kFastSpeed},
      {"one byte", [](SystemFacts& f) { f.FastTextBytes = 1; }, kFast, Support::Yes,
       "Needs about 6 GB of memory; this computer has 64 GB. A 1 MB download. " + kFastSpeed},
      {"model and runtime missing",
       [](SystemFacts& f) {
         // The model and the runtime are named separately in the note, 1.3 GB plus 45 MB, and are
         // not added up.
         f.FastTextBytes = 1'280'000'000;
         f.TextRuntimeBytes = 45'000'000;
       },
       kFast, Support::Yes,
       "Needs about 6 GB of memory; this computer has 64 GB. A 1.3 GB download (plus 45 MB for the AI runtime the "
       "first time). " +
           kFastSpeed},
      {"runtime missing", [](SystemFacts& f) { f.TextRuntimeBytes = 45'000'000; }, kFast, Support::Yes,
       "Needs about 6 GB of memory; this computer has 64 GB. Downloaded, but its AI runtime is missing: a 45 MB "
       "download. " +
           kFastSpeed},
      {"photo row in MB", [](SystemFacts& f) { f.BackgroundModelBytes = 1'200'000'000; }, kBackground, Support::Yes,
       "Needs a 1200 MB download the first time. Uses about 13 GB of memory and takes about 10 seconds a picture on "
       "a fast desktop processor, longer on a laptop."},
      {"8 GiB of memory", [](SystemFacts& f) { f.MemoryBytes = 8 * kGiB; }, kBackground, Support::Limited,
       "Used about 13 GB of memory when measured; this computer has 8 GB, so it may be very slow or fail."},
      {"text memory short", [](SystemFacts& f) { f.MemoryBytes = 8 * kGiB; }, kBetter, Support::Limited,
       "Needs about 9 GB of memory; this computer has 8 GB, so it may be very slow or fail."},
      {"memory cut to a tenth", [](SystemFacts& f) { f.MemoryBytes = 12 * kGiB + kGiB * 97 / 100; }, kBackground,
       Support::Limited,
       "Used about 13 GB of memory when measured; this computer has 12.9 GB, so it may be very slow or fail."},
      {"text row short of space",
       [](SystemFacts& f) {
         // One byte short of 501 MB, and shown as 500 MB: free space is cut down, so the note does
         // not promise room that is not there.
         f.FreeDiskBytes = 500'999'999;
         f.FastTextBytes = 1'280'000'000;
       },
       kFast, Support::No, "Needs a 1.3 GB download, and this computer has 500 MB free. Free up space first."},
      {"photo row short of space",
       [](SystemFacts& f) {
         f.FreeDiskBytes = 500'000'000;
         f.BackgroundModelBytes = 973'000'000;
       },
       kBackground, Support::No, "Needs a 973 MB download, and this computer has 500 MB free. Free up space first."},
      {"unknown free space never lacks",
       [](SystemFacts& f) {
         // Free space that could not be measured is an empty optional, which must not be treated
         // as zero, or the row would wrongly say No.
         f.FreeDiskBytes.reset();
         f.BackgroundModelBytes = 973'000'000;
       },
       kBackground, Support::Yes,
       "Needs a 973 MB download the first time. Uses about 13 GB of memory and takes about 10 seconds a picture on "
       "a fast desktop processor, longer on a laptop."},
  };
  for (const auto& c : cases) {
    SystemFacts facts = RoomyComputer();
    c.Change(facts);
    // Kept in a variable because the row taken from it next is a reference.
    const std::vector<SystemVerdict> rows = SystemCheck::Verdicts(facts);
    const SystemVerdict& row = Row(rows, c.Feature);
    EXPECT_EQ(row.Level, c.Level) << c.Name;
    EXPECT_EQ(row.Note, c.Note) << c.Name;
  }
}

// The notice is empty when no required row falls short. With 8 GiB the Better text model is
// limited too, as it needs about 9 GB, yet only the photo row is named.
TEST(SystemCheckTest, TheNoticeNamesOnlyTheRowsThatMustRunFully) {
  const struct {
    const char* Name;
    std::function<void(SystemFacts&)> Change;
    std::optional<std::string> Notice;
  } cases[] = {
      {"all run", [](SystemFacts&) {}, std::nullopt},
      {"8 GiB", [](SystemFacts& f) { f.MemoryBytes = 8 * kGiB; },
       "Not everything runs fully on this computer: Photo: Remove background. Settings \u203a System check says why."},
      {"text row short of space",
       [](SystemFacts& f) {
         // The Fast row gets the verdict No here, and there is still no notice, because text rows
         // are not among those that must run fully.
         f.FreeDiskBytes = 500'000'000;
         f.FastTextBytes = 1'280'000'000;
       },
       std::nullopt},
      {"both photo rows short of space",
       [](SystemFacts& f) {
         // 100 MB free is too little for either download, 973 MB or 208 MB, so both photo rows are
         // named, in row order and separated by a comma.
         f.FreeDiskBytes = 100'000'000;
         f.BackgroundModelBytes = 973'000'000;
         f.AreaModelBytes = 208'000'000;
       },
       "Not everything runs fully on this computer: Photo: Remove background, Photo: Remove area. Settings \u203a "
       "System check says why."},
  };
  for (const auto& c : cases) {
    SystemFacts facts = RoomyComputer();
    c.Change(facts);
    const std::vector<std::shared_ptr<SystemCheckRow>> rows = SystemCheck::Run(facts);
    EXPECT_EQ(SystemCheck::Notice(rows), c.Notice) << c.Name;
  }
}

// Rows straight from Run have no model control attached, so the status text is empty and no
// download is offered, even though the download and cancel names are already there.
TEST(SystemCheckTest, RowsShowTheirVerdictAndHaveNoControlsOfTheirOwn) {
  SystemFacts facts = RoomyComputer();
  facts.MemoryBytes = 8 * kGiB;
  const std::vector<std::shared_ptr<SystemCheckRow>> rows = SystemCheck::Run(facts);
  // Has to be an assertion that stops the test, since the rows are indexed right after it. Index 3
  // is the background removal row, as in the order checked above.
  ASSERT_EQ(rows.size(), 7u);
  const SystemCheckRow& background = *rows[3];
  EXPECT_EQ(background.SupportText(), "Limited");
  EXPECT_EQ(background.AutomationName(), kBackground + ", Limited, " + background.Note());
  EXPECT_EQ(background.StatusText(), "");
  EXPECT_FALSE(background.IsDownloadable());
  EXPECT_FALSE(background.CanDownload());
  EXPECT_EQ(rows[0]->SupportText(), "Runs");
  EXPECT_EQ(background.DownloadName(), "Download Photo: Remove background");
  EXPECT_EQ(background.CancelName(), "Cancel the download of Photo: Remove background");
}

// Checks that a memory limit set on the process's control group is what counts as this computer's
// memory, and that measuring works before a models folder has been made.
TEST(SystemCheckTest, ThisComputerTakesTheControlGroupLimitAndMeasuresAModelsFolderNotMadeYet) {
  const TempFolder temp;
  const testing::ScopedEnvironment data({{"XDG_DATA_HOME", (temp / "data").string()}});
  const struct {
    const char* Name;
    // The text of the process's group list. In the version 1 case the line naming the memory
    // controller decides, although a version 2 line stands beside it.
    std::string Groups;
    // Limit files, with paths relative to the mount folder. The word max means that this group
    // sets no limit, so the parents have to be read as well.
    std::vector<std::pair<std::string, std::string>> Files;
    // The lowest limit on the way up counts: with max on the group itself and 536870912 on its
    // parent, the result is half a GiB.
    std::int64_t Limit;
  } cases[] = {
      {"version 2, the group's own limit",
       "0::/user/app\n",
       {{"user/app/memory.max", "1073741824\n"}, {"user/memory.max", "max\n"}},
       kGiB},
      {"version 2, a parent's lower limit",
       "0::/user/app\n",
       {{"user/app/memory.max", "max\n"}, {"user/memory.max", "536870912\n"}},
       kGiB / 2},
      {"version 1 memory controller",
       "5:cpu,cpuacct:/x\n4:memory:/x\n0::/\n",
       {{"memory/x/memory.limit_in_bytes", "2147483648\n"}},
       2 * kGiB},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so limit files of an earlier case cannot be found by a later
    // one.
    const TempFolder groups;
    WriteText(groups / "self-cgroup", c.Groups);
    for (const auto& [path, text] : c.Files) WriteText(groups / "fs" / path, text);
    const SystemFacts facts =
        SystemCheck::ThisComputer(TextCatalog(temp / "data" / "Pelmorant" / "Models"),
                                  {.Mount = groups / "fs", .ProcessGroups = groups / "self-cgroup"});
    EXPECT_EQ(facts.MemoryBytes, c.Limit) << c.Name;
    // The models folder is not there, so the free space has to be found without it. The assertion
    // also guards the dereference on the next line.
    ASSERT_TRUE(facts.FreeDiskBytes.has_value()) << c.Name;
    EXPECT_GT(*facts.FreeDiskBytes, 0) << c.Name;
    // With nothing installed, each figure is the full download size in bytes; for a model already
    // on disk the verdict tests leave it unset.
    EXPECT_EQ(facts.BackgroundModelBytes, 973'000'000) << c.Name;
    EXPECT_EQ(facts.AreaModelBytes, 208'000'000) << c.Name;
    EXPECT_EQ(facts.FastTextBytes, 1'280'000'000) << c.Name;
    EXPECT_EQ(facts.BetterTextBytes, 4'470'000'000) << c.Name;
    EXPECT_EQ(facts.TextRuntimeBytes, 45'000'000) << c.Name;
  }
  // Measuring only looks: it must not create the data folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(temp / "data"));
}

}  // namespace
}  // namespace pelmorant
