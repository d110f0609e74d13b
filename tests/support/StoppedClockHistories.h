#pragma once
// Histories a logger makes where its clock stood still, written into a
// logger emulator's memory: its readings coming back (pages A, A, B, A and
// A, B, A), two stopped runs byte for byte equal (the clock reset to one
// moment twice), a stopped run at the first and at the last pages, and a
// running clock set back in the middle (Sync Time keeps the history).
// Records of 12 bytes (three analog and one pulse channel), 20 to a page.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Protocol.h"
#include "tests/support/HistoryLateAnswers.h"

namespace testsupport {

inline constexpr int kStoppedClockRecordSize = 12;
inline constexpr int kStoppedClockPerPage = 20;

// History page p (0: the first) as the logger holds it, and rewritten.
inline std::vector<uint8_t> HistoryPageOf(const emu::LoggerEmulator& logger, int p) {
    std::vector<uint8_t> bytes = logger.Page(emu::kHistoryFirstPage + p);
    bytes.resize(static_cast<size_t>(kStoppedClockPerPage * kStoppedClockRecordSize));
    return bytes;
}
inline void WriteHistoryPageOf(emu::LoggerEmulator& logger, int p, const std::vector<uint8_t>& bytes) {
    logger.WriteMemory(long{emu::kHistoryFirstPage + p} * protocol::kAddressesPerPage, bytes);
}
inline void StopClockOf(emu::LoggerEmulator& logger, int first, int count) {
    std::string error;
    ASSERT_TRUE(logger.StopClock(first, count, &error)) << error;
}
// Page p with every reading one higher: the clock still stopped, the
// readings changed.
inline void ChangeReadingsOf(emu::LoggerEmulator& logger, int p) {
    std::vector<uint8_t> bytes = HistoryPageOf(logger, p);
    for (size_t at = 0; at < bytes.size(); at += kStoppedClockRecordSize) ++bytes[at + 4];
    WriteHistoryPageOf(logger, p, bytes);
}
// Every record of pages first .. pages - 1 with its time set back by a month.
inline void SetClockBackOf(emu::LoggerEmulator& logger, int first, int pages) {
    for (int p = first; p < pages; ++p) {
        std::vector<uint8_t> bytes = HistoryPageOf(logger, p);
        for (size_t at = 0; at < bytes.size(); at += kStoppedClockRecordSize) {
            uint32_t w = 0;
            for (size_t b = 0; b < 4; ++b) w |= uint32_t{bytes[at + b]} << (8 * b);
            w -= 1u << 22; // months since 2000
            for (size_t b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(w >> (8 * b));
        }
        WriteHistoryPageOf(logger, p, bytes);
    }
}

struct StoppedClockShape {
    std::string name;
    std::function<void(emu::LoggerEmulator&)> make;
};

// Where the shapes put their pages (0: the first page).
struct StoppedClockPlaces {
    int pages;      // full pages in the history
    int comeBack;   // A, A, B, A and A, B, A from here on
    int equalRun;   // two equal runs of two pages: the first here,
    int equalCopy;  // the second here
    int setBack;    // the clock set back from here on
};

inline std::vector<StoppedClockShape> StoppedClockShapes(const StoppedClockPlaces& at) {
    const std::string from = " from page " + std::to_string(at.comeBack);
    return {
        {"A, A, B, A" + from,
         [=](emu::LoggerEmulator& l) {
             StopClockOf(l, at.comeBack, 4);
             ChangeReadingsOf(l, at.comeBack + 2);
         }},
        {"A, B, A" + from,
         [=](emu::LoggerEmulator& l) {
             StopClockOf(l, at.comeBack, 3);
             ChangeReadingsOf(l, at.comeBack + 1);
         }},
        {"two stopped runs byte for byte equal",
         [=](emu::LoggerEmulator& l) {
             StopClockOf(l, at.equalRun, 2);
             for (const int p : {at.equalCopy, at.equalCopy + 1}) WriteHistoryPageOf(l, p, HistoryPageOf(l, at.equalRun));
         }},
        {"a stopped run at the first pages", [](emu::LoggerEmulator& l) { StopClockOf(l, 0, 3); }},
        {"a stopped run at the last pages", [=](emu::LoggerEmulator& l) { StopClockOf(l, at.pages - 3, 3); }},
        {"a running clock set back in the middle",
         [=](emu::LoggerEmulator& l) { SetClockBackOf(l, at.setBack, at.pages); }},
    };
}

// Each shape on a history of `pages` full pages made afresh, then the
// cases of the late-answer grid on it (ready as there).
inline void RunStoppedClockGrid(emu::LoggerEmulator& logger, const std::vector<StoppedClockShape>& shapes,
                                int pages, const std::vector<LateAnswerCase>& cases,
                                const std::function<void(const LateAnswerCase&)>& ready = {}) {
    for (const StoppedClockShape& s : shapes) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(logger.GenerateHistory(long{pages} * kStoppedClockPerPage), long{pages} * kStoppedClockPerPage);
        s.make(logger);
        RunLateAnswerGrid(logger, 4, cases, ready);
    }
}

// The shapes at the given places (0: the first), in that order.
inline std::vector<StoppedClockShape> Shapes(const std::vector<StoppedClockShape>& all,
                                             std::initializer_list<size_t> at) {
    std::vector<StoppedClockShape> rows;
    for (const size_t i : at) rows.push_back(all.at(i));
    return rows;
}

} // namespace testsupport
