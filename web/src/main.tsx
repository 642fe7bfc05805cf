import "@fontsource/orbitron/latin-500.css";
import "@fontsource/orbitron/latin-700.css";
import "@fontsource/rajdhani/latin-500.css";
import "@fontsource/rajdhani/latin-600.css";
import "@fontsource/rajdhani/latin-700.css";
import "./styles.css";
import { render } from "preact";
import { DashboardApp } from "./app/DashboardApp";
import { applyEffects } from "./frame/effects";
import { watchPageVisibility } from "./frame/motion";
import { startSteppedMotion } from "./frame/steppedMotion";

applyEffects();
watchPageVisibility();
startSteppedMotion();

render(<DashboardApp />, document.getElementById("root")!);
