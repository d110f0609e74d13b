#pragma once
// Constants of the server radio's command mode that the multi-logger program
// and the radio emulator must agree on.
//
// In data mode the server radio passes every byte to the client radio that
// it addresses (a channel and a three-byte destination) and the client's
// answers back. The escape text puts it into command mode; there every
// command starts with the prefix byte.
#include <array>
#include <cstdint>
#include <string_view>

namespace radio {

// The command prefix byte.
inline constexpr uint8_t kPrefix = 0xCC;

// "AT+++" CR: enter command mode (sent in data mode, without the prefix).
inline constexpr std::string_view kEscapeText = "AT+++\r";
// Prefix, "ATO" CR: return to data mode.
inline constexpr std::string_view kExitText = "ATO\r";

// The replies that confirm the change of mode: prefix, then these letters.
inline constexpr std::string_view kCommandReply = "COM";
inline constexpr std::string_view kDataReply = "DAT";

// The same as whole byte sequences on the line.
inline constexpr std::array<uint8_t, 6> kEscapeBytes{'A', 'T', '+', '+', '+', '\r'};
inline constexpr std::array<uint8_t, 5> kExitBytes{kPrefix, 'A', 'T', 'O', '\r'};
inline constexpr std::array<uint8_t, 4> kCommandModeBytes{kPrefix, 'C', 'O', 'M'};
inline constexpr std::array<uint8_t, 4> kDataModeBytes{kPrefix, 'D', 'A', 'T'};

// Command bytes after the prefix.
inline constexpr uint8_t kCmdSetChannel = 0x02;     // + channel
inline constexpr uint8_t kCmdSetDestination = 0x10; // + three address bytes
inline constexpr uint8_t kCmdSignalStrength = 0x26; // no argument
inline constexpr uint8_t kCmdReadConfig = 0xC0;     // + address + count

// The configuration address of the system id, read one byte at a time.
inline constexpr uint8_t kSystemIdAddress = 0x76;

// Reply lengths the program waits for. A wait ends as soon as they are in.
inline constexpr int kModeReplyLength = 4;     // prefix + "COM" / "DAT"
inline constexpr int kSettingReplyLength = 5;  // channel, destination, signal
inline constexpr int kConfigReplyLength = 4;   // prefix, address, count, the byte

// Channels the address book's dialogs accept; the radio takes any byte.
inline constexpr int kMaxDialogChannel = 0x37;

// The address on the air of a client radio: the last three bytes of its
// six-byte MAC.
using Destination = std::array<uint8_t, 3>;

} // namespace radio
