/*
 * Maps the start-at-login switch onto one autostart entry. Nothing is cached: each query reads the
 * entry again, so changes made outside the program show at the next call. StartupEntry supplies
 * the command that is written and later compared.
 */
#include "viewmodels/services/RunKeyStartup.h"

#include "platform/core/PlatformError.h"
#include "platform/process/Programs.h"
#include "viewmodels/services/StartupEntry.h"

namespace pelmorant {

RunKeyStartup::RunKeyStartup(AutostartEntry entry, std::filesystem::path program)
    : entry_(std::move(entry)), program_(std::move(program)) {}

RunKeyStartup RunKeyStartup::ForThisUser() {
  return RunKeyStartup(AutostartEntry(AutostartEntry::InUserFolder("pelmorant.desktop")), CurrentProgram());
}

std::optional<std::string> RunKeyStartup::Value() const { return entry_.Exec(); }

bool RunKeyStartup::IsEnabled() const { return Value().has_value(); }

std::optional<std::string> RunKeyStartup::Refusal() const { return StartupEntry::UnavailableFor(program_); }

bool RunKeyStartup::PointsElsewhere() const {
  const std::optional<std::string> value = Value();
  // A missing entry gives false; an entry for the same program with different arguments gives
  // true.
  return value && *value != StartupEntry::CommandFor(program_);
}

Result<> RunKeyStartup::SetEnabled(bool enabled) {
  // Checked only when switching on, so an existing entry can be removed whatever the refusal says.
  if (enabled) {
    if (const std::optional<std::string> refusal = Refusal()) return Result<>::Fail(*refusal);
  }
  // Platform and filesystem errors become a failed result; other exceptions pass through to the
  // caller.
  try {
    if (enabled) {
      entry_.Write("Pelmorant", StartupEntry::CommandFor(program_));
    } else {
      entry_.Remove();
    }
    return Result<>::Success();
  } catch (const PlatformError& error) {
    return Result<>::Fail(SystemMessage(error.Code()));
  } catch (const std::filesystem::filesystem_error& error) {
    return Result<>::Fail(error.code().message());
  }
}

}  // namespace pelmorant
