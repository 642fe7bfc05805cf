import type { QrzResult } from "../types";

export type { QrzInfo, QrzResult } from "../types";

/** What one QRZ line has to show: nothing asked (null), an answer on its way, or the answer. */
export type QrzAnswer = null | "loading" | QrzResult;
