#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/BindValue.h"
#include "model/core/ObservableList.h"
#include "model/markup/IMarkupPictures.h"
#include "model/markup/IMarkupRelay.h"
#include "model/markup/MarkupGuestSide.h"
#include "model/markup/MarkupSession.h"
#include "model/markup/PaletteColour.h"
#include "model/screen/CaptureCandidate.h"
#include "viewmodels/main/GuestColourChoice.h"
#include "viewmodels/main/MarkupGuestRow.h"
#include "viewmodels/main/MarkupNoticeRow.h"

namespace pelmorant {

class CapturePickerViewModel;

// One start, join or come-back of a Markup connection, known only by its address: every relay
// callback and every continuation holds the attempt it began with and acts only while that one is
// still the current attempt.
struct Attempt {
  // Not empty, so that no two live attempts can share an address.
  char Unused = 0;
};

// The fields of the main view model's Markup hosting block.
struct MarkupHostState {
  using GuestRows = ObservableList<std::shared_ptr<MarkupGuestRow>>;
  using NoticeRows = ObservableList<std::shared_ptr<MarkupNoticeRow>>;

  std::shared_ptr<IMarkupRelay> Relay;
  std::shared_ptr<IMarkupPictures> Pictures;
  // From the start of StartMarkupAsync until the session ends.
  std::shared_ptr<const Attempt> Current;
  std::optional<MarkupSession> Session;
  std::shared_ptr<IMarkupConnection> Connection;
  std::shared_ptr<IMarkupPictureFeed> Feed;
  std::shared_ptr<CapturePickerViewModel> Picker;
  std::optional<CaptureCandidate> Target;
  std::string Status;
  // The roster text last sent, so that an unchanged roster is not sent again.
  std::optional<std::string> LastRoster;
  const std::shared_ptr<GuestRows> Guests = std::make_shared<GuestRows>();
  // Replaced as a whole whenever the notices change.
  std::shared_ptr<NoticeRows> Notices = std::make_shared<NoticeRows>();
};

// The fields of the main view model's Markup guest block.
struct MarkupGuestState {
  using ColourRows = ObservableList<std::shared_ptr<GuestColourChoice>>;

  std::string JoinCode;
  std::string Name;
  std::optional<MarkupGuestSide> Side;
  std::shared_ptr<IMarkupConnection> Connection;
  // While a join or a come-back runs and while its connection lives.
  std::shared_ptr<const Attempt> Current;
  // UTC ticks of the earliest next come-back.
  std::int64_t NextComeBack = 0;
  // The newest picture of the host's screen; the stage compares it by identity.
  BindBytes Picture;
  // A picture arrived and its "got" is still due.
  bool Acknowledge = false;
  bool Drawing = false;
  bool Animating = false;
  std::int32_t Tool = 0;
  double PenWidth = 4;
  bool Fade = false;
  bool FullScreen = false;
  const std::shared_ptr<ColourRows> Colours = std::make_shared<ColourRows>();
  // The palette Colours was built from.
  std::vector<PaletteColour> LastColours;
};

}  // namespace pelmorant
