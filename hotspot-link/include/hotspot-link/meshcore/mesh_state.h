// The shared state of the MeshCore family: what the radio told us (own node, battery, contacts,
// messages) and the link, changed by the client thread or the demo feed through apply(), and the
// view built from it.
//
// Thread-safety: a MeshState is plain data; the family shares it as SharedState<MeshState> and
// every access holds that mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/meshcore/companion_protocol.h"
#include "hotspot-link/meshcore/meshcore_view.h"
#include "hotspot-link/shared_state.h"
#include "settings/records.h"

namespace harnwick {

// The most messages kept, and the most nodes shown.
inline constexpr std::size_t kMaxMeshMessages = 40;
inline constexpr std::size_t kMaxMeshNodes = 30;

struct MeshState {
  std::vector<MeshContact> contacts;  // in the radio's order; replaced whole when a list completes
  std::vector<MeshMessage> messages;  // newest first, at most 40
  std::optional<std::string> host;    // the configured host as stored; none without configuration
  std::uint16_t port = 0;             // meaningful only with a host
  bool read_messages = false;
  std::optional<std::string> link_detail;
  std::optional<MeshSelfInfo> self_info;
  std::optional<std::vector<MeshContact>> pending_contacts;  // a contact list being received
  std::uint64_t message_counter = 0;  // the seq of the last message added
  std::optional<std::uint16_t> battery_mv;
  bool demo = false;
  LinkState link = LinkState::Connecting;

  // The initial state of a worker: host, port and read-messages flag from `config` when given.
  static MeshState initial(const std::optional<MeshConfig>& config, bool demo);

  // Applies one event from the radio; true when the view changed.
  bool apply(const CompanionEvent& event);

  // The view at `now_unix_s` (used for the nodes' ages).
  MeshcoreView snapshot(std::uint64_t now_unix_s) const;
};

using SharedMeshState = SharedState<MeshState>;

// The nodes of `contacts` (already in node order), at most `limit`, aged at `now_unix_s`.
std::vector<MeshNode> mesh_node_views(const std::vector<MeshContact>& contacts, std::size_t limit,
                                      std::uint64_t now_unix_s);

// Appends each byte as two lower-case hexadecimal digits to `out`.
void hex_text(const KeyPrefix& bytes, std::string& out);

// The current Unix time in whole seconds; 0 before 1970.
std::uint64_t unix_now();

}  // namespace harnwick
