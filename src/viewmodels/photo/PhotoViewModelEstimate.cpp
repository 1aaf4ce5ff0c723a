// The estimate block of the photo view model: the output settings and the size the current
// picture's file would have with them, one estimate at a time, only the newest shown.
#include <cstdio>

#include "model/core/ExceptionText.h"
#include "model/core/Rounding.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PhotoRender.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

const PhotoOutput& PhotoViewModel::Output() const {
  CheckThread("Output");
  return output_;
}

// Settings equal to the present ones return early, which spares a notification and a new encoding
// of the picture.
void PhotoViewModel::SetOutput(const PhotoOutput& output) {
  CheckThread("Output");
  if (output == output_) return;
  output_ = output;
  Notify({"Output", "JpegNote"});
  Estimate();
}

std::optional<std::string> PhotoViewModel::JpegNote() const {
  CheckThread("JpegNote");
  if (output_.Format != PhotoFormat::Jpeg) return std::nullopt;
  return "JPEG has no transparency: see-through parts become white.";
}

const std::optional<std::string>& PhotoViewModel::EstimatedSizeText() const {
  CheckThread("EstimatedSizeText");
  return estimatedSizeText_;
}

void PhotoViewModel::SetEstimatedSizeText(std::optional<std::string> text) {
  Set(estimatedSizeText_, std::move(text), "EstimatedSizeText");
}

// Below 1,048,576 bytes the size is in whole kilobytes and at least 1: 0 bytes gives "1 KB" and
// 1,536 bytes, being 1.5, rounds to "2 KB". From there on it has one decimal, so 1,572,864 bytes
// gives "1.5 MB".
std::string PhotoViewModel::SizeText(std::int64_t bytes) {
  char text[32];
  if (bytes < 1'048'576) {
    const double kilobytes = std::max(1.0, RoundHalfEven(static_cast<double>(bytes) / 1024));
    std::snprintf(text, sizeof text, "%.0f KB", kilobytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1'048'576);
  }
  return text;
}

// At most one run is active. A call during a run just raises estimateAgain_, so three quick
// changes cost one more round and not three.
void PhotoViewModel::Estimate() {
  CheckThread("Estimate");
  if (estimating_) {
    estimateAgain_ = true;
    return;
  }
  // Set before the run starts, because the run itself clears it when it finishes.
  estimating_ = true;
  Track(EstimateRunAsync(weak_from_this()));
}

// Locks the view model briefly at the start and end of a round and holds just a weak pointer while
// flattening and encoding, so a slow estimate does not keep it alive.
Task<> PhotoViewModel::EstimateRunAsync(std::weak_ptr<PhotoViewModel> weak) {
  for (;;) {
    // Each round reads the picture and the settings on the UI thread.
    PhotoStatePtr state;
    PhotoOutput output;
    std::shared_ptr<IPhotoImaging> imaging;
    std::shared_ptr<Dispatcher> ui;
    std::shared_ptr<IExecutor> pool;
    if (const auto self = weak.lock()) {
      // Lowered before the state and settings are read, so a flag found raised later means that
      // something changed after this reading.
      self->estimateAgain_ = false;
      state = self->Committed();
      output = self->output_;
      if (!state) {
        self->SetEstimatedSizeText(std::nullopt);
        self->estimating_ = false;
        co_return;
      }
      // Own references to the services let the round finish even if the view model goes away
      // meanwhile.
      imaging = self->imaging_;
      ui = self->ui_;
      pool = self->pool_;
    } else {
      co_return;
    }

    std::optional<std::string> text;
    std::exception_ptr failure;
    try {
      // Both executors are the pool here, unlike in CopyPixelsAsync, as nothing needs the UI
      // thread until the result is shown.
      Task<PhotoPixels> flattening =
          RunOffThread<PhotoPixels>(*pool, *pool, [state, output] { return PhotoRender::Flatten(*state, output); });
      PhotoPixels pixels = co_await std::move(flattening);
      Task<std::vector<std::uint8_t>> encoding = imaging->EncodeAsync(std::move(pixels), output.Format, output.Quality);
      const std::vector<std::uint8_t> bytes = co_await std::move(encoding);
      text = "About " + SizeText(static_cast<std::int64_t>(bytes.size()));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!ui->HasThreadAccess()) co_await ResumeOn(*ui);
    const auto self = weak.lock();
    if (!self) co_return;
    if (failure) self->Log("Photo: estimating the size failed: " + DescribeException(failure));
    // If a change came in meanwhile, this result is outdated and is dropped for another round.
    // After a failure text is empty, so the old size disappears instead of staying wrong.
    if (!self->estimateAgain_) {
      self->SetEstimatedSizeText(std::move(text));
      self->estimating_ = false;
      co_return;
    }
  }
}

}  // namespace pelmorant
