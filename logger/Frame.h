#pragma once
// The wire frame: F8, LEN, escaped payload, escaped CRC-16/ARC (low byte
// first), F9. LEN = payload bytes + 2, never escaped. Bytes F8..FE of payload
// and CRC go as FE, b - F8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "logger/Protocol.h"

namespace frame {

// CRC-16/ARC: reflected polynomial 0xA001, initial 0, no final XOR.
uint16_t Crc16(std::span<const uint8_t> bytes);

// The longest frame: start, LEN, every byte of payload and CRC escaped, end.
inline constexpr size_t kMaxFrameBytes = 2 + 2 * (static_cast<size_t>(protocol::kMaxPayload) + 2) + 1;

// The whole frame of a payload, made in place with nothing allocated (a
// frame goes out at every exchange); no bytes when the payload is longer
// than protocol::kMaxPayload.
class EncodedFrame {
public:
    explicit EncodedFrame(std::span<const uint8_t> payload);
    std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }

private:
    void PutEscaped(uint8_t b);
    std::array<uint8_t, kMaxFrameBytes> bytes_;
    size_t size_ = 0;
};

// EncodedFrame's bytes in a vector of their own.
std::vector<uint8_t> Encode(std::span<const uint8_t> payload);

// Appends one byte, escaped when it lies in F8..FE.
void AppendEscaped(std::vector<uint8_t>& out, uint8_t b);

enum class DecodeError { None, NoStart, Truncated, BadEscape, BadLength, BadEnd, BadCrc };

// The bytes of a frame after its LEN: undoes the escapes of payload and CRC,
// then checks the end byte and the CRC. Every reader of frames takes them
// through it, fed in pieces of any size as the bytes come; the payload goes
// straight into the caller's array, which may hold part of the frame after a
// fault.
class BodyDecoder {
public:
    enum class State { More, Done, Failed };
    // payloadSize = LEN - 2. With refuseBareMarks a start or end byte that is
    // not escaped ends the frame as a bad escape: the logger side takes it as
    // the sign of a frame that broke off. Without checkCrc a frame whose
    // end byte is in place is Done whatever its CRC.
    explicit BodyDecoder(size_t payloadSize = 0, bool refuseBareMarks = false, bool checkCrc = true)
        : size_(payloadSize), refuseBareMarks_(refuseBareMarks), checkCrc_(checkCrc) {}
    // Takes bytes from the front up to the end byte or the first fault and
    // returns how many it took; payload has payloadSize bytes.
    size_t Feed(std::span<const uint8_t> bytes, std::span<uint8_t> payload);
    // Feed of one byte: a byte of payload or CRC that needs no undoing
    // (below the marks) is taken here, any other through Feed. A frame watch
    // feeds every byte of the line this way.
    State FeedOne(uint8_t b, std::span<uint8_t> payload) {
        if (state_ == State::More && !escape_ && taken_ < size_ + 2 && b < protocol::kFrameStart) {
            if (taken_ < size_) payload[taken_] = b;
            else crc_[taken_ - size_] = b;
            ++taken_;
            return state_;
        }
        Feed(std::span<const uint8_t>(&b, 1), payload);
        return state_;
    }
    State state() const { return state_; }
    DecodeError error() const { return error_; }
    // The fewest bytes that can still complete the frame: one for each byte
    // of payload and CRC not yet taken, and the end byte.
    size_t Due() const { return size_ + 2 - taken_ + 1; }
    // The CRC taken matches the payload (checked or not while decoding).
    bool CrcHolds(std::span<const uint8_t> payload) const;

private:
    size_t size_;
    bool refuseBareMarks_;
    bool checkCrc_;
    size_t taken_ = 0;    // unescaped bytes of payload and CRC so far
    bool escape_ = false; // an escape byte waits for its second byte
    uint8_t crc_[2] = {0, 0};
    State state_ = State::More;
    DecodeError error_ = DecodeError::None;
};

// Watches a stream of bytes for whole frames of one payload length: the
// start byte, that LEN, and a body that BodyDecoder takes whole, with no
// bare start or end byte in it. The CRC is not looked at: a frame whose
// check fails still shows that its sender answered. A lone byte never makes
// one, so line noise cannot pass for an answer; a frame that noise breaks is
// missed rather than counted. Fed byte by byte, across as many reads as the
// bytes take.
class ShapeWatch {
public:
    explicit ShapeWatch(size_t payloadSize = 0) : size_(payloadSize), payload_(payloadSize) {}
    // True when b ends a whole frame.
    bool Feed(uint8_t b) {
        // Inside a frame's body, the common case: a byte that neither ends
        // nor breaks it.
        if (state_ == State::Body) {
            const BodyDecoder::State s = body_.FeedOne(b, payload_);
            if (s == BodyDecoder::State::More) return false;
        }
        return FeedMore(b);
    }
    // A start and a LEN that fits have come, and not yet the frame's end.
    bool InFrame() const { return state_ == State::Body; }
    // The payload of the frame that ended last, when its CRC holds (what
    // the frame says can then be compared); empty otherwise.
    std::span<const uint8_t> SoundPayload() const;
    void Reset() { state_ = State::Idle; }

private:
    enum class State { Idle, Len, Body };
    // Feed outside a body, or once the body has ended with b.
    bool FeedMore(uint8_t b);
    size_t size_;
    std::vector<uint8_t> payload_; // the body's bytes, not looked at
    BodyDecoder body_;
    State state_ = State::Idle;
};

struct Decoded {
    DecodeError error = DecodeError::None;
    std::vector<uint8_t> payload;
    size_t consumed = 0; // bytes of the input used, garbage included
};

// Decodes one frame from the front of bytes, skipping garbage before F8.
// With expectedPayload >= 0 a LEN that does not match is BadLength.
Decoded Decode(std::span<const uint8_t> bytes, int expectedPayload = -1);

// An incremental receiver for the logger's side: feed bytes as they come,
// take whole frames out. Unframed bytes outside a frame are handed back.
class Receiver {
public:
    enum class Event { None, Byte, Frame, Error };
    struct Result {
        Event event = Event::None;
        uint8_t byte = 0;                // Event::Byte: a byte outside any frame
        std::vector<uint8_t> payload;    // Event::Frame
        DecodeError error = DecodeError::None;
    };
    Result Feed(uint8_t b);
    void Reset();

private:
    enum class State { Idle, Len, Body } state_ = State::Idle;
    BodyDecoder decoder_;
    std::vector<uint8_t> payload_;
};

} // namespace frame
