#include "platform/UsbSerial.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/TextHelpers.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Attribute files are a page at most; anything longer is not ours.
constexpr std::streamsize kMaxAttribute = 4096;
// A device chain deeper than this is not a real one (hubs nest to 7 levels).
constexpr int kMaxDepth = 64;

// One attribute as text: trimmed, control characters as blanks, valid UTF-8;
// "" when the file is missing or is no regular file.
std::string ReadAttribute(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<size_t>(kMaxAttribute), '\0');
    in.read(text.data(), kMaxAttribute);
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    for (char& c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    text = std::string(TrimWhiteSpace(text));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// A number attribute; -1 when missing or not a number.
int ReadNumber(const fs::path& file, int base) {
    const std::string text = ReadAttribute(file);
    int value = -1;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0) return -1;
    return value;
}

// The name of the driver a device directory is bound to, or "".
std::string DriverOf(const fs::path& dir) {
    std::error_code ec;
    fs::path target = fs::read_symlink(dir / "driver", ec);
    if (ec) return {};
    return target.filename().string();
}

bool IsWithin(const fs::path& dir, const fs::path& root) {
    auto d = dir.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++d) {
        if (r->empty()) continue; // a trailing separator
        if (d == dir.end() || *d != *r) return false;
    }
    return true;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The tty's port, or nothing when it is not below a USB device.
bool DescribeTty(const fs::path& root, const std::string& name, UsbSerialPort& port) {
    std::error_code ec;
    const fs::path start = fs::canonical(root / "class" / "tty" / name / "device", ec);
    if (ec || !IsWithin(start, root)) return false;

    fs::path interface;
    fs::path device;
    fs::path dir = start;
    for (int depth = 0; depth < kMaxDepth && dir != root && IsWithin(dir, root); ++depth) {
        if (interface.empty() && Exists(dir / "bInterfaceClass")) interface = dir;
        if (Exists(dir / "idVendor")) {
            device = dir;
            break;
        }
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    if (device.empty()) return false;

    port.tty = name;
    port.devicePath = "/dev/" + name;
    port.driver = DriverOf(start);
    if (port.driver.empty() && !interface.empty()) port.driver = DriverOf(interface);
    port.vendorId = ReadAttribute(device / "idVendor");
    port.productId = ReadAttribute(device / "idProduct");
    port.manufacturer = ReadAttribute(device / "manufacturer");
    port.product = ReadAttribute(device / "product");
    port.serial = ReadAttribute(device / "serial");
    port.usbPath = device.filename().string();
    if (!interface.empty()) {
        port.interfaceNumber = ReadNumber(interface / "bInterfaceNumber", 16);
        port.interfaceClass = ReadNumber(interface / "bInterfaceClass", 16);
        port.interfaceSubClass = ReadNumber(interface / "bInterfaceSubClass", 16);
        port.interfaceProtocol = ReadNumber(interface / "bInterfaceProtocol", 16);
    }
    port.portNumber = std::max(ReadNumber(start / "port_number", 10), 0);
    port.kind = ClassifyUsbSerial(port.driver, port.interfaceClass, port.interfaceSubClass,
                                  port.interfaceProtocol);
    return true;
}

// ttyUSB2 before ttyUSB10: the trailing number compares as a number.
bool TtyLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
        // Leading zeros and very long digit runs compare as text after the length.
        std::string digits = s.substr(i);
        size_t z = 0;
        while (z + 1 < digits.size() && digits[z] == '0') ++z;
        return std::make_pair(s.substr(0, i), digits.substr(z));
    };
    auto [pa, na] = split(a);
    auto [pb, nb] = split(b);
    if (pa != pb) return pa < pb;
    if (na.size() != nb.size()) return na.size() < nb.size();
    if (na != nb) return na < nb;
    return a < b;
}

// Key fields keep letters, digits, '.', '_' and '-'; the rest as %XX, so a
// serial number cannot forge another field or break the assignment file.
std::string KeyField(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
            u == '_' || u == '-') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

} // namespace

std::string SysfsRoot() {
    const char* env = std::getenv("TAVIMO_SYSFS_ROOT");
    return env && *env ? std::string(env) : std::string("/sys");
}

UsbSerialKind ClassifyUsbSerial(const std::string& driver, int interfaceClass, int interfaceSubClass,
                                int interfaceProtocol) {
    if (driver == "ftdi_sio") return UsbSerialKind::FtdiAdapter;
    // Communications class, abstract control model, AT commands (V.250,
    // PCCA-101, GSM, 3GPP, CDMA).
    if (interfaceClass == 0x02 && interfaceSubClass == 0x02 && interfaceProtocol >= 0x01 &&
        interfaceProtocol <= 0x06)
        return UsbSerialKind::Modem;
    return UsbSerialKind::Other;
}

std::string UsbSerialFriendlyName(const UsbSerialPort& port) {
    std::string name = !port.product.empty()        ? port.product
                       : !port.manufacturer.empty() ? port.manufacturer
                       : port.kind == UsbSerialKind::Modem ? std::string("USB Modem")
                                                           : std::string("USB Serial Port");
    return name + " (" + port.devicePath + ")";
}

std::string UsbSerialKey(const UsbSerialPort& port, bool withPath) {
    std::string key = "usb:" + KeyField(port.vendorId) + ":" + KeyField(port.productId);
    if (port.serial.empty()) {
        key += ":path=" + KeyField(port.usbPath);
    } else {
        key += ":serial=" + KeyField(port.serial);
        if (withPath) key += ":path=" + KeyField(port.usbPath);
    }
    key += ":if=" + std::to_string(port.interfaceNumber) + "." + std::to_string(port.portNumber);
    return key;
}

std::vector<UsbSerialPort> ScanUsbSerialPorts(const std::string& rootText) {
    std::vector<UsbSerialPort> ports;
    std::error_code ec;
    const fs::path root = fs::canonical(rootText, ec);
    if (ec) return ports;
    fs::directory_iterator it(root / "class" / "tty", ec);
    if (ec) return ports;
    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), TtyLess);
    for (const std::string& name : names) {
        UsbSerialPort port;
        if (DescribeTty(root, name, port)) ports.push_back(std::move(port));
    }
    return ports;
}

} // namespace platform
