// The operator's texts that name things of the operating system the program is built for: how to
// get the OpenSSH client, where to type a command on this PC, what a serial port is called, and
// why OmniRig cannot be read here. The one `#ifdef` below picks the set; everything else uses
// these names and never tests the system.
// Constants only: safe from any thread.
#pragma once

#include <string_view>

namespace harnwick {

#ifdef _WIN32

// Follows "Could not start ssh ({error})." when the SSH client or its key generator will not start.
inline constexpr std::string_view kSshClientSetupHint =
    "Windows 10/11: Settings > Apps > Optional features > OpenSSH Client.";
// Ends the advice given when a key login still fails: a command to run on this PC.
inline constexpr std::string_view kKeyLoginCheckAdvice =
    "Tell me what this PowerShell command prints: ssh -v -i your-key pi-star@address";
// The FTM-400 settings' answer to a port name that is blank or holds control characters.
inline constexpr std::string_view kSerialPortChoiceMessage = "Choose the radio's COM port, for example COM3.";
// Why a radio read through OmniRig stays offline on this system; empty where OmniRig can be read.
inline constexpr std::string_view kOmniRigUnavailable = "";

#else

inline constexpr std::string_view kSshClientSetupHint =
    "Install the openssh-client package with your system's package manager.";
inline constexpr std::string_view kKeyLoginCheckAdvice =
    "Tell me what this command prints in a terminal: ssh -v -i your-key pi-star@address";
inline constexpr std::string_view kSerialPortChoiceMessage =
    "Choose the radio's serial port, for example /dev/ttyUSB0.";
// OmniRig is a Windows program: an OmniRig radio here is offline with this text and starts nothing.
inline constexpr std::string_view kOmniRigUnavailable = "OmniRig readings need Windows.";

#endif

}  // namespace harnwick
