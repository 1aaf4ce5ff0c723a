/*
 * Runs the editor's preview player behind a gate. Load, seek and play-into go through UnderGate,
 * which enters the gate on the pool and then runs a blocking step that waits for player events or
 * polls the player. A shared State holds the player, the gate and the closing flags; running
 * operations own it, while the player's handlers hold it weakly. Closing sets Closed first,
 * cancels operations still waiting for the gate, and tears the player down only once it holds the
 * gate itself.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/edit/EditEngine.h"
#include "engine/edit/PositionReports.h"
#include "engine/edit/PreviewPlayer.h"
#include "model/core/AsyncGate.h"
#include "model/core/Cancellation.h"
#include "model/core/ExceptionText.h"
#include "model/core/ManualDispatcher.h"
#include "model/edit/Timeline.h"
#include "model/text/TextChecks.h"

namespace pelmorant {
namespace {

constexpr auto kPreviewOpenWait = std::chrono::seconds(10);
constexpr auto kPreviewSeekWait = std::chrono::seconds(3);
constexpr auto kPlayIntoLongest = std::chrono::seconds(2);
// Limits the wait for a requested pause to take effect.
constexpr auto kPlayIntoPauseWait = std::chrono::seconds(3);
constexpr auto kPlayIntoPoll = std::chrono::milliseconds(1);
// The position must get this far beyond the target before PlayInto stops.
constexpr TimeSpan kPlayIntoPast = std::chrono::milliseconds(50);

// A player event awaited by a blocked pool thread: the first outcome counts.
class PlayerSignal {
 public:
  // Completes with `failure` (empty for success); later outcomes are ignored.
  void Complete(std::string failure = {}) {
    {
      std::lock_guard lock(state_->Mutex);
      if (state_->Done) return;
      state_->Done = true;
      state_->Failure = std::move(failure);
    }
    // Notifies after the lock is released, so the woken waiter doesn't run straight into a held
    // mutex.
    state_->Finished.notify_all();
  }

  // True with the outcome's text in `failure` once completed, false after `wait`.
  bool Wait(std::chrono::steady_clock::duration wait, std::string& failure) const {
    std::unique_lock lock(state_->Mutex);
    // The predicate covers an outcome that came before the wait began, as well as spurious
    // wake-ups.
    if (!state_->Finished.wait_for(lock, wait, [this] { return state_->Done; })) return false;
    failure = state_->Failure;
    return true;
  }

 private:
  struct Shared {
    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;
    std::string Failure;
  };
  // Shared with the handlers, which a raise may still run after the waiter has gone.
  std::shared_ptr<Shared> state_ = std::make_shared<Shared>();
};

// Unsubscribes a handler from a player event when it goes out of scope.
template <typename... Args>
class PlayerSubscription {
 public:
  PlayerSubscription(Event<Args...>& event, typename Event<Args...>::Handler handler)
      : event_(event), token_(event.Subscribe(std::move(handler))) {}
  ~PlayerSubscription() { event_.Unsubscribe(token_); }
  // A copy would unsubscribe the same token a second time.
  PlayerSubscription(const PlayerSubscription&) = delete;
  PlayerSubscription& operator=(const PlayerSubscription&) = delete;

 private:
  Event<Args...>& event_;
  SubscriptionToken token_;
};

}  // namespace

struct EditEngine::State : std::enable_shared_from_this<EditEngine::State> {
  State(IExecutor& pool, LogFunction log) : Pool(pool), Log(std::move(log)) {}

  IExecutor& Pool;
  const LogFunction Log;
  AsyncGate Gate;
  std::shared_ptr<PreviewPlayer> Player;
  Event<TimeSpan, bool> PlaybackChanged;
  // Set while PlayInto runs; Report then drops its reports.
  std::atomic<bool> Quiet{false};
  // Set when disposing starts: no operation starts and no report is raised from then on.
  std::atomic<bool> Closed{false};
  std::atomic<bool> TornDown{false};
  // Stopped when disposing starts: operations still waiting for the gate give up.
  std::stop_source Closing;
  std::unique_ptr<PositionReports> Reports;
  SubscriptionToken StateToken = 0;
  SubscriptionToken EndedToken = 0;

  // Separate from the constructor because weak_from_this is empty until make_shared has handed the
  // object to its shared_ptr.
  void Start() {
    Player = std::make_shared<PreviewPlayer>(Log);
    // The state owns both the player and the reports, so a strong pointer in their callbacks would
    // form a cycle and keep it alive for good.
    const std::weak_ptr<State> weak = weak_from_this();
    Reports = std::make_unique<PositionReports>([weak] {
      if (const auto state = weak.lock()) state->Report();
    });
    const auto changed = [weak] {
      if (const auto state = weak.lock()) state->OnStateChanged();
    };
    StateToken = Player->StateChanged().Subscribe(changed);
    EndedToken = Player->MediaEnded().Subscribe(changed);
  }

  // Serves both the state change and the end of the media, and reads the player's present state
  // instead of trusting which event came.
  void OnStateChanged() {
    if (Closed.load()) return;
    if (Player->State() == PreviewPlayerState::Playing) {
      Reports->Start();
    } else {
      Reports->StopAndReportOnce();
    }
  }

  void Report() {
    if (Quiet.load() || Closed.load()) return;
    // A handler that throws is logged, if there is a log, and doesn't disturb the player or the
    // timer.
    PlaybackChanged.RaiseEach(
        [this](std::exception_ptr failure) {
          if (Log) Log("Edit: a playback report handler failed: " + DescribeException(failure));
        },
        Player->Position(), Player->State() == PreviewPlayerState::Playing);
  }

  // Entered holding the gate, once disposing has started.
  void Close() {
    if (TornDown.exchange(true)) return;
    // The reports stop and the handlers go before the player closes, so state changes raised by
    // closing it no longer arrive here.
    Reports->Close();
    Player->StateChanged().Unsubscribe(StateToken);
    Player->MediaEnded().Unsubscribe(EndedToken);
    Player->Close();
  }

  // Waits for the gate on `resumeOn` and holds it from there; false when the engine is closing.
  static Task<bool> EnterAsync(std::shared_ptr<State> state) {
    // Moves to the pool even when the gate is free, so the blocking step doesn't run on the
    // caller's thread.
    co_await ResumeOn(state->Pool);
    try {
      co_await state->Gate.EnterAsync(state->Pool, state->Closing.get_token());
    } catch (const OperationCanceled&) {
      co_return false;
    }
    // Closing may begin just as the gate is granted. The gate must be released here, since callers
    // take charge of it only on true.
    if (state->Closed.load()) {
      state->Gate.Release();
      co_return false;
    }
    co_return true;
  }
};

namespace {

void LoadHoldingGate(EditEngine::State& state, const std::optional<Project>& project) {
  PreviewPlayer& player = *state.Player;
  player.Pause();
  // A project without length has nothing to show, and is treated like none.
  if (!project || Timeline::Length(*project) <= TimeSpan::zero()) {
    player.SetSource(std::nullopt);
    return;
  }
  try {
    EditComposition composition = EditEngine::BuildComposition(*project);
    PlayerSignal opened;
    // Both handlers are subscribed before SetSource, or an early outcome would be missed and the
    // load would run into its timeout. Their copies of the signal share one state.
    const PlayerSubscription<> onOpened(player.MediaOpened(), [opened]() mutable { opened.Complete(); });
    const PlayerSubscription<PreviewFailure, std::string> onFailed(
        player.MediaFailed(), [opened](PreviewFailure failure, const std::string& message) mutable {
          // Trimmed because an empty message would leave a blank after the failure's name.
          const std::string text = std::string(PreviewFailureName(failure)) + " " + message;
          opened.Complete("The preview did not open: " + std::string(TrimWhiteSpace(text)));
        });
    player.SetSource(PreviewSource{std::move(composition), Timeline::FrameSize(*project)});
    std::string failure;
    if (!opened.Wait(kPreviewOpenWait, failure)) throw std::runtime_error("The preview did not open within 10 s.");
    // A failure's text is never empty, as it has a fixed prefix, so empty means success.
    if (!failure.empty()) throw std::runtime_error(failure);
  } catch (...) {
    // Also reached when the composition can't be built, so the project shown before doesn't remain
    // after a failed load. Both subscriptions are already gone by now.
    player.SetSource(std::nullopt);
    throw;
  }
}

void SeekHoldingGate(EditEngine::State& state, TimeSpan position) {
  PreviewPlayer& player = *state.Player;
  // Without a source there is no picture to wait for, so the wait would only use up its 3 s.
  if (!player.HasSource()) return;
  PlayerSignal sought;
  const PlayerSubscription<> onSought(player.SeekCompleted(), [sought]() mutable { sought.Complete(); });
  player.SetPosition(position);
  std::string unused;
  // The result is ignored on purpose: a seek that takes too long is no error, the caller just goes
  // on.
  sought.Wait(kPreviewSeekWait, unused);
}

void PlayIntoHoldingGate(EditEngine::State& state, TimeSpan target) {
  PreviewPlayer& player = *state.Player;
  if (!player.HasSource()) return;
  const bool wasMuted = player.IsMuted();
  state.Quiet.store(true);
  // Kept until the end so that pausing, muting and Quiet are put right before the exception goes
  // on.
  std::exception_ptr failure;
  try {
    player.SetMuted(true);
    player.Play();
    const auto started = std::chrono::steady_clock::now();
    // The player may need a moment to start, so a state other than Playing counts as the end only
    // after Playing has been seen.
    bool seenPlaying = false;
    // For a target of 5 s the loop ends at position 5.05 s, or after 2 s of real time if playback
    // doesn't get there.
    while (player.Position() < target + kPlayIntoPast &&
           std::chrono::steady_clock::now() - started < kPlayIntoLongest) {
      if (player.State() == PreviewPlayerState::Playing) {
        seenPlaying = true;
      } else if (seenPlaying) {
        break;  // playback ended by itself
      }
      std::this_thread::sleep_for(kPlayIntoPoll);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  player.Pause();
  const auto pausing = std::chrono::steady_clock::now();
  // Waits while Quiet and the muting still hold, so that neither a report nor a bit of sound slips
  // out before the pause takes effect.
  while (player.State() == PreviewPlayerState::Playing &&
         std::chrono::steady_clock::now() - pausing < kPlayIntoPauseWait) {
    std::this_thread::sleep_for(kPlayIntoPoll);
  }
  player.SetMuted(wasMuted);
  state.Quiet.store(false);
  if (failure) std::rethrow_exception(failure);
}

// Runs `step` holding the gate, on the pool, unless the engine is closed.
Task<void> UnderGate(std::shared_ptr<EditEngine::State> state, std::function<void(EditEngine::State&)> step) {
  // A named task: g++ 12 may destroy temporaries of a co_await twice.
  Task<bool> entering = EditEngine::State::EnterAsync(state);
  // On a closing engine the task completes normally without running the step; the caller sees no
  // error.
  if (!co_await std::move(entering)) co_return;
  // Releases the gate on leaving, also when the step throws.
  const AsyncGate::Held held(state->Gate);
  step(*state);
}

Task<void> CloseUnderGate(std::shared_ptr<EditEngine::State> state, IExecutor& resumeOn) {
  // The first caller does the closing; later ones return at once, even if it is still under way.
  if (state->Closed.exchange(true)) co_return;
  // Operations queued behind the disposal give up; the running one is waited for.
  state->Closing.request_stop();
  // Enters without the Closing token, which has just been stopped and would cancel this wait too.
  co_await state->Gate.EnterAsync(resumeOn);
  const AsyncGate::Held held(state->Gate);
  state->Close();
}

Task<void> CloseAndSignal(std::shared_ptr<EditEngine::State> state, IExecutor& resumeOn, std::atomic<bool>& done) {
  Task<void> closing = CloseUnderGate(std::move(state), resumeOn);
  co_await std::move(closing);
  // Must come last: Dispose waits for this flag, which lives on its stack.
  done.store(true);
}

}  // namespace

EditEngine::EditEngine(IExecutor& pool, LogFunction log) : state_(std::make_shared<State>(pool, std::move(log))) {
  state_->Start();
}

EditEngine::~EditEngine() { Dispose(); }

const std::shared_ptr<PreviewPlayer>& EditEngine::Player() const { return state_->Player; }

Event<TimeSpan, bool>& EditEngine::PlaybackChanged() { return state_->PlaybackChanged; }

bool EditEngine::IsClosed() const { return state_->Closed.load(); }

Task<void> EditEngine::LoadAsync(std::optional<Project> project) {
  // The lambda owns the project, since the step may run long after this call has returned.
  return UnderGate(state_, [project = std::move(project)](State& state) { LoadHoldingGate(state, project); });
}

Task<void> EditEngine::SeekAsync(TimeSpan position) {
  return UnderGate(state_, [position](State& state) { SeekHoldingGate(state, position); });
}

Task<void> EditEngine::PlayIntoAsync(TimeSpan target) {
  return UnderGate(state_, [target](State& state) { PlayIntoHoldingGate(state, target); });
}

Task<void> EditEngine::DisposeAsync() { return CloseUnderGate(state_, state_->Pool); }

void EditEngine::Dispose() {
  // The gate hands itself over by posting to the waiter's executor: this thread runs that queue.
  ManualDispatcher here;
  // On an engine already closed the flag is set without a wait for the gate.
  std::atomic<bool> done{false};
  StartDetached(CloseAndSignal(state_, here, done), [](std::exception_ptr) {});
  here.RunUntil([&] { return done.load(); });
}

}  // namespace pelmorant
