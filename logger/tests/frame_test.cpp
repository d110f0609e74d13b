// The wire frame: CRC-16/ARC, escaping, LEN, and the decoders on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"

namespace frame_test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

} // namespace

// The published catalogue entry of CRC-16/ARC: width 16, poly 0x8005
// (reflected 0xA001), init 0, refin/refout true, xorout 0, check 0xBB3D,
// residue 0x0000.
TEST(Crc16, MatchesTheCatalogueEntry) {
    EXPECT_EQ(frame::Crc16(Ascii("123456789")), 0xBB3D);
    EXPECT_EQ(frame::Crc16(Bytes{}), 0x0000);
    // Residue: a message followed by its CRC, low byte first, checks to 0.
    for (std::string_view msg : {"123456789", "T", "Tavimo logger", "\xF8\xF9\xFE\xFF"}) {
        Bytes b = Ascii(msg);
        const uint16_t crc = frame::Crc16(b);
        b.push_back(static_cast<uint8_t>(crc & 0xFF));
        b.push_back(static_cast<uint8_t>(crc >> 8));
        EXPECT_EQ(frame::Crc16(b), 0) << msg;
    }
}

// The CRC taken several bytes at a time equals the one taken bit by bit,
// at every length (every remainder of the bytes taken together) and byte
// value.
TEST(Crc16, EqualsTheBitByBitCrcAtEveryLength) {
    const auto bitByBit = [](const Bytes& bytes) {
        uint16_t crc = 0;
        for (const uint8_t b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
        return crc;
    };
    Bytes b;
    for (int n = 0; n < 300; ++n) {
        EXPECT_EQ(frame::Crc16(b), bitByBit(b)) << n << " bytes";
        b.push_back(static_cast<uint8_t>(n * 97 + 13));
    }
}

TEST(Crc16, CommVersionTakesAnIndexRange) {
    // "123456789" between two bytes that must not count.
    Bytes b{0xAA};
    for (uint8_t c : Ascii("123456789")) b.push_back(c);
    b.push_back(0x55);
    EXPECT_EQ(Crc16(b, 1, 9), 0xBB3D);
    EXPECT_EQ(Crc16(b, 5, 4), 0); // first > last
    EXPECT_EQ(Crc16(b, 0, 0), frame::Crc16(Bytes{0xAA}));
}

// Whole frames, byte for byte. The CRC values come from an independent
// implementation of the catalogue algorithm.
TEST(FrameEncode, EscapesPayloadAndCrcBytesF8ToFE) {
    struct Case {
        Bytes payload;
        uint16_t crc;
        Bytes wire;
    } cases[] = {
        {{0x0F}, 0x0440, {0xF8, 0x03, 0x0F, 0x40, 0x04, 0xF9}},
        // Every escaped value in the payload; 0xFF goes as it is.
        {{0x01, 0xF8, 0xFF}, 0x4052, {0xF8, 0x05, 0x01, 0xFE, 0x00, 0xFF, 0x52, 0x40, 0xF9}},
        {{0x01, 0xF9, 0xFF}, 0xD053, {0xF8, 0x05, 0x01, 0xFE, 0x01, 0xFF, 0x53, 0xD0, 0xF9}},
        {{0x01, 0xFA, 0xFF}, 0x2053, {0xF8, 0x05, 0x01, 0xFE, 0x02, 0xFF, 0x53, 0x20, 0xF9}},
        {{0x01, 0xFB, 0xFF}, 0xB052, {0xF8, 0x05, 0x01, 0xFE, 0x03, 0xFF, 0x52, 0xB0, 0xF9}},
        {{0x01, 0xFC, 0xFF}, 0x8050, {0xF8, 0x05, 0x01, 0xFE, 0x04, 0xFF, 0x50, 0x80, 0xF9}},
        {{0x01, 0xFD, 0xFF}, 0x1051, {0xF8, 0x05, 0x01, 0xFE, 0x05, 0xFF, 0x51, 0x10, 0xF9}},
        {{0x01, 0xFE, 0xFF}, 0xE051, {0xF8, 0x05, 0x01, 0xFE, 0x06, 0xFF, 0x51, 0xE0, 0xF9}},
        // Every escaped value as the CRC low byte, then as the high byte.
        {{0x5C, 0x01}, 0xC0F8, {0xF8, 0x04, 0x5C, 0x01, 0xFE, 0x00, 0xC0, 0xF9}},
        {{0x40, 0x5F}, 0xF871, {0xF8, 0x04, 0x40, 0x5F, 0x71, 0xFE, 0x00, 0xF9}},
        {{0x5C, 0x05}, 0x03F9, {0xF8, 0x04, 0x5C, 0x05, 0xFE, 0x01, 0x03, 0xF9}},
        {{0x40, 0x5C}, 0xF931, {0xF8, 0x04, 0x40, 0x5C, 0x31, 0xFE, 0x01, 0xF9}},
        {{0x58, 0x01}, 0x00FA, {0xF8, 0x04, 0x58, 0x01, 0xFE, 0x02, 0x00, 0xF9}},
        {{0x40, 0x59}, 0xFAF1, {0xF8, 0x04, 0x40, 0x59, 0xF1, 0xFE, 0x02, 0xF9}},
        {{0x58, 0x05}, 0xC3FB, {0xF8, 0x04, 0x58, 0x05, 0xFE, 0x03, 0xC3, 0xF9}},
        {{0x40, 0x5A}, 0xFBB1, {0xF8, 0x04, 0x40, 0x5A, 0xB1, 0xFE, 0x03, 0xF9}},
        {{0x50, 0x05}, 0x03FC, {0xF8, 0x04, 0x50, 0x05, 0xFE, 0x04, 0x03, 0xF9}},
        {{0x40, 0x50}, 0xFC31, {0xF8, 0x04, 0x40, 0x50, 0x31, 0xFE, 0x04, 0xF9}},
        {{0x50, 0x01}, 0xC0FD, {0xF8, 0x04, 0x50, 0x01, 0xFE, 0x05, 0xC0, 0xF9}},
        {{0x40, 0x53}, 0xFD71, {0xF8, 0x04, 0x40, 0x53, 0x71, 0xFE, 0x05, 0xF9}},
        {{0x54, 0x05}, 0xC3FE, {0xF8, 0x04, 0x54, 0x05, 0xFE, 0x06, 0xC3, 0xF9}},
        {{0x40, 0x56}, 0xFEB1, {0xF8, 0x04, 0x40, 0x56, 0xB1, 0xFE, 0x06, 0xF9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.payload));
        EXPECT_EQ(frame::Crc16(c.payload), c.crc);
        EXPECT_EQ(frame::Encode(c.payload), c.wire);
        auto d = frame::Decode(c.wire, static_cast<int>(c.payload.size()));
        EXPECT_EQ(d.error, frame::DecodeError::None);
        EXPECT_EQ(d.payload, c.payload);
        EXPECT_EQ(d.consumed, c.wire.size());
    }
}

TEST(FrameEncode, LenCountsUnescapedBytesAndIsNeverEscaped) {
    // LEN values F8..FE (payloads of 246..252 bytes) go out as they are,
    // and all-escaped payloads do not change LEN.
    for (int n = 246; n <= protocol::kMaxPayload; ++n) {
        Bytes payload(static_cast<size_t>(n), 0xFA);
        Bytes wire = frame::Encode(payload);
        ASSERT_GE(wire.size(), 2u);
        EXPECT_EQ(wire[0], 0xF8);
        EXPECT_EQ(wire[1], n + 2) << n;
        EXPECT_EQ(wire[2], 0xFE); // the first payload byte, escaped
        EXPECT_EQ(wire[3], 0x02);
        auto d = frame::Decode(wire, n);
        EXPECT_EQ(d.error, frame::DecodeError::None) << n;
        EXPECT_EQ(d.payload, payload);
    }
    // A payload that LEN cannot count is not framed.
    EXPECT_TRUE(frame::Encode(Bytes(protocol::kMaxPayload + 1, 0)).empty());
}

TEST(FrameEncode, EveryByteValueRoundTrips) {
    Bytes payload;
    for (int b = 0; b < 253; ++b) payload.push_back(static_cast<uint8_t>(b + 3));
    auto d = frame::Decode(frame::Encode(payload));
    ASSERT_EQ(d.error, frame::DecodeError::None);
    EXPECT_EQ(d.payload, payload);
}

TEST(FrameDecode, RefusesDamagedFrames) {
    const Bytes good = frame::Encode(Bytes{0x01, 0x02, 0x03}); // F8 05 01 02 03 crc crc F9
    auto with = [&](auto edit) {
        Bytes w = good;
        edit(w);
        return w;
    };
    // A frame of four bytes with a good CRC, read where three are expected.
    const Bytes longer = frame::Encode(Bytes{0x01, 0x02, 0x03, 0x04});
    struct Case {
        const char* what;
        Bytes wire;
        int expected;
        frame::DecodeError error;
    } cases[] = {
        {"good", good, 3, frame::DecodeError::None},
        {"bad escape FE 07", with([](Bytes& w) { w[3] = 0xFE; w.insert(w.begin() + 4, 0x07); }), 3,
         frame::DecodeError::BadEscape},
        {"wrong LEN, good CRC", longer, 3, frame::DecodeError::BadLength},
        {"LEN below 2", Bytes{0xF8, 0x01, 0x00, 0xF9}, -1, frame::DecodeError::BadLength},
        {"CRC damaged", with([](Bytes& w) { w[5] ^= 0x01; }), 3, frame::DecodeError::BadCrc},
        {"payload damaged", with([](Bytes& w) { w[2] ^= 0x40; }), 3, frame::DecodeError::BadCrc},
        {"end byte missing", with([](Bytes& w) { w.pop_back(); }), 3, frame::DecodeError::Truncated},
        {"end byte wrong", with([](Bytes& w) { w.back() = 0x00; }), 3, frame::DecodeError::BadEnd},
        {"only garbage", Bytes{0x00, 0x55, 0xAA, 0xF9}, 3, frame::DecodeError::NoStart},
        {"nothing", Bytes{}, 3, frame::DecodeError::NoStart},
    };
    for (const auto& c : cases) {
        auto d = frame::Decode(c.wire, c.expected);
        EXPECT_EQ(d.error, c.error) << c.what;
        if (c.error != frame::DecodeError::None) {
            EXPECT_TRUE(d.payload.empty()) << c.what;
        }
    }
}

TEST(FrameDecode, SkipsGarbageBeforeTheStartByte) {
    const Bytes frame = frame::Encode(Bytes{0x0C, 0xFF, 0xF8});
    Bytes wire{0x00, 0xFA, 0xF9, 0xFE, 0x07};
    wire.insert(wire.end(), frame.begin(), frame.end());
    wire.push_back(0x99); // what follows stays for the next read
    auto d = frame::Decode(wire, 3);
    ASSERT_EQ(d.error, frame::DecodeError::None);
    EXPECT_EQ(d.payload, (Bytes{0x0C, 0xFF, 0xF8}));
    EXPECT_EQ(d.consumed, wire.size() - 1);
}

// The logger side's incremental receiver, as the emulator uses it.
TEST(FrameReceiver, TakesFramesByteByByteAndHandsBackLooseBytes) {
    frame::Receiver r;
    Bytes wire{'T'};
    const Bytes f1 = frame::Encode(Bytes{0x08, 0xF8, 0xFE, 0x00, 0xF2});
    wire.insert(wire.end(), f1.begin(), f1.end());
    wire.push_back('A');
    std::vector<Bytes> frames;
    Bytes loose;
    for (uint8_t b : wire) {
        auto res = r.Feed(b);
        if (res.event == frame::Receiver::Event::Frame) frames.push_back(res.payload);
        if (res.event == frame::Receiver::Event::Byte) loose.push_back(res.byte);
        EXPECT_NE(res.event, frame::Receiver::Event::Error);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Bytes{0x08, 0xF8, 0xFE, 0x00, 0xF2}));
    EXPECT_EQ(loose, (Bytes{'T', 'A'}));
}

TEST(FrameReceiver, ReportsDamageAndRecovers) {
    struct Case {
        const char* what;
        Bytes wire;
        frame::DecodeError error;
    } cases[] = {
        {"bad escape", Bytes{0xF8, 0x04, 0xFE, 0x07}, frame::DecodeError::BadEscape},
        {"bad CRC", Bytes{0xF8, 0x03, 0x0F, 0x41, 0x04, 0xF9}, frame::DecodeError::BadCrc},
        {"no end byte", Bytes{0xF8, 0x03, 0x0F, 0x40, 0x04, 0x00}, frame::DecodeError::BadEnd},
        {"LEN below 2", Bytes{0xF8, 0x00}, frame::DecodeError::BadLength},
    };
    for (const auto& c : cases) {
        frame::Receiver r;
        frame::DecodeError seen = frame::DecodeError::None;
        for (uint8_t b : c.wire) {
            auto res = r.Feed(b);
            if (res.event == frame::Receiver::Event::Error) seen = res.error;
        }
        EXPECT_EQ(seen, c.error) << c.what;
        // The next good frame comes through.
        int frames = 0;
        for (uint8_t b : frame::Encode(Bytes{0x0F}))
            frames += r.Feed(b).event == frame::Receiver::Event::Frame;
        EXPECT_EQ(frames, 1) << c.what;
    }
}

// The body decoder behind every reader: fed the bytes after LEN in pieces of
// any size, it ends where it ends when fed them whole, with the same
// outcome, the same count of bytes taken and the same payload.
TEST(FrameBodyDecoder, GivesOneOutcomeHoweverTheBytesArrive) {
    const Bytes good = frame::Encode(Bytes{0x08, 0xF8, 0xFE, 0x00, 0xF2}); // escapes in payload
    auto with = [&](auto edit) {
        Bytes w = good;
        edit(w);
        return w;
    };
    using State = frame::BodyDecoder::State;
    struct Case {
        const char* what;
        Bytes wire; // the whole frame, start byte and LEN included
        State state;
        frame::DecodeError error;
    } cases[] = {
        {"good, then a loose byte", with([](Bytes& w) { w.push_back(0x55); }), State::Done, frame::DecodeError::None},
        {"bad escape", with([](Bytes& w) { w[4] = 0x07; }), State::Failed, frame::DecodeError::BadEscape},
        {"CRC damaged", with([](Bytes& w) { w[w.size() - 2] ^= 0x01; }), State::Failed, frame::DecodeError::BadCrc},
        {"end byte wrong", with([](Bytes& w) { w.back() = 0x00; }), State::Failed, frame::DecodeError::BadEnd},
        {"cut short", with([](Bytes& w) { w.resize(w.size() - 3); }), State::More, frame::DecodeError::None},
    };
    for (const auto& c : cases) {
        const std::span<const uint8_t> body = std::span<const uint8_t>(c.wire).subspan(2);
        const size_t size = static_cast<size_t>(c.wire[1] - 2);
        Bytes whole(size);
        frame::BodyDecoder one(size);
        const size_t takenWhole = one.Feed(body, whole);
        EXPECT_EQ(one.state(), c.state) << c.what;
        EXPECT_EQ(one.error(), c.error) << c.what;
        if (c.state == State::Done) {
            EXPECT_EQ(whole, (Bytes{0x08, 0xF8, 0xFE, 0x00, 0xF2})) << c.what;
            EXPECT_EQ(takenWhole, body.size() - 1) << c.what; // the loose byte stays
        }
        for (size_t piece = 1; piece <= 4; ++piece) {
            Bytes payload(size);
            frame::BodyDecoder d(size);
            size_t taken = 0;
            while (taken < body.size() && d.state() == State::More) {
                const auto part = body.subspan(taken, std::min(piece, body.size() - taken));
                const size_t n = d.Feed(part, payload);
                taken += n;
                if (n < part.size()) break;
            }
            EXPECT_EQ(d.state(), c.state) << c.what << ", pieces of " << piece;
            EXPECT_EQ(d.error(), c.error) << c.what << ", pieces of " << piece;
            EXPECT_EQ(taken, takenWhole) << c.what << ", pieces of " << piece;
            EXPECT_EQ(payload, whole) << c.what << ", pieces of " << piece;
        }
    }
}

// The fewest bytes still due counts an escaped byte once, whichever of its
// two halves has come.
TEST(FrameBodyDecoder, CountsTheBytesStillDue) {
    const Bytes wire = frame::Encode(Bytes{0xF8}); // F8 03 FE 00 crc crc F9
    Bytes payload(1);
    frame::BodyDecoder d(1);
    EXPECT_EQ(d.Due(), 4u); // payload, two CRC bytes, end byte
    d.Feed(std::span<const uint8_t>(wire).subspan(2, 1), payload); // the escape byte
    EXPECT_EQ(d.Due(), 4u);
    d.Feed(std::span<const uint8_t>(wire).subspan(3, 1), payload);
    EXPECT_EQ(d.Due(), 3u);
}

// Counting answers: only a whole frame of the length looked for counts, its
// check aside; no lone byte does, so line noise cannot pass for an answer.
TEST(FrameShapeWatch, CountsWholeFramesOnlyHoweverTheBytesArrive) {
    Bytes payload(241);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0xF0 + i); // escapes and 0xFF
    const Bytes whole = frame::Encode(payload);
    Bytes badCheck = whole;
    badCheck[60] ^= 0x01; // a plain payload byte: the check fails, the shape holds
    const Bytes shortFrame = frame::Encode(Bytes(240));
    Bytes noEnd(whole.begin(), whole.end() - 1);
    Bytes withNoise = whole;
    withNoise.insert(withNoise.begin() + 40, 0x55); // a byte more: the end is out of place
    Bytes bareAck = whole, bareStart = whole, bareEnd = whole;
    bareAck[60] = protocol::kReplyAck;
    bareStart[60] = protocol::kFrameStart;
    bareEnd[60] = protocol::kFrameEnd;
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes ack{protocol::kReplyAck}, start{protocol::kFrameStart}, noise{0x55, 0x00, 0xF9};
    struct Case {
        const char* name;
        Bytes line;
        int frames;
    } cases[] = {
        {"an answer: acknowledgement and frame", cat({ack, whole}), 1},
        {"a frame whose acknowledgement was lost", whole, 1},
        {"a frame with a bad check", cat({ack, badCheck}), 1},
        {"lone acknowledgement bytes", cat({ack, ack, ack}), 0},
        {"lone start bytes and noise", cat({start, noise, start, start, noise}), 0},
        {"a stray start byte before an answer", cat({start, ack, whole}), 1},
        {"a stray acknowledgement before an answer", cat({ack, ack, whole}), 1},
        {"a frame of another length", cat({ack, shortFrame}), 0},
        {"a frame without its end, then the next", cat({noEnd, ack, whole}), 1},
        {"a frame broken by a byte more", cat({ack, withNoise}), 0},
        {"a bare start byte inside a frame", cat({ack, bareStart}), 0},
        {"a bare end byte inside a frame", cat({ack, bareEnd}), 0},
        {"a byte changed to the acknowledgement: the shape holds, the check fails", cat({ack, bareAck}), 1},
        {"a frame cut short by the next frame's start", cat({Bytes(whole.begin(), whole.begin() + 100), whole}), 1},
        {"two answers back to back", cat({ack, whole, ack, whole}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame::ShapeWatch watch(241);
        int frames = 0;
        for (const uint8_t b : c.line) frames += watch.Feed(b) ? 1 : 0;
        EXPECT_EQ(frames, c.frames);
    }
    // A frame under way is seen as one until its end.
    frame::ShapeWatch watch(241);
    for (size_t k = 0; k + 1 < whole.size(); ++k) EXPECT_FALSE(watch.Feed(whole[k]));
    EXPECT_TRUE(watch.InFrame());
    EXPECT_TRUE(watch.Feed(whole.back()));
    EXPECT_FALSE(watch.InFrame());
}

// What a frame says is compared only when its check holds: the payload of
// the frame that ended last, else nothing.
TEST(FrameShapeWatch, ShowsThePayloadOnlyWhenItsCheckHolds) {
    Bytes payload(241);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0xF0 + i);
    const Bytes whole = frame::Encode(payload);
    Bytes badCheck = whole;
    badCheck[60] ^= 0x01;
    Bytes cutThenWhole(whole.begin(), whole.begin() + 100);
    cutThenWhole.insert(cutThenWhole.end(), whole.begin(), whole.end());
    Bytes wholeThenBad = whole;
    wholeThenBad.insert(wholeThenBad.end(), badCheck.begin(), badCheck.end());
    const struct {
        const char* name;
        Bytes line;
        bool shown;
    } cases[] = {
        {"a whole frame", whole, true},
        {"a frame whose check fails", badCheck, false},
        {"a frame cut short by a whole one", cutThenWhole, true},
        {"a whole frame, then one whose check fails", wholeThenBad, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame::ShapeWatch watch(241);
        for (const uint8_t b : c.line) watch.Feed(b);
        const std::span<const uint8_t> shown = watch.SoundPayload();
        EXPECT_EQ(Bytes(shown.begin(), shown.end()), c.shown ? payload : Bytes{});
    }
}

}  // namespace frame_test
