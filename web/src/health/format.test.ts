import { describe, expect, it } from "vitest";
import { barFill, formatUptime, healthBars } from "./format";

describe("formatUptime", () => {
  it.each<[number | null, string]>([
    [59, "0m"],
    [3600, "1h 0m"],
    [90061, "1d 1h"],
    [1234567, "14d 6h"],
    [null, "—"],
  ])("%j reads %s", (s, text) => {
    expect(formatUptime(s)).toBe(text);
  });
});

describe("health bars", () => {
  const health = { cpuTempC: 64.9, load1: 0.7, uptimeS: 1, memPct: 92, diskPct: 91 };

  it("judges the colour on the value, not on its rounded text", () => {
    const [cpu, load, mem, disk] = healthBars(health);
    expect(cpu.value).toBe("65°C");
    expect(barFill(cpu.pct, cpu.warn, cpu.bad).colour).toBe("--green");
    expect(load.value).toBe("0.70");
    expect(barFill(load.pct, load.warn, load.bad).colour).toBe("--amber");
    expect(barFill(mem.pct, mem.warn, mem.bad).colour).toBe("--red");
    expect(barFill(disk.pct, disk.warn, disk.bad).colour).toBe("--amber");
  });

  it.each<[number | null, number, string]>([
    [65, 65, "--amber"],
    [75, 75, "--red"],
    [100, 100, "--red"],
    [130, 100, "--red"],
    [-5, 0, "--green"],
    [null, 0, "--border"],
  ])("a CPU at %j fills %i%% in %s", (pct, width, colour) => {
    expect(barFill(pct, 65, 75)).toEqual({ width, colour });
  });

  it("shows a missing value as a dash with no percentage", () => {
    const bars = healthBars({ cpuTempC: null, load1: null, uptimeS: null, memPct: null, diskPct: 38 });
    expect(bars.map((b) => [b.value, b.pct])).toEqual([
      ["—", null],
      ["—", null],
      ["—", null],
      ["38%", 38],
    ]);
    expect(healthBars({ ...health, load1: 1 })[1].value).toBe("1.00");
    expect(barFill(healthBars({ ...health, load1: 1 })[1].pct, 70, 100).colour).toBe("--red");
  });
});
