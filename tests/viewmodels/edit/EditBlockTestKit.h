#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/edit/ProjectFiles.h"
#include "model/edit/Timeline.h"
#include "support/FakeEditEngine.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant::testing {

// The main view model with a fake edit engine that answers on the UI dispatcher, over a
// temporary data folder.
class EditBlockTest : public MainViewModelTest {
 protected:
  EditBlockTest() { vm_->SetEditEngine(editEngine_); }

  // Initialises the view model; `editProject` is the saved open project, when given, and the
  // screen recordings' frame rate is `framesPerSecond`.
  void Initialize(std::optional<std::string> editProject = std::nullopt, std::int32_t framesPerSecond = 30) {
    if (editProject || framesPerSecond != 30) {
      AppPreferences preferences;
      preferences.EditProject = editProject;
      preferences.ScreenRecording = ScreenRecordingSettings{.FramesPerSecond = framesPerSecond};
      ASSERT_TRUE(preferences.Save(folder_.Path()).Ok());
    }
    Run(vm_->InitializeAsync());
  }

  // Initialised and showing the Video tab, so a project is open.
  void ShowVideoTab(std::int32_t framesPerSecond = 30) {
    Initialize(std::nullopt, framesPerSecond);
    vm_->SetEditShown(true);
    ASSERT_TRUE(vm_->OpenProject());
  }

  std::filesystem::path ProjectsFolder() const { return folder_ / "Projects"; }

  // A file of a few bytes in the media folder; its absolute path.
  std::string Media(const std::string& name) {
    const std::filesystem::path path = folder_ / "media" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "media";
    return path.string();
  }

  // A project saved in the project folder before the start.
  Project SavedProject(std::string name, std::vector<Footage> footage = {}, std::vector<Track> tracks = {},
                       std::vector<Segment> segments = {}, std::vector<Link> links = {}) {
    Project project{.Id = ProjectFiles::NewId(), .Name = std::move(name)};
    if (!footage.empty()) project.Footage = std::make_shared<const std::vector<Footage>>(std::move(footage));
    if (!tracks.empty()) project.Tracks = std::make_shared<const std::vector<Track>>(std::move(tracks));
    if (!segments.empty()) project.Segments = std::make_shared<const std::vector<Segment>>(std::move(segments));
    if (!links.empty()) project.Links = std::make_shared<const std::vector<Link>>(std::move(links));
    EXPECT_TRUE(ProjectFiles::Save(ProjectsFolder(), project).Ok());
    return project;
  }

  void Add(std::vector<std::string> paths, bool place = false) {
    Run(vm_->AddEditFootageAsync(std::move(paths), place));
    Run(vm_->PendingWork());
  }

  std::vector<std::string> ProjectNames() const {
    std::vector<std::string> names;
    for (const auto& row : vm_->EditProjects()->Items()) names.push_back(row->Name);
    return names;
  }
  std::vector<std::string> FootageRowPaths() const {
    std::vector<std::string> paths;
    for (const auto& row : vm_->EditFootage()->Items()) paths.push_back(row->Path);
    return paths;
  }
  std::shared_ptr<EditFootageItem> FootageRow(const std::string& path) const {
    for (const auto& row : vm_->EditFootage()->Items()) {
      if (row->Path == path) return row;
    }
    return nullptr;
  }
  std::size_t SegmentCount() const {
    const std::optional<Project> open = vm_->OpenProject();
    return open ? Timeline::Items(open->Segments).size() : 0;
  }
  // The open project as its file holds it.
  std::optional<Project> ReloadedOpenProject() const {
    const ProjectFiles::Loaded loaded = ProjectFiles::LoadAll(ProjectsFolder());
    EXPECT_TRUE(loaded.Problems.empty());
    for (const Project& project : loaded.Projects) {
      if (project.Id == vm_->OpenProject()->Id) return project;
    }
    return std::nullopt;
  }

  std::shared_ptr<FakeEditEngine> editEngine_ = std::make_shared<FakeEditEngine>(*ui_);
};

}  // namespace pelmorant::testing
