/*
 * Writes and flushes the text to standard error before the modal box, which holds the caller until
 * it is closed.
 */
#include "Pelmorant.App/shell/ErrorBox.h"

#include <QMessageBox>
#include <QString>
#include <cstdio>

namespace pelmorant {

void ShowErrorBox(const std::string& text) {
  std::fprintf(stderr, "Pelmorant: %s\n", text.c_str());
  std::fflush(stderr);
  QMessageBox::critical(nullptr, QStringLiteral("Pelmorant"), QString::fromStdString(text));
}

}  // namespace pelmorant
