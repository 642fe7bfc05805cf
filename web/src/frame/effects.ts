// Costly effects (backdrop blurs, large blurred shadows, filter glows, fast endless animations)
// are cheap on a GPU and expensive without one: a machine drawing in software redraws them on
// the processor, every frame something moves. The page picks reduced effects by itself when
// the renderer is software-only, and marks the root element `data-effects="reduced"`; the
// stylesheet then drops those effects and keeps the look otherwise.

export type Effects = "full" | "reduced";

/** What the page could learn of its renderer: whether WebGL was offered, and its names. */
export interface RendererInfo {
  webgl: boolean;
  renderer: string | null;
  vendor: string | null;
}

const SOFTWARE_NAMES = /llvmpipe|softpipe|swiftshader|software/i;

/** True when the renderer draws in software: no WebGL at all, or a software rasteriser's name. */
export function rendererIsSoftware(info: RendererInfo): boolean {
  if (!info.webgl) return true;
  return [info.renderer, info.vendor].some((name) => name !== null && SOFTWARE_NAMES.test(name));
}

/**
 * The effects to use: the page address's `effects` parameter ("full" or "reduced") when it
 * holds one of those, else reduced exactly when the renderer is software-only.
 */
export function chooseEffects(search: string, info: () => RendererInfo): Effects {
  const asked = new URLSearchParams(search).get("effects");
  if (asked === "full" || asked === "reduced") return asked;
  return rendererIsSoftware(info()) ? "reduced" : "full";
}

/** Asks a throw-away WebGL context for its renderer's names (unmasked where offered). */
export function readRendererInfo(doc: Document = document): RendererInfo {
  let gl: WebGLRenderingContext | null = null;
  try {
    const canvas = doc.createElement("canvas");
    gl = (canvas.getContext("webgl") ?? canvas.getContext("experimental-webgl")) as WebGLRenderingContext | null;
  } catch {
    gl = null;
  }
  if (!gl) return { webgl: false, renderer: null, vendor: null };
  const text = (v: unknown) => (typeof v === "string" ? v : null);
  const debug = gl.getExtension("WEBGL_debug_renderer_info");
  const info: RendererInfo = {
    webgl: true,
    renderer: text(gl.getParameter(debug ? debug.UNMASKED_RENDERER_WEBGL : gl.RENDERER)),
    vendor: text(gl.getParameter(debug ? debug.UNMASKED_VENDOR_WEBGL : gl.VENDOR)),
  };
  // Give the context back at once rather than wait for the collector.
  gl.getExtension("WEBGL_lose_context")?.loseContext();
  return info;
}

/** Chooses the effects once, at start, and marks the root element with them. */
export function applyEffects(doc: Document = document, search: string = location.search): Effects {
  const effects = chooseEffects(search, () => readRendererInfo(doc));
  doc.documentElement.dataset.effects = effects;
  return effects;
}
