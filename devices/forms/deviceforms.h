#pragma once

namespace devices {

// Registers the communication password and IP address dialogs with the screen registry.
void registerExchangeForms();

} // namespace devices
