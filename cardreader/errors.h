#pragma once

#include "platform/com/com.h"

namespace ostrel {

// The source every error of the control carries.
QString errorSource();

// Description of a link error code 2000-2007; other codes get the unknown-error text.
QString commErrorText(int code);
// Raises the link error `code` as the COM error 0x80040000 + code with source "Ostrel".
[[noreturn]] void raiseCommError(int code);
// Raises a standard control error (CTL_E_OVERFLOW...) with source "Ostrel".
[[noreturn]] void raiseControlError(com::HRESULT code);
// The error a call gets while another call of the same control is exchanging.
[[noreturn]] void raiseBusy();

} // namespace ostrel
