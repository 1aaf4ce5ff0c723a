/*
 * Gives the binding tests a view model and a nested part whose reads and writes can be counted.
 * Getters hand their value through `Counted`, and setters hand the new value to `Set` under the
 * member's name. That same name is listed in `BindableMembers`, so the three spellings must stay
 * equal when a member is renamed. The write counters rise before a setter decides anything, so
 * they count attempts, not changes.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/core/BindableMembers.h"
#include "model/core/ObservableList.h"

namespace pelmorant {

// Counts every getter call by member name, so tests see which members a pass read.
struct ReadCounts {
  // Mutable because the getters that count are const.
  mutable std::map<std::string, int> Reads;
  // Looking up a name that was never read inserts it with 0, so a test can ask about an unread
  // member without checking first.
  int operator[](const std::string& name) const { return Reads[name]; }
  template <typename T>
  T Counted(const char* name, T value) const {
    ++Reads[name];
    return value;
  }
};

// A nested object, also used as a list item.
class TestPart : public Observable, public ReadCounts {
 public:
  explicit TestPart(std::string title) : title_(std::move(title)) {}
  static const BindMemberList& BindableMembers() {
    // Built on the first call and then shared by every instance, since the list describes the
    // class and not one object.
    static const BindMemberList members(BindMembers<TestPart>().OneWay("Title", &TestPart::Title).Build());
    return members;
  }
  std::string Title() const { return Counted("Title", title_); }
  void SetTitle(std::string title) { Set(title_, std::move(title), "Title"); }
  using Observable::Notify;

 private:
  std::string title_;
};

using TestParts = ObservableList<std::shared_ptr<TestPart>>;

// A view model with a member of each mode, a nested object and a list. `Mirror` refuses true
// while `Locked`; `Index` accepts 0 to 2.
class TestViewModel : public Observable, public ReadCounts {
 public:
  static const BindMemberList& BindableMembers() {
    static const BindMemberList members(BindMembers<TestViewModel>()
                                            .OneTime("Caption", &TestViewModel::Caption)
                                            .OneWay("Count", &TestViewModel::Count)
                                            .TwoWay("Mirror", &TestViewModel::Mirror, &TestViewModel::SetMirror)
                                            .TwoWay("Index", &TestViewModel::Index, &TestViewModel::SetIndex)
                                            .TwoWay("Text", &TestViewModel::Text, &TestViewModel::SetText)
                                            .OneWay("Camera", &TestViewModel::Camera)
                                            .OneWay("Parts", &TestViewModel::Parts)
                                            .Build());
    return members;
  }

  std::string Caption() const { return Counted("Caption", std::string("Hello")); }
  std::int32_t Count() const { return Counted("Count", count_); }
  bool Mirror() const { return Counted("Mirror", mirror_); }
  std::int32_t Index() const { return Counted("Index", index_); }
  std::string Text() const { return Counted("Text", text_); }
  std::shared_ptr<TestPart> Camera() const { return Counted("Camera", camera_); }
  std::shared_ptr<TestParts> Parts() const { return Counted("Parts", parts_); }

  void SetMirror(bool mirror) {
    // Counted before the refusal: with `Locked` set, a write of true takes this from 0 to 1 while
    // `mirror_` stays false. A write of false still passes.
    ++MirrorWrites;
    if (Locked && mirror) return;  // refused: the control goes back by the caller's reading
    Set(mirror_, mirror, "Mirror");
  }
  void SetIndex(std::int32_t index) {
    ++IndexWrites;
    // A write of 3 is counted, then dropped here without a notice, so `index_` keeps its former
    // value.
    if (index < 0 || index > 2) return;
    Set(index_, index, "Index");
  }
  void SetText(std::string text) {
    ++TextWrites;
    Set(text_, std::move(text), "Text");
  }
  void SetCount(std::int32_t count) { Set(count_, count, "Count"); }
  void SetCamera(std::shared_ptr<TestPart> camera) { Set(camera_, std::move(camera), "Camera"); }
  using Observable::Notify;

  bool Locked = false;
  int MirrorWrites = 0;
  int IndexWrites = 0;
  int TextWrites = 0;

 private:
  std::int32_t count_ = 1;
  bool mirror_ = false;
  // Starts at 1 because a combo box with entries starts at 0; the first update is then visible as
  // a move from 0 to 1.
  std::int32_t index_ = 1;
  std::string text_;
  std::shared_ptr<TestPart> camera_ = std::make_shared<TestPart>("Camera A");
  std::shared_ptr<TestParts> parts_ = std::make_shared<TestParts>();
};

}  // namespace pelmorant
