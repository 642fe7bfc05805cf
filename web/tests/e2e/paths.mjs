// Folders of the page that the suites read or write; no browser needed.
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const webDir = path.resolve(here, "..", "..");
export const distDir = path.join(webDir, "dist");
export const artefactDir = path.join(webDir, "test-results");
