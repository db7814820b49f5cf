#pragma once

// The card-issuing-device library: C functions reached by name from the
// program. A port is opened for one device kind and gives a handle that the
// other calls take. Values are 32-bit integers but for the port text.

#include <stdint.h>

#if defined(__GNUC__)
#define TAVREX_API extern "C" __attribute__((visibility("default")))
#else
#define TAVREX_API extern "C"
#endif

// Device kinds.
enum { TAVREX_KIND_IC = 1, TAVREX_KIND_ID = 9 };

// Chooses the kind of device the next open speaks to: 1 when the kind is known.
TAVREX_API int32_t SelectDevType(int32_t DevType);
// Opens "COMn" at the given speed: a handle above 0, or -1 when the port cannot be opened.
TAVREX_API int32_t OpenCommPort(const char* lpszPortNum, int32_t dwBaudRate);
// Sets the device's card-wait time (tenths of a second): 1 when the device took it.
TAVREX_API int32_t SetTimeOver(int32_t hdc, int32_t DevNo, int32_t TimeOut);
// Asks for the serial of the card on the device: 1 with *CardSN set, 0 when no
// card lies on it, a negative value when the device did not answer properly.
TAVREX_API int32_t ReadCardSN(int32_t hdc, int32_t DevNo, int32_t DoorNo, int32_t* CardSN);
// Closes the port of the handle; an unknown handle is ignored.
TAVREX_API void CloseCommPort(int32_t hdc);
