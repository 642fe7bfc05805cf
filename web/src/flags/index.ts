export { prefixTable, prefixMap, buildPrefixMap, expandPrefixRow } from "./prefixTable";
export type { PrefixRow } from "./prefixTable";
export { isCallsignPart, normaliseCallsign, countryOfCallsign, decodeCaller } from "./callsign";
export { regionName } from "./regionName";
export { flagImageSource, flagSvg } from "./flagImages";
export { CallsignFlag, FlagImage, callsignHasFlag, flagStyle } from "./CallsignFlag";
export type { FlagLook, CallsignFlagProps, FlagImageProps } from "./CallsignFlag";
