/*
 * Seals texts with libsodium's secretbox and moves them in and out of the ini file. Sealing and
 * opening get their key from the same key file, which the first of either creates, so neither
 * needs a setup call. A sealed text is the marker followed by the base64url form of nonce,
 * authentication tag and ciphertext, and opening takes it apart in that order. The ini functions
 * wrap these two and turn a failed opening into empty text and a failed sealing into false.
 */
#include "platform/runtime/protect.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

namespace rt {

namespace {

// Tells sealed text from plain; if it changed, values already sealed would be read as legacy plain
// text.
const QLatin1String kMarker("$sb1$");

bool loadOrCreateKey(unsigned char* key)
{
    // sodium_init() gives 1 when the library is already set up, so 0 and above both count as
    // success.
    static bool initialised = sodium_init() >= 0;
    if (!initialised)
        return false;
    const QString path = machineKeyPath();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray k = f.readAll();
        if (k.size() == crypto_secretbox_KEYBYTES) {
            memcpy(key, k.constData(), crypto_secretbox_KEYBYTES);
            return true;
        }
        return false; // a damaged key is never replaced silently: values sealed under it would be lost
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    crypto_secretbox_keygen(key);
    // The key reaches its final name in commit(), so a failed write leaves no short file that the
    // size check above would refuse from then on.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(reinterpret_cast<const char*>(key), crypto_secretbox_KEYBYTES);
    if (!out.commit())
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

QString machineKeyPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/varnel/machine.key");
}

bool isProtected(const QString& stored)
{
    return stored.startsWith(kMarker);
}

QString protectText(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadOrCreateKey(key))
        return QString();
    const QByteArray msg = plain.toUtf8();
    // Nonce 24 bytes, tag 16, then as many bytes as the UTF-8 text: "abc" takes 43, which is 58
    // characters of unpadded base64 and 63 with the marker.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(msg.constData()),
                          msg.size(), nonce, key);
    sodium_memzero(key, sizeof key);
    return kMarker + QString::fromLatin1(box.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> unprotectText(const QString& stored)
{
    if (!isProtected(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1(),
                                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Fewer than 40 bytes cannot hold nonce and tag, and would give the message below a negative
    // size.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadOrCreateKey(key))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray msg(cipherLen - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(msg.data()),
                                              nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return std::nullopt;
    return QString::fromUtf8(msg);
}

QString iniProtected(const QString& section, const QString& key, int readSize, const QString& path)
{
    // readSize counts plain bytes, so the cut comes after opening; a sealed text cut short would
    // no longer open.
    const QString stored = iniText(section, key, 1024, path);
    const std::optional<QString> plain = unprotectText(stored);
    if (!plain)
        return QString();
    return cutBytes(*plain, readSize).trimmed();
}

QString iniProtected(const QString& section, const QString& key, int readSize)
{
    return iniProtected(section, key, readSize, iniPath());
}

bool iniWriteProtected(const QString& section, const QString& key, const QString& plain, const QString& path)
{
    if (!iniAcceptable(plain))
        return false; // the sealed form would hide it, but no reader could make use of such a value
    const QString sealed = protectText(plain);
    // protectText() gives empty text both for empty input and for a failure; this check keeps a
    // failure from overwriting the stored value with nothing.
    if (!plain.isEmpty() && sealed.isEmpty())
        return false;
    return writePrivStr(section, key, sealed, path);
}

bool iniWriteProtected(const QString& section, const QString& key, const QString& plain)
{
    return iniWriteProtected(section, key, plain, iniPath());
}

} // namespace rt
