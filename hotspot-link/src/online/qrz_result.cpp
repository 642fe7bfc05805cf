/*
 * Builds a QrzResult for each outcome of a lookup and writes it as JSON. Each factory sets the
 * status and only the fields that status uses. write_qrz_result writes a "status" text from
 * qrz_status_text plus just those fields: info and an optional note for Ok, and message for
 * BadLogin and Error. qrz_result_json wraps this in a fresh writer and returns its text.
 */
#include "hotspot-link/online/qrz_result.h"

#include "common/json_writer.h"

namespace harnwick {

std::string_view qrz_status_text(QrzStatus s) {
  switch (s) {
    case QrzStatus::Ok: return "ok";
    case QrzStatus::Skip: return "skip";
    case QrzStatus::NotFound: return "notFound";
    case QrzStatus::NotConfigured: return "notConfigured";
    case QrzStatus::BadLogin: return "badLogin";
    case QrzStatus::Error: return "error";
  }
  // Reached only for a value outside the listed enumerators, which is then reported as "error".
  return "error";
}

// note is carried through as given; an empty optional is written by optional_string in
// write_qrz_result.
QrzResult QrzResult::ok(QrzInfo info, std::optional<std::string> note) {
  QrzResult r;
  r.status = QrzStatus::Ok;
  r.info = std::move(info);
  r.note = std::move(note);
  return r;
}

QrzResult QrzResult::skip() { return QrzResult{}; }

QrzResult QrzResult::not_found() {
  QrzResult r;
  r.status = QrzStatus::NotFound;
  return r;
}

QrzResult QrzResult::not_configured() {
  QrzResult r;
  r.status = QrzStatus::NotConfigured;
  return r;
}

QrzResult QrzResult::bad_login(std::string message) {
  QrzResult r;
  r.status = QrzStatus::BadLogin;
  r.message = std::move(message);
  return r;
}

QrzResult QrzResult::error(std::string message) {
  QrzResult r;
  r.status = QrzStatus::Error;
  r.message = std::move(message);
  return r;
}

void write_qrz_info(JsonWriter& w, const QrzInfo& info) {
  w.begin_object();
  w.key("call").string(info.call);
  w.key("name").string(info.name);
  w.key("city").string(info.city);
  w.key("state").string(info.state);
  w.key("country").string(info.country);
  w.key("grid").string(info.grid);
  w.key("class").string(info.licence_class);
  w.end_object();
}

void write_qrz_result(JsonWriter& w, const QrzResult& r) {
  w.begin_object();
  w.key("status").string(qrz_status_text(r.status));
  switch (r.status) {
    case QrzStatus::Ok:
      // The key is written first, and write_qrz_info supplies the object that becomes its value.
      w.key("info");
      write_qrz_info(w, r.info);
      w.key("note").optional_string(r.note);
      break;
    case QrzStatus::BadLogin:
    case QrzStatus::Error:
      w.key("message").string(r.message);
      break;
    case QrzStatus::Skip:
    case QrzStatus::NotFound:
    case QrzStatus::NotConfigured:
      // These statuses write nothing beyond the status text.
      break;
  }
  w.end_object();
}

std::string qrz_result_json(const QrzResult& r) {
  JsonWriter w;
  write_qrz_result(w, r);
  return w.take();
}

}  // namespace harnwick
