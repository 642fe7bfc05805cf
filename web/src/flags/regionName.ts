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

// Asking the service costs far more than a drawing can spare for every flag: each code is
// asked once (there are a few hundred at most).
const known = new Map<string, string>();

export function regionName(code: string): string {
  if (regionNames === null) return code;
  let name = known.get(code);
  if (name === undefined) {
    try {
      const found = regionNames.of(code);
      name = typeof found === "string" && found !== "" ? found : code;
    } catch {
      name = code;
    }
    known.set(code, name);
  }
  return name;
}
