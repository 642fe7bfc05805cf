/*
 * Turns worker view updates into app events: each make_*_callback keeps its own copy of the app
 * handle and returns a callback that serialises the view to JSON and emits it under its event
 * name. Hotspot and radio updates are keyed by the view's id, so each entry updates on its own,
 * while UDP, MeshCore and FTM-400 updates use kWholePart in place of an id.
 */
#include "app/events.h"

namespace harnwick {

void emit_hotspot_update(const AppHandle& app, const HotspotView& view) {
  app.emit(kHotspotUpdateEvent, view.id, hotspot_view_json(view));
}

HotspotUpdateCallback make_hotspot_update_callback(AppHandle app) {
  // The lambda owns the moved handle, so the callback stays usable after the caller's handle is
  // gone.
  return HotspotUpdateCallback([app = std::move(app)](HotspotView view) { emit_hotspot_update(app, view); });
}

void emit_radio_update(const AppHandle& app, const RadioView& view) {
  app.emit(kRadioUpdateEvent, view.id, radio_view_json(view));
}

RadioUpdateCallback make_radio_update_callback(AppHandle app) {
  return RadioUpdateCallback([app = std::move(app)](RadioView view) { emit_radio_update(app, view); });
}

void emit_udp_update(const AppHandle& app, const UdpView& view) {
  // kWholePart stands where the hotspot and radio events put a view id.
  app.emit(kUdpUpdateEvent, kWholePart, udp_view_json(view));
}

UdpUpdateCallback make_udp_update_callback(AppHandle app) {
  return UdpUpdateCallback([app = std::move(app)](UdpView view) { emit_udp_update(app, view); });
}

void emit_mesh_update(const AppHandle& app, const MeshcoreView& view) {
  app.emit(kMeshUpdateEvent, kWholePart, meshcore_view_json(view));
}

MeshcoreUpdateCallback make_mesh_update_callback(AppHandle app) {
  return MeshcoreUpdateCallback([app = std::move(app)](MeshcoreView view) { emit_mesh_update(app, view); });
}

void emit_ftm_update(const AppHandle& app, const Ftm400View& view) {
  app.emit(kFtmUpdateEvent, kWholePart, ftm400_view_json(view));
}

Ftm400UpdateCallback make_ftm_update_callback(AppHandle app) {
  return Ftm400UpdateCallback([app = std::move(app)](Ftm400View view) { emit_ftm_update(app, view); });
}

}  // namespace harnwick
