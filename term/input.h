// Keys from both sides through one input buffer marked with each key's
// source, line input, answers from a set, line control, the time-slice
// release and the transmitter drain.
#pragma once

#include <cstdint>

void door_buffer_key(uint8_t key, uint8_t source_local);
uint8_t door_fetch_key();
uint8_t door_get_key(uint8_t wait);
void door_clear_input();
void door_input_str(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
char door_get_answer(const char* allowed);
int door_carrier();
void door_set_dtr(uint8_t raise);
void door_release_slice();
void door_wait_drain(uint16_t limit_ticks);

// Empties the input buffer's indices (start-up allocates the arrays).
void door_input_reset();
