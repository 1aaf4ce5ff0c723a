#include "platform/autostart/AutostartEntry.h"

#include "platform/core/KnownFolders.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"

namespace pelmorant {
namespace {

constexpr std::string_view kAutostartGroup = "[Desktop Entry]";

std::string_view TrimmedBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A string value as written in the file: backslash, line breaks and tabs escaped, and a leading
// space kept as "\s", so that every value stays on its one line.
std::string EscapedValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == ' ' && i == 0) {
      out += "\\s";
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes EscapedValue; an unknown escape stays as written.
std::string UnescapedValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += next;
    }
  }
  return out;
}

}  // namespace

std::filesystem::path AutostartEntry::InUserFolder(std::string_view fileName) {
  return KnownFolders::Config() / "autostart" / fileName;
}

std::optional<std::string> AutostartEntry::Exec() const {
  std::optional<std::string> text;
  try {
    text = ReadFileIfExists(file_);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  std::optional<std::string> exec;
  bool inGroup = false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = TrimmedBlanks(line);
    if (line.starts_with('[')) {
      inGroup = line == kAutostartGroup;
      continue;
    }
    const auto equals = line.find('=');
    if (!inGroup || line.starts_with('#') || equals == std::string_view::npos) continue;
    const std::string_view key = TrimmedBlanks(line.substr(0, equals));
    const std::string value = UnescapedValue(TrimmedBlanks(line.substr(equals + 1)));
    if (key == "Hidden" && value == "true") return std::nullopt;
    if (key == "Exec") exec = value;
  }
  if (exec && exec->empty()) return std::nullopt;
  return exec;
}

void AutostartEntry::Write(std::string_view name, std::string_view exec) const {
  std::filesystem::create_directories(file_.parent_path());
  const std::filesystem::path incoming = file_.string() + ".new";
  try {
    WriteFile(incoming, std::string(kAutostartGroup) + "\nType=Application\nName=" + EscapedValue(name) +
                            "\nExec=" + EscapedValue(exec) + "\n");
    ReplaceFile(incoming, file_);
  } catch (const PlatformError&) {
    std::error_code ignored;
    std::filesystem::remove(incoming, ignored);
    throw;
  }
}

void AutostartEntry::Remove() const { DeleteFileIfPresent(file_); }

std::string AutostartEntry::QuotedArgument(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace pelmorant
