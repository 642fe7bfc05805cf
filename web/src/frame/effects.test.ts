// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { applyEffects, chooseEffects, rendererIsSoftware, type RendererInfo } from "./effects";

const gl = (renderer: string | null, vendor: string | null = null): RendererInfo => ({ webgl: true, renderer, vendor });

describe("software renderer detection", () => {
  test.each([
    ["no WebGL at all", { webgl: false, renderer: null, vendor: null }, true],
    ["Mesa's llvmpipe", gl("llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa"), true],
    ["Mesa's softpipe", gl("softpipe", "Mesa"), true],
    ["Chromium's SwiftShader", gl("ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", "Google Inc. (Google)"), true],
    ["a renderer called software, any case", gl("Microsoft Basic Render Driver (Software)"), true],
    ["the vendor naming a software rasteriser", gl("Generic", "SwiftShader"), true],
    ["a hardware GPU", gl("ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)", "Google Inc. (Intel)"), false],
    ["a masked renderer name", gl("Apple GPU", "Apple Inc."), false],
    ["WebGL without names", gl(null), false],
  ])("%s", (_name, info, software) => {
    expect(rendererIsSoftware(info)).toBe(software);
  });
});

describe("choosing the effects", () => {
  const software = () => gl("llvmpipe");
  const hardware = () => gl("NVIDIA GeForce RTX 3060");

  test("follows the renderer when the address asks nothing", () => {
    expect(chooseEffects("", software)).toBe("reduced");
    expect(chooseEffects("?other=1", hardware)).toBe("full");
  });

  test("the address's effects parameter wins over the renderer, and the renderer is not asked", () => {
    const never = () => {
      throw new Error("asked the renderer");
    };
    expect(chooseEffects("?effects=reduced", never)).toBe("reduced");
    expect(chooseEffects("?x=1&effects=full", never)).toBe("full");
  });

  test("an unknown effects value is ignored", () => {
    expect(chooseEffects("?effects=fancy", software)).toBe("reduced");
    expect(chooseEffects("?effects=", hardware)).toBe("full");
  });

  test("marks the root element with the choice", () => {
    document.documentElement.removeAttribute("data-effects");
    expect(applyEffects(document, "?effects=reduced")).toBe("reduced");
    expect(document.documentElement.dataset.effects).toBe("reduced");
    expect(applyEffects(document, "?effects=full")).toBe("full");
    expect(document.documentElement.dataset.effects).toBe("full");
  });
});
