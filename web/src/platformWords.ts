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
}

export const windowsWords: PlatformWords = {
  runCommandTitle: "Run in PowerShell",
  serialPortLabel: "COM port",
  serialPortPlaceholder: "COM port, for example COM3",
  chooseSerialPort: "Choose COM port",
  samplePort: "COM3",
  sampleKeyPath: "C:\\Users\\you\\.ssh\\zav_harnwick",
};

export const linuxWords: PlatformWords = {
  runCommandTitle: "Run in a terminal",
  serialPortLabel: "Serial port",
  serialPortPlaceholder: "Serial port, for example /dev/ttyUSB0",
  chooseSerialPort: "Choose serial port",
  samplePort: "/dev/ttyUSB0",
  sampleKeyPath: "/home/you/.ssh/zav_harnwick",
};

export const platformWords: PlatformWords = __HARNWICK_WINDOWS__ ? windowsWords : linuxWords;
