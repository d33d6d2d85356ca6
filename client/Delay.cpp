/*
 * Turns seconds and milliseconds into one millisecond total for a wait that keeps pumping events.
 */
#include "Delay.h"

#include "core/PumpingWait.h"

void Delay(std::uint16_t seconds, std::uint16_t milliseconds)
{
    platform::pumpingWait(int(seconds) * 1000 + int(milliseconds));
}
