#include "logger/Frame.h"

#include <array>

#include "logger/Protocol.h"

namespace frame {

using namespace protocol;

namespace {

// CRC tables: kCrcTables[0][v] is the CRC of byte v, eight shifts at once;
// kCrcTables[k][v] that of byte v followed by k zero bytes, so that four
// bytes go at a time. Every frame received is checked, hundreds of bytes a
// page.
using CrcTables = std::array<std::array<uint16_t, 256>, 4>;
constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (unsigned v = 0; v < 256; ++v) {
        uint16_t crc = static_cast<uint16_t>(v);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        t[0][v] = crc;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (unsigned v = 0; v < 256; ++v)
            t[k][v] = static_cast<uint16_t>((t[k - 1][v] >> 8) ^ t[0][t[k - 1][v] & 0xFF]);
    return t;
}
constexpr CrcTables kCrcTables = MakeCrcTables();

} // namespace

uint16_t Crc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        const unsigned low = (crc ^ bytes[i]) & 0xFF, high = ((crc >> 8) ^ bytes[i + 1]) & 0xFF;
        crc = static_cast<uint16_t>(kCrcTables[3][low] ^ kCrcTables[2][high] ^ kCrcTables[1][bytes[i + 2]] ^
                                    kCrcTables[0][bytes[i + 3]]);
    }
    for (; i < bytes.size(); ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTables[0][(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

namespace {

// Writes b as it goes in a frame at out: itself, or, in F8..FE, the escape
// and b - F8. Returns the bytes written.
size_t Escape(uint8_t b, uint8_t* out) {
    if (b >= kFrameStart && b <= kFrameEscape) {
        out[0] = kFrameEscape;
        out[1] = static_cast<uint8_t>(b - kFrameStart);
        return 2;
    }
    out[0] = b;
    return 1;
}

} // namespace

void AppendEscaped(std::vector<uint8_t>& out, uint8_t b) {
    uint8_t escaped[2];
    out.insert(out.end(), escaped, escaped + Escape(b, escaped));
}

EncodedFrame::EncodedFrame(std::span<const uint8_t> payload) {
    if (payload.size() > static_cast<size_t>(kMaxPayload)) return;
    bytes_[size_++] = kFrameStart;
    bytes_[size_++] = static_cast<uint8_t>(payload.size() + 2);
    for (uint8_t b : payload) PutEscaped(b);
    uint16_t crc = Crc16(payload);
    PutEscaped(static_cast<uint8_t>(crc & 0xFF));
    PutEscaped(static_cast<uint8_t>(crc >> 8));
    bytes_[size_++] = kFrameEnd;
}

void EncodedFrame::PutEscaped(uint8_t b) { size_ += Escape(b, bytes_.data() + size_); }

std::vector<uint8_t> Encode(std::span<const uint8_t> payload) {
    const EncodedFrame frame(payload);
    return {frame.Bytes().begin(), frame.Bytes().end()};
}

bool BodyDecoder::CrcHolds(std::span<const uint8_t> payload) const {
    return taken_ == size_ + 2 && payload.size() >= size_ && Crc16(payload.first(size_)) == (crc_[0] | (crc_[1] << 8));
}

size_t BodyDecoder::Feed(std::span<const uint8_t> bytes, std::span<uint8_t> payload) {
    auto fail = [this](DecodeError e) {
        state_ = State::Failed;
        error_ = e;
    };
    size_t k = 0;
    while (k < bytes.size() && state_ == State::More) {
        uint8_t b = bytes[k++];
        if (taken_ == size_ + 2) {
            if (b != kFrameEnd) fail(DecodeError::BadEnd);
            else if (checkCrc_ && Crc16(payload.first(size_)) != (crc_[0] | (crc_[1] << 8))) fail(DecodeError::BadCrc);
            else state_ = State::Done;
            break;
        }
        if (escape_) {
            if (b > kFrameEscape - kFrameStart) {
                fail(DecodeError::BadEscape);
                break;
            }
            b = static_cast<uint8_t>(kFrameStart + b);
            escape_ = false;
        } else if (b == kFrameEscape) {
            escape_ = true;
            continue;
        } else if (refuseBareMarks_ && (b == kFrameStart || b == kFrameEnd)) {
            fail(DecodeError::BadEscape);
            break;
        }
        if (taken_ < size_) payload[taken_] = b;
        else crc_[taken_ - size_] = b;
        ++taken_;
    }
    return k;
}

bool ShapeWatch::FeedMore(uint8_t b) {
    switch (state_) {
    case State::Idle:
        if (b == kFrameStart) state_ = State::Len;
        return false;
    case State::Len:
        if (static_cast<size_t>(b) == size_ + 2) {
            body_ = BodyDecoder(size_, true, false);
            state_ = State::Body;
        } else {
            state_ = b == kFrameStart ? State::Len : State::Idle;
        }
        return false;
    case State::Body:
        // Feed has given b to the body already.
        if (body_.state() == BodyDecoder::State::More) return false;
        if (body_.state() == BodyDecoder::State::Done) {
            state_ = State::Idle;
            return true;
        }
        // A byte that breaks the frame under way: a start byte begins the next.
        state_ = b == kFrameStart ? State::Len : State::Idle;
        return false;
    }
    return false;
}

std::span<const uint8_t> ShapeWatch::SoundPayload() const {
    if (body_.state() != BodyDecoder::State::Done || !body_.CrcHolds(payload_)) return {};
    return payload_;
}

Decoded Decode(std::span<const uint8_t> bytes, int expectedPayload) {
    Decoded d;
    size_t i = 0;
    while (i < bytes.size() && bytes[i] != kFrameStart) ++i;
    if (i == bytes.size()) {
        d.error = DecodeError::NoStart;
        d.consumed = i;
        return d;
    }
    ++i;
    auto fail = [&](DecodeError e) {
        d.error = e;
        d.consumed = i;
        d.payload.clear();
        return d;
    };
    if (i >= bytes.size()) return fail(DecodeError::Truncated);
    int len = bytes[i++];
    if (len < 2 || (expectedPayload >= 0 && len - 2 != expectedPayload)) return fail(DecodeError::BadLength);
    d.payload.resize(static_cast<size_t>(len - 2));
    BodyDecoder body(d.payload.size());
    i += body.Feed(bytes.subspan(i), d.payload);
    if (body.state() == BodyDecoder::State::More) return fail(DecodeError::Truncated);
    if (body.state() == BodyDecoder::State::Failed) return fail(body.error());
    d.consumed = i;
    return d;
}

void Receiver::Reset() {
    state_ = State::Idle;
    payload_.clear();
}

Receiver::Result Receiver::Feed(uint8_t b) {
    Result r;
    switch (state_) {
    case State::Idle:
        if (b == kFrameStart) {
            state_ = State::Len;
        } else {
            r.event = Event::Byte;
            r.byte = b;
        }
        return r;
    case State::Len:
        if (b < 2) {
            Reset();
            r.event = Event::Error;
            r.error = DecodeError::BadLength;
            return r;
        }
        payload_.assign(static_cast<size_t>(b - 2), 0);
        decoder_ = BodyDecoder(payload_.size(), true);
        state_ = State::Body;
        return r;
    case State::Body:
        decoder_.Feed(std::span<const uint8_t>(&b, 1), payload_);
        if (decoder_.state() == BodyDecoder::State::Failed) {
            r.event = Event::Error;
            r.error = decoder_.error();
        } else if (decoder_.state() == BodyDecoder::State::Done) {
            r.event = Event::Frame;
            r.payload = std::move(payload_);
        } else {
            return r;
        }
        Reset();
        return r;
    }
    return r;
}

} // namespace frame
