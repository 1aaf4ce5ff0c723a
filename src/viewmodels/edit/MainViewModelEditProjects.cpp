// The video editor's projects: the list, which one is open, making, renaming, deleting and
// saving them.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/edit/ProjectFiles.h"
#include "platform/text/CaseFolding.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The project file's last write; a missing file counts as the earliest time.
std::filesystem::file_time_type LastWrite(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, error);
  return error ? std::filesystem::file_time_type::min() : written;
}

}  // namespace

const std::vector<std::string>& MainViewModel::FootageExtensions() {
  static const std::vector<std::string> extensions = {".mp4", ".m4v", ".mov", ".wmv", ".avi", ".mkv",
                                                      ".mp3", ".wav", ".m4a", ".wma", ".aac"};
  return extensions;
}

// Call this before InitializeEdit, which subscribes to the playback reports of the engine it
// finds; one set later would play without moving the playhead.
void MainViewModel::SetEditEngine(std::shared_ptr<IEditEngine> engine) {
  CheckThread("SetEditEngine");
  edit_.Engine = std::move(engine);
}

const std::shared_ptr<IEditEngine>& MainViewModel::VideoEditEngine() const { return edit_.Engine; }

std::filesystem::path MainViewModel::EditProjectsFolder() const { return dataFolder_ / "Projects"; }

// The pointer leads into edit_.Projects and holds only until that vector grows or shrinks. Callers
// that go on to change the list copy what they need first.
Project* MainViewModel::FindEditProject(std::string_view id) {
  const auto found =
      std::find_if(edit_.Projects.begin(), edit_.Projects.end(), [id](const Project& p) { return p.Id == id; });
  return found == edit_.Projects.end() ? nullptr : &*found;
}

const Project* MainViewModel::FindEditProject(std::string_view id) const {
  // The cast only shares the search above, which changes nothing, and the result goes out as const
  // again.
  return const_cast<MainViewModel*>(this)->FindEditProject(id);
}

// Returns a copy, so a caller can build a changed project from it while the stored one stays as it
// is until ChangeEditProject succeeds. An open id without a matching project gives nullopt.
std::optional<Project> MainViewModel::OpenProject() const {
  const Project* open = edit_.OpenId ? FindEditProject(*edit_.OpenId) : nullptr;
  return open ? std::optional<Project>(*open) : std::nullopt;
}

// Reads the rows, not OpenId, so it reflects the state at the last RefreshEditProjects.
std::shared_ptr<EditProjectItem> MainViewModel::OpenEditProject() const {
  for (const auto& row : edit_.ProjectItems->Items()) {
    if (row->IsOpen) return row;
  }
  return nullptr;
}

void MainViewModel::SetOpenEditProject(const std::shared_ptr<EditProjectItem>& row) {
  CheckThread("SetOpenEditProject");
  // Choosing the row that is already open does nothing, which spares a needless write of the
  // preferences and a refresh.
  if (!row || row->Id == edit_.OpenId) return;
  OpenEditProjectById(row->Id);
}

std::string MainViewModel::EditEmptyText() const {
  if (!OpenProject()) return "No Project is open.";
  if (edit_.FootageItems->Count() == 0) return "Add footage to start.";
  return "Double-click footage, or drag it onto the timeline.";
}

bool MainViewModel::CanAddEditFootage() const { return edit_.Engine && OpenProject(); }

const std::shared_ptr<MainViewModel::EditProjectList>& MainViewModel::EditProjects() const {
  return edit_.ProjectItems;
}

const std::shared_ptr<MainViewModel::EditFootageList>& MainViewModel::EditFootage() const {
  return edit_.FootageItems;
}

void MainViewModel::InitializeEdit() {
  CheckThread("InitializeEdit");
  ProjectFiles::Loaded loaded = ProjectFiles::LoadAll(EditProjectsFolder());
  for (Project& project : loaded.Projects) edit_.Projects.push_back(std::move(project));
  if (!loaded.Problems.empty()) {
    std::string problems;
    for (const std::string& problem : loaded.Problems) problems += (problems.empty() ? "" : " ") + problem;
    // Added to a message that is already showing, so that an earlier startup error is not lost.
    SetErrorMessage(errorMessage_ ? *errorMessage_ + " " + problems : problems);
  }
  const std::optional<std::string> saved = preferences_ ? preferences_->EditProject : std::nullopt;
  // A remembered project that did not load is forgotten here, and EnsureEditProjectOpen may then
  // choose another.
  edit_.OpenId = saved && FindEditProject(*saved) ? saved : std::nullopt;
  if (edit_.Engine) {
    // Raised on the engine's threads: the report goes to the UI thread and finds the view model
    // through a weak reference.
    const std::weak_ptr<MainViewModel> weak = weak_from_this();
    const std::shared_ptr<Dispatcher> ui = ui_;
    edit_.PlaybackToken = edit_.Engine->PlaybackChanged().Subscribe([weak, ui](TimeSpan position, bool playing) {
      ui->Post([weak, position, playing] {
        if (const auto self = weak.lock()) self->OnEditPlayback(position, playing);
      });
    });
  }
  RefreshEditProjects();
  // Set only after the projects are loaded. If the editor is shown earlier, EnsureEditProjectOpen
  // must hold back, or it would take the still empty list for a first start and create an
  // "Untitled" project.
  edit_.Initialized = true;
  EnsureEditProjectOpen();
}

// Can be called at any time: it acts only when the editor is shown, the projects are loaded and
// none is open. It then opens the most recently written project, or makes a new one if there are
// none.
void MainViewModel::EnsureEditProjectOpen() {
  CheckThread("EnsureEditProjectOpen");
  if (!edit_.Shown || !edit_.Initialized || OpenProject()) return;
  if (edit_.Projects.empty()) {
    NewEditProject();
    return;
  }
  const Project* latest = nullptr;
  std::filesystem::file_time_type latestWrite;
  for (const Project& project : edit_.Projects) {
    const std::filesystem::file_time_type written = LastWrite(ProjectFiles::PathOf(EditProjectsFolder(), project.Id));
    // The first project is taken whatever its time, so latest is set even if every file is missing
    // and all times equal the minimum. On equal times the earlier one in the list stays.
    if (!latest || written > latestWrite) {
      latest = &project;
      latestWrite = written;
    }
  }
  OpenEditProjectById(latest->Id);
}

void MainViewModel::SetEditShown(bool shown) {
  CheckThread("SetEditShown");
  edit_.Shown = shown;
  // Leaving the editor pauses playback; the toggle can only pause here, because Playing is true.
  if (!shown && edit_.Playing) ToggleEditPlayback();
  EnsureEditProjectOpen();
  if (shown) NotifyEditExportEstimate();
}

bool MainViewModel::NewEditProject(std::string_view name) {
  CheckThread("NewEditProject");
  const Project::NameCheck checked = Project::CheckName(name);
  if (checked.Message) {
    SetErrorMessage(*checked.Message);
    return false;
  }
  Project project{.Id = ProjectFiles::NewId(), .Name = *checked.Name};
  // Written to disk before it joins the list, so a failed save leaves no project in memory that
  // would vanish at the next start.
  const Result<> saved = ProjectFiles::Save(EditProjectsFolder(), project);
  if (!saved.Ok()) {
    SetErrorMessage(*saved.Error());
    return false;
  }
  // Copied out because the project is moved into the list on the next line.
  const std::string id = project.Id;
  edit_.Projects.push_back(std::move(project));
  OpenEditProjectById(id);
  return true;
}

// Finds the first free name, ignoring case: with "Untitled" and "untitled 2" present, both are
// taken in turn and the new project becomes "Untitled 3".
bool MainViewModel::NewEditProject() {
  const auto taken = [this](const std::string& name) {
    return std::any_of(edit_.Projects.begin(), edit_.Projects.end(),
                       [&name](const Project& project) { return EqualsIgnoringCase(project.Name, name); });
  };
  std::string name = "Untitled";
  for (int number = 2; taken(name); ++number) name = "Untitled " + std::to_string(number);
  return NewEditProject(name);
}

bool MainViewModel::RenameEditProject(const EditProjectItem& row, std::string_view name) {
  CheckThread("RenameEditProject");
  const Project::NameCheck checked = Project::CheckName(name);
  if (checked.Message) {
    SetErrorMessage(*checked.Message);
    return false;
  }
  const Project* project = FindEditProject(row.Id);
  if (!project) return false;
  // The change is made on a copy, so the stored project keeps its old name if ChangeEditProject
  // cannot save.
  Project renamed = *project;
  renamed.Name = *checked.Name;
  return ChangeEditProject(std::move(renamed));
}

std::string MainViewModel::EditProjectDeletePrompt(const EditProjectItem& row) {
  return "The Project \"" + row.Name + "\" is deleted. Its video and sound files are not touched.";
}

void MainViewModel::DeleteEditProject(const EditProjectItem& row) {
  CheckThread("DeleteEditProject");
  // The file goes first; if it cannot be deleted, the project stays in the list and can be deleted
  // again later.
  const Result<> deleted = ProjectFiles::Delete(EditProjectsFolder(), row.Id);
  if (!deleted.Ok()) {
    SetErrorMessage(*deleted.Error());
    return;
  }
  std::erase_if(edit_.Projects, [&row](const Project& project) { return project.Id == row.Id; });
  if (edit_.OpenId != row.Id) {
    RefreshEditProjects();
    return;
  }
  // Closing it also clears the remembered id in the preferences. EnsureEditProjectOpen then opens
  // another project, or creates one if this was the last, provided the editor is shown.
  OpenEditProjectById(std::nullopt);
  EnsureEditProjectOpen();
}

// Renaming and StepEdit both store their result through here. The file is written before the
// project in memory is replaced, so on false the two still agree and the caller can leave its own
// state alone.
bool MainViewModel::ChangeEditProject(Project project) {
  CheckThread("ChangeEditProject");
  const Result<> saved = ProjectFiles::Save(EditProjectsFolder(), project);
  if (!saved.Ok()) {
    SetErrorMessage(*saved.Error());
    return false;
  }
  // The lookup by project.Id is finished before the move empties project.
  if (Project* stored = FindEditProject(project.Id)) *stored = std::move(project);
  RefreshEditProjects();
  return true;
}

// Passing nullopt closes the open project. The id is the method's own copy, so it stays valid when
// the refresh replaces the row it may have come from.
void MainViewModel::OpenEditProjectById(std::optional<std::string> id) {
  CheckThread("OpenEditProjectById");
  edit_.OpenId = std::move(id);
  // Without loaded preferences the project still opens, but the choice is not remembered.
  if (preferences_) {
    AppPreferences next = *preferences_;
    next.EditProject = edit_.OpenId;
    SavePreferences(std::move(next));
  }
  RefreshEditProjects();
}

void MainViewModel::RefreshEditProjects() {
  CheckThread("RefreshEditProjects");
  std::vector<std::pair<std::string, const Project*>> sorted;
  // Holds pointers into edit_.Projects, which must not change before the rows are built. Each name
  // is folded once here instead of at every comparison.
  for (const Project& project : edit_.Projects) sorted.emplace_back(FoldCase(project.Name), &project);
  // Stable, so names that differ only in case keep their order in the list and rows do not jump
  // between refreshes.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<EditProjectItem>> rows;
  for (const auto& [key, project] : sorted) {
    rows.push_back(std::make_shared<EditProjectItem>(
        EditProjectItem{.Id = project->Id, .Name = project->Name, .IsOpen = project->Id == edit_.OpenId}));
  }
  // Rows are matched by Id, since they are built anew on every refresh.
  edit_.ProjectItems->Assign(std::move(rows), &EditProjectItem::Id);
  Notify({"OpenEditProject", "EditEmptyText"});
  RefreshEditFootage();
}

}  // namespace pelmorant
