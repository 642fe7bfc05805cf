// The JSON of the key commands' answers (compact, keys in the page's order).
#pragma once

#include <string>

#include "hotspot-link/install.h"
#include "hotspot-link/ssh_key.h"

namespace harnwick {

class JsonWriter;

void write_ssh_key_info(JsonWriter& w, const SshKeyInfo& k);
void write_key_setup_info(JsonWriter& w, const KeySetupInfo& k);
void write_install_result(JsonWriter& w, const InstallResult& r);

std::string key_setup_info_json(const KeySetupInfo& k);
std::string install_result_json(const InstallResult& r);

}  // namespace harnwick
