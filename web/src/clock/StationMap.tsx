// A small round map centred on the station (azimuthal equidistant, north up): the land of the
// world, the night side and the point where the sun stands overhead.

import { useMemo } from "preact/hooks";
import { geoAzimuthalEquidistant, geoCircle, geoPath, type GeoProjection } from "d3-geo";
import { feature, type Topology } from "topojson-client";
import type { FeatureCollection } from "geojson";
import landAtlas from "world-atlas/land-110m.json";
import { subSolarPoint } from "./sun";

export const CX = 115;
export const CY = 104;
export const R = 94;
const RINGS = [0.25, 0.5, 0.75];
const RING_LABELS = ["5k", "10k", "15k"];
const MINUTE_MS = 60_000;

// The land outline is made drawable once, when the page loads.
const topology = landAtlas as unknown as Topology;
const LAND: FeatureCollection = feature(topology, topology.objects.land);

/** The projection centred on the station. */
export function stationProjection(lat: number, lon: number): GeoProjection {
  return geoAzimuthalEquidistant()
    .rotate([-lon, -lat])
    .translate([CX, CY])
    .scale(R / Math.PI)
    .clipAngle(179.9);
}

/** The point opposite the sun. */
export function antisolarPoint(sun: { lat: number; lon: number }): [number, number] {
  return [sun.lon > 0 ? sun.lon - 180 : sun.lon + 180, -sun.lat];
}

const at = (bearingDeg: number, r: number): [number, number] => {
  const b = (bearingDeg * Math.PI) / 180;
  return [CX + Math.sin(b) * r, CY - Math.cos(b) * r];
};

export interface StationMapProps {
  lat: number;
  lon: number;
  now: number;
}

export function StationMap({ lat, lon, now }: StationMapProps) {
  const projection = useMemo(() => stationProjection(lat, lon), [lat, lon]);
  const landPath = useMemo(() => geoPath(projection)(LAND) ?? "", [projection]);
  const minute = Math.floor(now / MINUTE_MS);
  const sun = useMemo(() => subSolarPoint(minute * MINUTE_MS), [minute]);
  const nightPath = useMemo(
    () => geoPath(projection)(geoCircle().center(antisolarPoint(sun)).radius(90).precision(2)()) ?? "",
    [projection, sun],
  );
  const sunXY = projection([sun.lon, sun.lat]) ?? [CX, CY];

  return (
    <svg
      viewBox="0 0 230 214"
      width="100%"
      height="100%"
      role="img"
      aria-label="Map centred on your station, with the night side"
      data-testid="station-map"
    >
      <defs>
        <clipPath id="beam-clip">
          <circle cx={CX} cy={CY} r={R} />
        </clipPath>
      </defs>
      <circle
        cx={CX}
        cy={CY}
        r={R}
        fill="rgb(var(--bg-0))"
        stroke="rgb(var(--accent))"
        stroke-opacity={0.6}
        style={{ filter: "drop-shadow(0 0 8px rgb(var(--accent) / 0.4))" }}
      />
      {RINGS.map((f) => (
        <circle
          key={f}
          cx={CX}
          cy={CY}
          r={R * f}
          fill="none"
          stroke="rgb(var(--accent))"
          stroke-opacity={0.22}
          stroke-dasharray="2 3"
        />
      ))}
      <g clip-path="url(#beam-clip)">
        <path
          d={landPath}
          fill="rgb(var(--accent) / 0.32)"
          stroke="rgb(var(--accent))"
          stroke-width={0.5}
          stroke-opacity={0.75}
          data-testid="map-land"
        />
        <path d={nightPath} fill="rgb(var(--bg-0))" fill-opacity={0.62} data-testid="map-night" />
      </g>
      {Array.from({ length: 12 }, (_, i) => {
        const b = i * 30;
        const p = b % 90 === 0 ? 9 : 5;
        const [x1, y1] = at(b, R - p);
        const [x2, y2] = at(b, R);
        return <line key={b} x1={x1} y1={y1} x2={x2} y2={y2} stroke="rgb(var(--accent))" stroke-opacity={0.8} />;
      })}
      {["N", "E", "S", "W"].map((text, i) => {
        const [x, y] = at(i * 90, 102);
        return (
          <text
            key={text}
            x={x}
            y={y + 3.5}
            text-anchor="middle"
            font-size={9}
            fill="rgb(var(--accent))"
            style={{ fontFamily: "var(--font-display-face)" }}
          >
            {text}
          </text>
        );
      })}
      {RINGS.map((f, i) => (
        <text
          key={f}
          x={118}
          y={CY - R * f - 2}
          font-size={8}
          fill="rgb(var(--accent))"
          fill-opacity={0.8}
          style={{ fontFamily: "var(--font-mono)" }}
        >
          {RING_LABELS[i]}
        </text>
      ))}
      <circle
        cx={sunXY[0]}
        cy={sunXY[1]}
        r={4}
        fill="rgb(var(--amber))"
        style={{ filter: "drop-shadow(0 0 7px rgb(var(--amber)))" }}
        data-testid="map-sun"
      >
        <title>The sun is overhead here</title>
      </circle>
      <circle cx={CX} cy={CY} r={3.5} fill="rgb(var(--red))" style={{ filter: "drop-shadow(0 0 6px rgb(var(--red)))" }}>
        <title>Your station</title>
      </circle>
      <circle class="beam-ping" cx={CX} cy={CY} r={3} />
    </svg>
  );
}
