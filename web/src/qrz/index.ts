export { QrzLine, qrzAnswerFor } from "./QrzLine";
export type { QrzLineProps } from "./QrzLine";
export { qrzCache, clearQrzCache } from "./qrzCache";
export { QRZ_CACHE_LIMIT, QrzCache, demoQrzAnswer, qrzLineText } from "./cache";
export type { QrzCacheDeps } from "./cache";
export type { QrzAnswer } from "./types";
