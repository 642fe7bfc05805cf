// English display names of region codes, from the web view's internationalisation
// service; the code itself stands in when the service is missing or fails.

type RegionNames = { of(code: string): string | undefined };

function makeRegionNames(): RegionNames | null {
  try {
    const DisplayNames = (Intl as unknown as { DisplayNames?: new (locales: string[], options: { type: string }) => RegionNames })
      .DisplayNames;
    if (typeof DisplayNames !== "function") return null;
    return new DisplayNames(["en"], { type: "region" });
  } catch {
    return null;
  }
}

const regionNames = makeRegionNames();

export function regionName(code: string): string {
  if (regionNames === null) return code;
  try {
    const name = regionNames.of(code);
    return typeof name === "string" && name !== "" ? name : code;
  } catch {
    return code;
  }
}
