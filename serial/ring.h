// A byte ring of the UART way: the writer puts at head, the reader takes at
// tail; indices wrap to 0 at the size, and count says how many bytes it
// holds (0 to size). The callers keep the interrupt handler out while they
// change a ring the handler also changes.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

namespace vesk {

struct SerialRing {
    uint8_t* buffer = nullptr;
    uint16_t size = 0;
    uint16_t head = 0;
    uint16_t tail = 0;
    uint16_t count = 0;
};

// Takes a buffer of the size; false when there is no memory for it.
inline bool ring_allocate(SerialRing& ring, uint16_t size)
{
    ring = SerialRing{};
    ring.buffer = new (std::nothrow) uint8_t[size];
    if (!ring.buffer) return false;
    ring.size = size;
    return true;
}

inline void ring_release(SerialRing& ring)
{
    delete[] ring.buffer;
    ring = SerialRing{};
}

inline void ring_clear(SerialRing& ring) { ring.head = ring.tail = ring.count = 0; }

inline uint16_t ring_room(const SerialRing& ring) { return uint16_t(ring.size - ring.count); }

// Puts one byte at head; false (the byte is dropped) when the ring is full.
inline bool ring_put(SerialRing& ring, uint8_t byte)
{
    if (ring.count >= ring.size) return false;
    ring.buffer[ring.head] = byte;
    if (++ring.head == ring.size) ring.head = 0;
    ++ring.count;
    return true;
}

// Takes the byte at tail; the ring must not be empty.
inline uint8_t ring_take(SerialRing& ring)
{
    uint8_t byte = ring.buffer[ring.tail];
    if (++ring.tail == ring.size) ring.tail = 0;
    --ring.count;
    return byte;
}

// Copies n bytes (n at most the room) in at head, in two pieces when the
// copy passes the end of the ring.
inline void ring_put_block(SerialRing& ring, const uint8_t* bytes, uint16_t n)
{
    uint16_t first = uint16_t(ring.size - ring.head);
    if (n < first) {
        std::memcpy(ring.buffer + ring.head, bytes, n);
        ring.head = uint16_t(ring.head + n);
    } else {
        std::memcpy(ring.buffer + ring.head, bytes, first);
        std::memcpy(ring.buffer, bytes + first, size_t(n - first));
        ring.head = uint16_t(n - first);
    }
    ring.count = uint16_t(ring.count + n);
}

}  // namespace vesk
