// The one function of topojson-client the station map uses, typed as loosely as it is used: the
// land outline of world-atlas turned into GeoJSON features for d3-geo.
declare module "topojson-client" {
  import type { FeatureCollection } from "geojson";

  /** A TopoJSON document: its named objects, arcs and optional transform. */
  export interface Topology {
    type: "Topology";
    objects: Record<string, unknown>;
    arcs: number[][][];
    transform?: { scale: [number, number]; translate: [number, number] };
  }

  /** Turns one object of `topology` into GeoJSON. */
  export function feature(topology: Topology, object: unknown): FeatureCollection;
}
