/*
 * Checks the main view model where the persona cannot be used: the switch stays off whatever was
 * saved, while a chosen photo is still remembered. Preferences live in app.json in folder_ and are
 * read by InitializeAsync(), so each test writes them first and then initializes. Later changes
 * are checked through the getters, the announced property names and the file itself.
 */
#include <fstream>

#include "support/Files.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant::testing {
namespace {

using MainViewModelPersonaTest = MainViewModelTest;

TEST_F(MainViewModelPersonaTest, ThePersonaIsNeverOfferedAndTheSwitchStaysOff) {
  AppPreferences saved;
  saved.PersonaOn = true;
  saved.PersonaPhoto = "/photos/me.jpg";
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  PersonaRestore decision;
  // The inputs are parameters, not captures: captures live in the closure object, which a
  // coroutine does not keep alive while it is suspended.
  Run([](const std::optional<AppPreferences>& preferences, PersonaRestore& out) -> Task<> {
    Task<PersonaRestore> deciding = PersonaRestore::DecideAsync(preferences, nullptr);
    out = co_await std::move(deciding);
  }(saved, decision));
  EXPECT_EQ(decision, PersonaRestore{});
  EXPECT_FALSE(decision.Wrapped());

  Run(vm_->InitializeAsync());
  EXPECT_FALSE(vm_->PersonaOffered());
  EXPECT_EQ(vm_->PersonaUnavailableReason(), "Persona files are not installed on this computer.");
  EXPECT_FALSE(vm_->CanTogglePersona());
  EXPECT_FALSE(vm_->CanResetPose());
  EXPECT_EQ(vm_->PersonaStatus(), std::nullopt);
  EXPECT_EQ(vm_->PersonaPhotoName(), "me.jpg");

  TakeRaised();
  vm_->SetUsePersona(true);
  EXPECT_FALSE(vm_->UsePersona());
  EXPECT_FALSE(WasRaised("UsePersona")) << "announced later, from the UI queue";
  ui_->RunPending();
  EXPECT_TRUE(WasRaised("UsePersona"));
  EXPECT_FALSE(vm_->UsePersona());
}

TEST_F(MainViewModelPersonaTest, AChosenPhotoIsSavedWithThePersonaOffAndNeverOpened) {
  AppPreferences saved;
  saved.PersonaOn = true;
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  Run(vm_->InitializeAsync());
  EXPECT_EQ(vm_->PersonaPhotoName(), std::nullopt);
  const std::filesystem::path notAPicture = folder_ / "notes.txt";
  // Plain text passes as a photo because choosing stores only the path; opening it would show up
  // as an error.
  WriteText(notAPicture, "not a picture");

  TakeRaised();
  Run(vm_->ChoosePersonaPhotoAsync(notAPicture.string()));
  EXPECT_EQ(vm_->PersonaPhotoName(), "notes.txt");
  EXPECT_FALSE(vm_->HasError());
  const auto reloaded = AppPreferences::TryLoad(folder_.Path());
  ASSERT_TRUE(reloaded.Ok());
  EXPECT_EQ(reloaded.Value().PersonaPhoto, notAPicture.string());
  EXPECT_FALSE(reloaded.Value().PersonaOn);
  const std::vector<std::string> raised = TakeRaised();
  // Only the first eight names and their order matter; anything announced after them is ignored.
  const std::vector<std::string> first(raised.begin(), raised.begin() + 8);
  EXPECT_EQ(first, (std::vector<std::string>{"UsePersona", "CanTogglePersona", "PersonaUnavailableReason",
                                             "PersonaPhotoName", "CanChoosePersonaPhoto", "CanResetPose",
                                             "CanChangeLiveSource", "LiveSourceCaption"}));
}

TEST_F(MainViewModelPersonaTest, WithoutPreferencesTheChoiceIsKeptButNotSaved) {
  const auto appJson = folder_ / "app.json";
  // The JSON breaks off in the middle of a value, so loading fails. The temporary stream closes at
  // the end of this statement, before the file is read back.
  std::ofstream(appJson, std::ios::binary) << "{\"personaOn\": tru";
  const std::string damaged = ReadText(appJson);
  Run(vm_->InitializeAsync());
  Run(vm_->ChoosePersonaPhotoAsync("/photos/me.png"));
  EXPECT_EQ(vm_->PersonaPhotoName(), "me.png");
  // The damaged file must survive unchanged instead of being replaced by the new choice.
  EXPECT_EQ(ReadText(appJson), damaged);
}

}  // namespace
}  // namespace pelmorant::testing
