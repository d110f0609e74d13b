#include "emulators/lib/PeerActivity.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace emu {

namespace {
struct Listed {
    PeerReport report;
    long hostBefore = 0; // host bytes written to its path before it started
};
std::mutex gMutex;
std::map<int, Listed> gPeers;
int gNextId = 1;
std::function<long(const std::string&)> gHostWrites;

long HostWrites(const std::string& path) { return gHostWrites ? gHostWrites(path) : 0; }
} // namespace

void SetHostWrites(std::function<long(const std::string&)> writtenTo) {
    std::lock_guard lk(gMutex);
    gHostWrites = std::move(writtenTo);
}

int ListPeer(const std::string& path, PeerReport report) {
    std::lock_guard lk(gMutex);
    // A pseudo-terminal's number is used again after an earlier one closed:
    // what was written to that one does not count.
    gPeers.emplace(gNextId, Listed{std::move(report), HostWrites(path)});
    return gNextId++;
}

void UnlistPeer(int id) {
    std::lock_guard lk(gMutex);
    gPeers.erase(id);
}

bool AnyPeerBusy() {
    std::vector<PeerActivity> peers;
    std::vector<long> hostWrites;
    {
        // The reports take each emulator's own lock: they are made outside
        // this one's, from a copy of the list.
        std::map<int, Listed> listed;
        {
            std::lock_guard lk(gMutex);
            listed = gPeers;
        }
        for (auto& [id, peer] : listed) {
            peers.push_back(peer.report());
            hostWrites.push_back(HostWrites(peers.back().path) - peer.hostBefore);
        }
    }
    std::map<std::string, long> writtenTo;
    std::map<std::string, long> givenBy;
    for (const auto& p : peers) {
        if (p.working) return true;
        givenBy[p.path] += p.given;
        for (const auto& l : p.lines) writtenTo[l.path] += l.written;
    }
    for (size_t i = 0; i < peers.size(); ++i) {
        const auto& p = peers[i];
        // Bytes on their way to an emulator.
        if (hostWrites[i] + writtenTo[p.path] > p.taken) return true;
        // Bytes on their way from a client to the emulator that drives it.
        for (const auto& l : p.lines) {
            auto it = givenBy.find(l.path);
            if (it != givenBy.end() && it->second > l.read) return true;
        }
    }
    return false;
}

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

} // namespace emu
