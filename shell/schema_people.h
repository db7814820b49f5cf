#pragma once

#include <QString>

namespace shell {

// Level texts of the operators, as the menus compare them.
inline const QString kLevelFirst = QStringLiteral("一級操作");
inline const QString kLevelSecond = QStringLiteral("二級操作");
inline const QString kLevelThird = QStringLiteral("三級操作");

// Width of `setup.value1`, over which the numbering right-aligns a free number.
inline constexpr int kSetupValue1Width = 10;

// Declares the tables of operators, personnel, departments, lookup lists and
// numbering, with the fields of the card, order and shift tables that their
// screens read and write (the owning subsystems complete those tables).
void declarePeopleTables();

} // namespace shell
