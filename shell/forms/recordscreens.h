#pragma once

namespace shell::forms {

// Registers the screens of personnel import, rewards and penalties, backup
// and restore under their names: importcust, ygjc, beifen, huifu.
void registerRecordScreens();

} // namespace shell::forms
