#pragma once

namespace shell {

// Registers the screens of operators and personnel for oApp.DoForm() and
// installs the operator login behind oApp.login().
void registerPeopleScreens();

} // namespace shell
