// The answer of a QRZ look-up or login test, and its compact JSON form for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

class JsonWriter;

// What QRZ knows of a callsign; every field empty when QRZ sent nothing for it.
struct QrzInfo {
  std::string call;     // as QRZ writes it, else the normalised callsign asked
  std::string name;     // first name and name, joined by one blank, trimmed
  std::string city;
  std::string state;
  std::string country;
  std::string grid;
  std::string licence_class;  // JSON key "class"

  bool operator==(const QrzInfo&) const = default;
};

enum class QrzStatus { Ok, Skip, NotFound, NotConfigured, BadLogin, Error };

// "ok", "skip", "notFound", "notConfigured", "badLogin" or "error".
std::string_view qrz_status_text(QrzStatus s);

// A tagged answer: `info` and `note` belong to Ok, `message` to BadLogin and Error; the other
// members stay empty. Build it with the makers below.
struct QrzResult {
  QrzStatus status = QrzStatus::Skip;
  QrzInfo info;
  std::optional<std::string> note;
  std::string message;

  static QrzResult ok(QrzInfo info, std::optional<std::string> note = std::nullopt);
  static QrzResult skip();
  static QrzResult not_found();
  static QrzResult not_configured();
  static QrzResult bad_login(std::string message);
  static QrzResult error(std::string message);

  bool operator==(const QrzResult&) const = default;
};

// {"status":...} followed by the status's own members only: "ok" adds "info" and "note",
// "badLogin" and "error" add "message". Each writes one object at the writer's position.
void write_qrz_info(JsonWriter& w, const QrzInfo& info);
void write_qrz_result(JsonWriter& w, const QrzResult& r);
std::string qrz_result_json(const QrzResult& r);

}  // namespace harnwick
