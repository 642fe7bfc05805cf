// The five events that carry the workers' view records to the page.
#pragma once

#include <string_view>

#include "hotspot-link/decodes/udp_view.h"
#include "hotspot-link/ftm400/ftm400_view.h"
#include "hotspot-link/hotspot_view.h"
#include "hotspot-link/meshcore/meshcore_view.h"
#include "hotspot-link/radio/radio_view.h"
#include "shell/app_handle.h"

namespace harnwick {

inline constexpr std::string_view kHotspotUpdateEvent = "hotspot-update";
inline constexpr std::string_view kRadioUpdateEvent = "radio-update";
inline constexpr std::string_view kUdpUpdateEvent = "udp-update";
inline constexpr std::string_view kMeshUpdateEvent = "mesh-update";
inline constexpr std::string_view kFtmUpdateEvent = "ftm-update";

// What each event's payload describes, so that the shell may deliver only the newest of several
// events waiting for the page: a hotspot's or a radio's view is one item, keyed by its `id`; the
// other three views are the whole of their part.
inline constexpr std::string_view kWholePart = "";

// Writes the view once and sends it as "hotspot-update" for the view's `id`; never waits, never
// fails.
void emit_hotspot_update(const AppHandle& app, const HotspotView& view);

// The hotspot family's callback: holds its own application handle and nothing else.
HotspotUpdateCallback make_hotspot_update_callback(AppHandle app);

// The same for one radio's view, sent as "radio-update" for its `id`.
void emit_radio_update(const AppHandle& app, const RadioView& view);
RadioUpdateCallback make_radio_update_callback(AppHandle app);

// The same for the decode listener's view, sent as "udp-update".
void emit_udp_update(const AppHandle& app, const UdpView& view);
UdpUpdateCallback make_udp_update_callback(AppHandle app);

// The same for the MeshCore client's view, sent as "mesh-update".
void emit_mesh_update(const AppHandle& app, const MeshcoreView& view);
MeshcoreUpdateCallback make_mesh_update_callback(AppHandle app);

// The same for the FTM-400 reader's view, sent as "ftm-update".
void emit_ftm_update(const AppHandle& app, const Ftm400View& view);
Ftm400UpdateCallback make_ftm_update_callback(AppHandle app);

}  // namespace harnwick
