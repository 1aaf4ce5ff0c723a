#pragma once

#include <functional>
#include <string>

class QQmlEngine;

namespace pelmorant {

// Makes the bridge's QML module, "Pelmorant.Bindings" (Conv, TwoWay), importable in `engine`
// and adds its picture provider, which reports pictures it cannot decode to `log`.
void RegisterBindings(QQmlEngine& engine, std::function<void(const std::string&)> log);

}  // namespace pelmorant
