/*
 * Serialises key setup and install results to JSON object text with camelCase keys. The write_*
 * functions append to a writer they are given, which lets the key info nest inside the key setup
 * object, while the *_json functions run them on a fresh writer and take its text.
 */
#include "app/result_json.h"

#include "common/json_writer.h"

namespace harnwick {

void write_ssh_key_info(JsonWriter& w, const SshKeyInfo& k) {
  w.begin_object();
  w.key("privatePath").string(k.private_path);
  w.key("publicPath").string(k.public_path);
  w.key("publicKey").string(k.public_key);
  w.key("created").boolean(k.created);
  w.end_object();
}

void write_key_setup_info(JsonWriter& w, const KeySetupInfo& k) {
  w.begin_object();
  w.key("key");
  write_ssh_key_info(w, k.key);
  w.key("piCommands").string(k.pi_commands);
  // The test commands become a JSON array of strings, in list order.
  w.key("testCommands").begin_array();
  for (const std::string& c : k.test_commands) w.string(c);
  w.end_array();
  w.end_object();
}

void write_install_result(JsonWriter& w, const InstallResult& r) {
  w.begin_object();
  w.key("ok").boolean(r.ok);
  w.key("keyLoginWorks").boolean(r.key_login_works);
  w.key("message").string(r.message);
  w.end_object();
}

std::string key_setup_info_json(const KeySetupInfo& k) {
  JsonWriter w;
  write_key_setup_info(w, k);
  return w.take();
}

std::string install_result_json(const InstallResult& r) {
  JsonWriter w;
  write_install_result(w, r);
  return w.take();
}

}  // namespace harnwick
