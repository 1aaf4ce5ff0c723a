#pragma once

#include <QString>
#include <cstdio>

// One line of a test program's report to the test, written at once.
inline void PrintLine(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}
