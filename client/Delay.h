#pragma once

#include <cstdint>

// Waits the given time while the event loop keeps running, so timers,
// tethering events, queued calls and user commands are handled meanwhile.
// Callers wait one second or half a second.
void Delay(std::uint16_t seconds, std::uint16_t milliseconds);
