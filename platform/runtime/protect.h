#pragma once

#include <QString>
#include <optional>

namespace rt {

// Values kept protected in the configuration file (the communication password
// and the initial card PIN). A protected value is sealed under a random key of
// this machine, kept in the user's configuration folder (mode 0600), and stored
// with a marker so that legacy plain values are told apart.

// The folder of the machine key; $XDG_CONFIG_HOME/varnel or ~/.config/varnel.
QString machineKeyPath();

// Sealed text for the configuration file; empty text stays empty.
QString protectText(const QString& plain);
// The plain value: a marked value is opened (nullopt when it cannot be: another
// machine's key, damaged text); an unmarked value is legacy plain text and is given as is.
std::optional<QString> unprotectText(const QString& stored);
bool isProtected(const QString& stored);

// Reads a protected key: the plain value cut to `readSize` bytes and trimmed,
// or empty when the stored value cannot be opened.
QString iniProtected(const QString& section, const QString& key, int readSize);
QString iniProtected(const QString& section, const QString& key, int readSize, const QString& path);
// Writes a key protected. False when sealing or writing failed.
bool iniWriteProtected(const QString& section, const QString& key, const QString& plain);
bool iniWriteProtected(const QString& section, const QString& key, const QString& plain, const QString& path);

} // namespace rt
