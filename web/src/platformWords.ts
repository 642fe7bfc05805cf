// The page's texts that name things of the desktop system the program is built for: where the
// operator types a command on this PC, what a serial port is called, what a key path looks like.
// The page build picks the set once (`__HARNWICK_WINDOWS__`, see vite.config.ts); every other
// file uses `platformWords` and never asks which system it runs on.

declare const __HARNWICK_WINDOWS__: boolean;

export interface PlatformWords {
  /** Title over a command the operator runs on this PC. */
  runCommandTitle: string;
  /** The accessible name of the field that names the PC's serial port. */
  serialPortLabel: string;
  serialPortPlaceholder: string;
  /** The FTM-400 tile's set-up button. */
  chooseSerialPort: string;
  /** A port name in the sample data. */
  samplePort: string;
  /** The private-key path in the sample key information. */
  sampleKeyPath: string;
  /** The radio dialog's entry for the OmniRig reader. */
  omnirigOption: string;
  /** The reader a new radio starts on in the radio dialog: the one that works on this system. */
  newRadioReader: "omnirig" | "udp";
  /** The radio tile's text while no radio is set up. */
  noRadio: string;
  /** Where the QRZ dialog says settings.json is kept, from the file's full path. */
  settingsPlace: (settingsPath: string) => string;
}

/** The folder of a "/"-separated path, or a general name for it when the path names none. */
function settingsFolder(settingsPath: string): string {
  const slash = settingsPath.lastIndexOf("/");
  if (slash < 0) return "the program's settings folder";
  return slash === 0 ? "/" : settingsPath.slice(0, slash);
}

export const windowsWords: PlatformWords = {
  runCommandTitle: "Run in PowerShell",
  serialPortLabel: "COM port",
  serialPortPlaceholder: "COM port, for example COM3",
  chooseSerialPort: "Choose COM port",
  samplePort: "COM3",
  sampleKeyPath: "C:\\Users\\you\\.ssh\\zav_harnwick",
  omnirigOption: "OmniRig (Windows)",
  newRadioReader: "omnirig",
  noRadio: "No radio yet. Add your FT-710 (choose OmniRig) to see its frequency, mode and band, and when it is transmitting.",
  settingsPlace: () => "your user profile",
};

export const linuxWords: PlatformWords = {
  runCommandTitle: "Run in a terminal",
  serialPortLabel: "Serial port",
  serialPortPlaceholder: "Serial port, for example /dev/ttyUSB0",
  chooseSerialPort: "Choose serial port",
  samplePort: "/dev/ttyUSB0",
  sampleKeyPath: "/home/you/.ssh/zav_harnwick",
  // OmniRig is a Windows program: still offered (a radio saved that way keeps it), but a new
  // radio starts on UDP messages.
  omnirigOption: "OmniRig (needs Windows)",
  newRadioReader: "udp",
  noRadio:
    "No radio yet. Add your FT-710 (choose UDP messages) to see its frequency, mode and band, and when it is transmitting.",
  settingsPlace: settingsFolder,
};

export const platformWords: PlatformWords = __HARNWICK_WINDOWS__ ? windowsWords : linuxWords;
