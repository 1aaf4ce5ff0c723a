/*
 * Shows the Bubble's items in a Qt menu that deletes itself and reports one answer: the chosen
 * item's id, or 0 after it closed without a choice.
 */
#include "Pelmorant.App/shell/BubbleMenuPresenter.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include "model/core/Executor.h"

namespace pelmorant {

BubbleWindow::MenuPresenter QtBubbleMenu(std::shared_ptr<Dispatcher> ui) {
  return [ui](std::vector<BubbleMenuItem> items, std::int32_t x, std::int32_t y,
              std::function<void(std::int32_t)> chosen) {
    ui->Post([items = std::move(items), x, y, chosen = std::move(chosen)] {
      auto* menu = new QMenu();
      menu->setAttribute(Qt::WA_DeleteOnClose);
      auto answered = std::make_shared<bool>(false);
      for (const BubbleMenuItem& item : items) {
        if (item.IsSeparator()) {
          menu->addSeparator();
          continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.Text));
        // setChecked works only on a checkable action, so this order matters.
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        QObject::connect(action, &QAction::triggered, menu, [chosen, answered, id = item.Id] {
          if (std::exchange(*answered, true)) return;
          chosen(id);
        });
      }
      // Closed without a choice: the Bubble hears 0 once the triggered action had its turn.
      QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, chosen, answered] {
        // Qt hides the menu before it emits triggered, so answering 0 already here would beat the
        // real choice. The deletion comes later, and the shared flag lets just the first answer
        // through.
        QObject::connect(menu, &QObject::destroyed, [chosen, answered] {
          if (!std::exchange(*answered, true)) chosen(0);
        });
      });
      menu->popup(QPoint(x, y));
    });
  };
}

}  // namespace pelmorant
