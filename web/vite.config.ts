/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import tailwindcss from "@tailwindcss/vite";

// The desktop system the page is built for, whose words it uses (src/platformWords.ts): the
// program's build passes HARNWICK_TARGET_OS; a build by hand follows the machine it runs on.
function targetIsWindows(): boolean {
  const os = process.env.HARNWICK_TARGET_OS || (process.platform === "win32" ? "windows" : "linux");
  if (os !== "windows" && os !== "linux") throw new Error(`HARNWICK_TARGET_OS must be windows or linux, not ${os}`);
  return os === "windows";
}

// The built page is stored inside the program: one script, one stylesheet and the
// ten font files, all under /assets with content hashes in their names.
export default defineConfig({
  plugins: [tailwindcss()],
  define: { __HARNWICK_WINDOWS__: JSON.stringify(targetIsWindows()) },
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2021",
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        // The stylesheet carries the entry's name, like the script.
        assetFileNames: (info) =>
          (info.names ?? []).some((n) => n.endsWith(".css"))
            ? "assets/index-[hash][extname]"
            : "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
