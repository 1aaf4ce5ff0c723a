// The system-wide hotkey that toggles between Live and the Stand-In.
#include "engine/camera/PelmorantEngine.h"
#include "model/settings/Hotkey.h"

namespace pelmorant {

Result<std::string> PelmorantEngine::RegisterSwitchHotkey(std::int32_t modifiers, std::int32_t key) {
  MutexLock hold(hotkeyLock_);
  if (switchHotkey_) {
    return Result<std::string>::Fail("A hotkey is already registered (" + switchHotkey_->Description() + ").");
  }
  // A press runs on the engine's pool; it holds the engine only while it switches.
  auto onPress = [weak = weak_from_this()] {
    const std::shared_ptr<PelmorantEngine> engine = weak.lock();
    if (!engine) return;
    const Result<> answer = engine->SwitchBaseSource();
    if (!answer.Ok())
      engine->Raise(engine->Error, EngineMessage{EngineMessageKind::Problem, "Hotkey: " + *answer.Error()});
  };
  auto post = [pool = services_.Pool](std::function<void()> work) { pool->Post(std::move(work)); };
  GlobalHotkey::Registration registration =
      GlobalHotkey::Register(modifiers, key, Hotkey{modifiers, key}.Describe(), std::move(onPress), std::move(post));
  if (!registration.Hotkey) return Result<std::string>::Fail(*registration.Error);
  switchHotkey_ = std::move(registration.Hotkey);
  return Result<std::string>::Success(switchHotkey_->Description());
}

void PelmorantEngine::UnregisterSwitchHotkey() {
  std::unique_ptr<GlobalHotkey> hotkey;
  {
    MutexLock hold(hotkeyLock_);
    hotkey = std::move(switchHotkey_);
  }
  if (hotkey) hotkey->Dispose();
}

}  // namespace pelmorant
