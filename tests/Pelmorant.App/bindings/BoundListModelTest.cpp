/*
 * Checks the list model that a window's bindings hand to QML for an observable list: which rows it
 * shows after each kind of list change, which signals it sends and when its rows stop following
 * their items. The fixture fills a list on a test view model, attaches that to the bindings and,
 * after one full update, takes the model out of the resulting property map. From then on the tests
 * change the list or its items and read the result back through the model, with no further update.
 * The last test puts the model under a real ListView that reuses its delegates.
 */
#include "Pelmorant.App/bindings/BoundListModel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/TestViewModel.h"
#include "Pelmorant.App/bindings/WindowBindings.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

class BoundListModelTest : public ::testing::Test {
 protected:
  // The full update has to come before the lookup: ViewModel() is null until then, and Vm()
  // dereferences it unchecked.
  void SetUp() override {
    EnsureGuiApplication();
    parts_ = vm_->Parts();
    parts_->Reset({Part("A"), Part("B"), Part("C")});
    bindings_.SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
    bindings_.Update();
    model_ = qobject_cast<BoundListModel*>(Vm().value("Parts").value<QObject*>());
    ASSERT_NE(model_, nullptr);
  }

  std::shared_ptr<TestPart> Part(const char* title) { return std::make_shared<TestPart>(title); }
  QQmlPropertyMap& Vm() const { return *qobject_cast<QQmlPropertyMap*>(bindings_.ViewModel()); }
  // Asks the model the way a delegate does, through data() and the item role. The result is null
  // when the role holds no property map.
  QQmlPropertyMap* Row(int index) const {
    return qobject_cast<QQmlPropertyMap*>(
        model_->data(model_->index(index), BoundListModel::ItemRole).value<QObject*>());
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int row = 0; row < model_->rowCount(); ++row)
      titles.push_back(Row(row)->value("Title").toString().toStdString());
    return titles;
  }

  std::shared_ptr<TestViewModel> vm_ = std::make_shared<TestViewModel>();
  std::shared_ptr<TestParts> parts_;
  WindowBindings bindings_;
  BoundListModel* model_ = nullptr;
};

TEST_F(BoundListModelTest, RowsFollowInsertRemoveMoveAndReset) {
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B", "C"}));
  parts_->Insert(1, Part("D"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "D", "B", "C"}));
  parts_->RemoveAt(0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"D", "B", "C"}));
  // The second index is the place the item ends up at: D leaves {D, B, C}, and inserting it at 2
  // in the remaining {B, C} gives {B, C, D}.
  parts_->Move(0, 2);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"B", "C", "D"}));
  parts_->Move(2, 0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"D", "B", "C"}));
  parts_->Reset({Part("E")});
  EXPECT_EQ(Titles(), (std::vector<std::string>{"E"}));
  EXPECT_EQ(model_->roleNames().value(BoundListModel::ItemRole), "item");
}

TEST_F(BoundListModelTest, AReplacedItemChangesOnlyItsRow) {
  std::vector<int> inserted;
  std::vector<int> changed;
  // Connected after SetUp has filled the list, so the recorders hold nothing but the effects of
  // the replacement.
  QObject::connect(model_, &QAbstractItemModel::rowsInserted,
                   [&inserted](const QModelIndex&, int first, int) { inserted.push_back(first); });
  QObject::connect(model_, &QAbstractItemModel::dataChanged,
                   [&changed](const QModelIndex& from, const QModelIndex&) { changed.push_back(from.row()); });
  // Kept to show that an untouched row keeps its very bridge object. Equal titles alone would also
  // pass if every row had been rebuilt.
  QQmlPropertyMap* const first = Row(0);
  parts_->Replace(1, Part("B2"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B2", "C"}));
  EXPECT_EQ(changed, std::vector<int>{1});
  EXPECT_TRUE(inserted.empty());
  EXPECT_EQ(Row(0), first);
}

TEST_F(BoundListModelTest, ARowFollowsItsItem) {
  // Changes the item behind the list's back, so the new title can reach the row only through the
  // item's own notice.
  parts_->Items()[1]->SetTitle("B2");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B2", "C"}));
}

TEST_F(BoundListModelTest, RemovedAndResetRowsStopListeningAtOnce) {
  // The test's own references keep both items alive after the list has dropped them, so they can
  // still raise notices. A leaves by RemoveAt and B by Reset, which covers both ways out.
  const auto removed = parts_->Items()[0];
  const auto reset = parts_->Items()[1];
  parts_->RemoveAt(0);
  parts_->Reset({Part("F")});
  // Filling the rows has already read the titles, so the counts must start empty for a later read
  // to show.
  removed->Reads.clear();
  reset->Reads.clear();
  removed->SetTitle("Changed");
  reset->SetTitle("Changed");
  EXPECT_TRUE(removed->Reads.empty());
  EXPECT_TRUE(reset->Reads.empty());
}

TEST_F(BoundListModelTest, RowsAreOwnedByTheModelNotByQml) {
  // With JavaScript ownership the QML engine's garbage collector could delete a row that the model
  // still holds.
  EXPECT_EQ(QQmlEngine::objectOwnership(Row(0)), QQmlEngine::CppOwnership);
}

// A list two rows high whose delegates are pooled and handed to the rows scrolled into view.
constexpr char kListScene[] = R"(
import QtQuick

ListView {
    required property QtObject bindings
    width: 100; height: 40
    cacheBuffer: 0
    reuseItems: true
    model: bindings.ViewModel ? bindings.ViewModel.Parts : null
    delegate: Text {
        required property QtObject item
        property bool pooled: false
        objectName: "Row"
        height: 20
        text: item ? item.Title : ""
        ListView.onPooled: pooled = true
        ListView.onReused: pooled = false
    }
}
)";

TEST_F(BoundListModelTest, AReusedDelegateShowsOnlyItsNewItem) {
  parts_->Reset({Part("A"), Part("B"), Part("C"), Part("D"), Part("E"), Part("F")});
  QmlScene scene(kListScene, {{"bindings", QVariant::fromValue<QObject*>(&bindings_)}});
  ASSERT_NE(scene.Root(), nullptr);
  QObject* list = scene.Root();
  // The shown rows' delegates and texts; without a window nothing lays the list out by itself.
  auto shown = [&](double contentY) {
    list->setProperty("contentY", contentY);
    QMetaObject::invokeMethod(list, "forceLayout");
    // Keyed by delegate, so that two scroll positions can be compared by the items that show them
    // and not just by text.
    std::map<QQuickItem*, std::string> rows;
    // Delegates are items of the list's content, not its object children.
    for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
      // Rows above the view wait for their deletion.
      if (row->objectName() == "Row" && !row->property("pooled").toBool() && row->y() >= contentY) {
        rows[row] = row->property("text").toString().toStdString();
      }
    }
    return rows;
  };
  // The map is ordered by pointer, which says nothing about row order, so the texts are sorted
  // before they are compared.
  auto texts = [](const std::map<QQuickItem*, std::string>& rows) {
    std::vector<std::string> sorted;
    for (const auto& [row, text] : rows) sorted.push_back(text);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  };
  // The list lays out one row past its edge too.
  const auto first = shown(0);
  ASSERT_EQ(texts(first), (std::vector<std::string>{"A", "B", "C"}));
  // Rows are 20 high, so 80 brings E and F into view and sends the first delegates to the pool.
  // Going back to 40 then shows C and D, plus E past the edge.
  shown(80);
  const auto last = shown(40);
  EXPECT_EQ(texts(last), (std::vector<std::string>{"C", "D", "E"}));
  EXPECT_TRUE(std::any_of(last.begin(), last.end(), [&](const auto& row) { return first.contains(row.first); }))
      << "no delegate was reused";
  // A and B are out of view by now. A reused delegate still bound to its former item would show
  // one of these texts.
  parts_->Items()[0]->SetTitle("A changed");
  parts_->Items()[1]->SetTitle("B changed");
  EXPECT_EQ(texts(shown(40)), (std::vector<std::string>{"C", "D", "E"}));
}

}  // namespace
}  // namespace pelmorant
