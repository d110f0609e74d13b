#pragma once
// What the emulators running in this process are doing, for the tests that
// run a program's waits against them: a wait must not take a peer that a
// busy machine runs late for a silent one. Every emulator lists itself here
// while it runs, with the bytes it has taken in and given out on its line,
// the lines it drives itself (the radio's client lines) and whether it has
// work that is due now.
#include <functional>
#include <string>
#include <vector>

namespace emu {

// One line that an emulator drives as the far end's host.
struct DrivenLine {
    std::string path; // the device the emulator writes to (its real path)
    long written = 0; // bytes written to it
    long read = 0;    // bytes read from it
};

struct PeerActivity {
    std::string path;   // the slave side that its host opens (real path)
    long taken = 0;     // bytes read from its line since it started
    long given = 0;     // bytes written to its line since it started
    bool working = false; // input not yet handled, or output whose time has come
    std::vector<DrivenLine> lines;
};

using PeerReport = std::function<PeerActivity()>;

// What the programs' ports of this process have written to a device (by its
// real path); set once by the tests' main. Without it no host bytes count.
void SetHostWrites(std::function<long(const std::string&)> writtenTo);

// Lists an emulator while it runs (path: its slave side, which nobody has
// opened yet); the id removes it again.
int ListPeer(const std::string& path, PeerReport report);
void UnlistPeer(int id);

// True while any listed emulator is at work: it has output due or input not
// yet handled, bytes written to it by a program's port or another emulator
// are still on their way, or bytes that an emulator's own client gave have
// not yet reached it. An answer on its way to a program needs no count: a
// read of an empty pseudo-terminal first takes in what is on its way.
bool AnyPeerBusy();

// A device path with its symbolic links resolved (the path itself when it
// cannot be resolved).
std::string RealPath(const std::string& path);

} // namespace emu
