// What a door and `vesk attach` say to each other on the console socket.
// Each side first sends one byte, the version of the protocol; messages
// follow, each a type byte and a body of fixed or stated length, numbers
// little-endian.
//
// Door to client:
//   'N' node (16 bits), caller's name length (8 bits) and bytes: who is on;
//       the first message
//   'K' 1 or 0: this client holds the keyboard, or only watches
//   'S' 4000 bytes of screen, cursor row, column, shown (8 bits each)
//   'U' offset (16 bits), length (16 bits), bytes: cells that changed;
//       offset + length is at most 4000
//   'C' cursor row, column, shown
//   'B' the bell
//   'X' reason: the door refuses this client (console_refused_...) and
//       closes
//   'E' the door has ended
//   'P' a child program of the door (the sysop's shell) is to have this
//       client's terminal: the client stops drawing on it and reading it,
//       puts its modes back, and answers 'P'
//   'R' the child has ended: the client takes its terminal again and draws
//       the whole screen
// Client to door:
//   'K' key (16 bits): a key of the sysop's keyboard as a BIOS key code
//   'P' the terminal is handed over
// The client that attaches sends its terminal with its version byte
// (SCM_RIGHTS), for the child programs the sysop starts from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

constexpr uint8_t console_protocol_version = 1;
constexpr size_t console_name_max = 35;

enum : uint8_t {
    console_refused_user = 1,  // the client's user may not attach
    console_refused_full = 2,  // as many consoles as the door takes are attached
};

enum class ConsoleMessageType : uint8_t {
    node = 'N',
    keyboard = 'K',
    screen = 'S',
    update = 'U',
    cursor = 'C',
    bell = 'B',
    refused = 'X',
    end = 'E',
    pause = 'P',
    resume = 'R',
    key = 'K',
};

struct ConsoleCursor {
    uint8_t row = 0;
    uint8_t column = 0;
    bool shown = false;
};

struct ConsoleMessage {
    ConsoleMessageType type{};
    uint16_t number = 0;         // node: the node; key: the key code
    uint8_t flag = 0;            // keyboard: 1 holds it; refused: the reason
    std::string name;            // node: the caller's name
    uint16_t offset = 0;         // update: the first byte changed
    const uint8_t* bytes = nullptr;  // screen: 4000 bytes; update: the bytes; within the input
    uint16_t length = 0;         // screen, update: number of bytes
    ConsoleCursor cursor;        // screen, cursor
};

// Takes the first message of the bytes: the number of bytes it took, 0 when
// they end before the message does, -1 when they are no message of the
// protocol (the connection is then of no use).
long console_parse_from_door(const uint8_t* data, size_t length, ConsoleMessage& message);
long console_parse_from_client(const uint8_t* data, size_t length, ConsoleMessage& message);

// Messages appended to out.
void console_put_node(std::string& out, uint16_t node, const char* caller);
void console_put_keyboard(std::string& out, bool holds);
void console_put_screen(std::string& out, const uint8_t* cells, ConsoleCursor cursor);
void console_put_cursor(std::string& out, ConsoleCursor cursor);
void console_put_bell(std::string& out);
void console_put_refused(std::string& out, uint8_t reason);
void console_put_end(std::string& out);
void console_put_pause(std::string& out);   // both ways
void console_put_resume(std::string& out);
void console_put_key(std::string& out, uint16_t key);
// The updates that make the screen was into now (nothing when they are
// equal); changes a few bytes apart go as one span.
void console_put_changes(std::string& out, const uint8_t* was, const uint8_t* now);

}  // namespace vesk
