// One keystroke in a saved text of 10,000 characters: the main view model saves "app.json" at
// every real edit, and this is what the UI thread pays until the new file has replaced the old
// one. Beside it the floor: the same bytes written, flushed to the disk and renamed into place
// (the folder flushed too) with plain system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchEngine.h"
#include "tests/support/TempFolder.h"

namespace pelmorant::bench {
namespace {

constexpr std::size_t kLength = 10'000;

std::string Letters(char letter) { return std::string(kLength, letter); }

void BM_SavedTextEdit(benchmark::State& state) {
  testing::TempFolder folder;
  BenchViewModel bench(folder.Path());
  const std::shared_ptr<SavedTextRow> row = bench.Vm->AddText();
  bool second = false;
  for (auto _ : state) {
    // Each edit changes the last of the 10,000 letters, as one keystroke would.
    std::string text = Letters('a');
    if (second) text.back() = 'b';
    row->SetText(std::move(text));
    second = !second;
  }
  if (bench.Vm->HasError()) state.SkipWithError(bench.Vm->ErrorMessage()->c_str());
  if (!bench.Vm->Preferences() || !bench.Vm->Preferences()->Texts) state.SkipWithError("nothing was saved");
}
BENCHMARK(BM_SavedTextEdit)->Unit(benchmark::kMicrosecond);

// The same "app.json" bytes, written to a new file, flushed, renamed over the old one, and the
// folder flushed.
void BM_WriteFsyncRename(benchmark::State& state) {
  testing::TempFolder folder;
  const std::string path = (folder / "app.json").string(), temporary = path + ".tmp";
  // As the view model writes it: ten texts, one of 10,000 letters, in the preferences' layout.
  const std::string bytes = "{\n  \"texts\": [\n    \"" + Letters('a') + "\",\n    \"\",\n    \"\",\n    \"\",\n    "
                            "\"\",\n    \"\",\n    \"\",\n    \"\",\n    \"\",\n    \"\"\n  ]\n}\n";
  const int directory = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (auto _ : state) {
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written = file >= 0 && write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         fsync(file) == 0;
    if (file >= 0) close(file);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0 || fsync(directory) != 0) {
      state.SkipWithError("the write failed");
    }
  }
  close(directory);
}
BENCHMARK(BM_WriteFsyncRename)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
