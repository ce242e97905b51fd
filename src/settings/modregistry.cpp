#include "modregistry.h"

#include "app/kit/globals.h"
#include "registrystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

using regstore::KeyId;

namespace {

// Whether the user has been told, in this run and for this store, that the
// settings cannot be kept.
bool s_toldNotKept = false;

// Asks the system why the folder does not take what the store writes, when
// the store could not say: a small file written there fails the same way.
int ProbeFolder(const QString &folder)
{
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.settings-probe-XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno;
    std::vector<char> block(64 * 1024, 0);
    int error = 0;
    for (int i = 0; i < 4 && error == 0; ++i) {
        if (::write(fd, block.data(), block.size()) < 0)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

// The calls stay silent, as every reader and writer expects; the first write
// that is lost says so once, so that a read-only or full configuration folder
// does not cost the user their choices unawares.
std::int32_t TellOnceWhenNotKept(std::int32_t rc)
{
    if (rc == regstore::kOk || rc == kRegInvalidKey || s_toldNotKept || !ShowErrorBox)
        return rc;
    s_toldNotKept = true;
    int error = SettingsStore().systemError();
    if (error == 0)
        error = ProbeFolder(SettingsStore().folder());
    if (error == 0 && rc == regstore::kAccessDenied)
        error = EACCES;
    if (error == 0 && rc == regstore::kDiskFull)
        error = ENOSPC;
    const QString why = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                    : QCoreApplication::translate("modRegistry", "error %1").arg(rc);
    ShowErrorBox(QCoreApplication::translate("modRegistry",
                                             "Ondavel cannot keep its settings in %1 (%2). What you choose now "
                                             "holds until Ondavel ends, and is not there the next time.")
                     .arg(QDir::toNativeSeparators(SettingsStore().folder()), why),
                 kProgramTitle, BoxReturn::AtOnce);
    return rc;
}

// Text is kept as this platform's code page, UTF-8, with one zero byte after
// it, the way a REG_SZ value holds it.
QByteArray TextBytes(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

} // namespace

std::int32_t RegReadString(const QString &keyPath, const QString &valueName, QString &text)
{
    text.clear();
    if (keyPath.isEmpty() || valueName.isEmpty())
        return kRegInvalidKey;
    regstore::RegistryStore &store = SettingsStore();
    KeyId key = regstore::kHive;
    std::int32_t rc = store.createKey(keyPath, key);
    if (rc != regstore::kOk)
        return rc;

    // The type is not looked at: whatever bytes the value holds are its text.
    std::uint32_t type = regstore::kTypeNone;
    QByteArray data;
    rc = store.queryValue(key, valueName, type, data);
    if (rc == regstore::kNotFound)
        return regstore::kOk;
    if (rc != regstore::kOk)
        return rc;
    // Fewer than two bytes: nothing, or only the terminating zero.
    if (data.size() < 2)
        return regstore::kOk;
    const qsizetype end = data.indexOf('\0');
    text = QString::fromUtf8(data.constData(), end < 0 ? data.size() : end);
    return regstore::kOk;
}

std::int32_t RegWriteString(const QString &keyPath, const QString &valueName, const QString &text)
{
    if (keyPath.isEmpty() || valueName.isEmpty())
        return kRegInvalidKey;
    regstore::RegistryStore &store = SettingsStore();
    KeyId key = regstore::kHive;
    const std::int32_t rc = store.createKey(keyPath, key);
    if (rc != regstore::kOk)
        return TellOnceWhenNotKept(rc);
    return TellOnceWhenNotKept(store.setValue(key, valueName, regstore::kTypeSz, TextBytes(text)));
}

std::int32_t RegCreate(const QString &keyPath)
{
    if (keyPath.isEmpty())
        return kRegInvalidKey;
    KeyId key = regstore::kHive;
    return SettingsStore().createKey(keyPath, key);
}

// When the key cannot be opened the value may well still be there, so the
// opening's failure is the result rather than a success.
std::int32_t RegDeleteNamedValue(const QString &keyPath, const QString &valueName)
{
    if (keyPath.isEmpty() || valueName.isEmpty())
        return kRegInvalidKey;
    regstore::RegistryStore &store = SettingsStore();
    KeyId key = regstore::kHive;
    const std::int32_t rc = store.createKey(keyPath, key);
    if (rc != regstore::kOk)
        return rc;
    return store.deleteValue(key, valueName);
}

std::int32_t RegDeleteSubkey(const QString &keyPath, const QString &subkeyName)
{
    if (keyPath.isEmpty() || subkeyName.isEmpty())
        return kRegInvalidKey;
    regstore::RegistryStore &store = SettingsStore();
    KeyId key = regstore::kHive;
    const std::int32_t rc = store.createKey(keyPath, key);
    if (rc != regstore::kOk)
        return rc;
    return store.deleteKey(key, subkeyName);
}

QString RegErrorText(std::int32_t code)
{
    static const QHash<std::int32_t, QString> messages = {
        {1009, QStringLiteral("The configuration registry database is corrupt.")},
        {1010, QStringLiteral("The configuration registry key is invalid.")},
        {1011, QStringLiteral("The configuration registry key could not be opened.")},
        {1012, QStringLiteral("The configuration registry key could not be read.")},
        {1013, QStringLiteral("The configuration registry key could not be written.")},
        {1014, QStringLiteral("One of the files in the Registry database had to be recovered by use of a log or "
                              "alternate copy. The recovery was successful.")},
        {1015, QStringLiteral("The Registry is corrupt. The structure of one of the files that contains Registry "
                              "data is corrupt, or the system's image of the file in memory is corrupt, or the "
                              "file could not be recovered because the alternate copy or log was absent or "
                              "corrupt.")},
        {1016, QStringLiteral("An I/O operation initiated by the Registry failed unrecoverably. The Registry could "
                              "not read in, or write out, or flush, one of the files that contain the system's "
                              "image of the Registry.")},
        {1017, QStringLiteral("The system has attempted to load or restore a file into the Registry, but the "
                              "specified file is not in a Registry file format.")},
        {1018, QStringLiteral("Illegal operation attempted on a Registry key which has been marked for deletion.")},
        {1019, QStringLiteral("System could not allocate the required space in a Registry log.")},
        {1020, QStringLiteral("Cannot create a symbolic link in a Registry key that already has subkeys or values.")},
        {1021, QStringLiteral("Cannot create a stable subkey under a volatile parent key.")},
        {1369, QStringLiteral("The transaction state of a Registry subtree is incompatible with the requested "
                              "operation.")},
    };
    return messages.value(code);
}

void RegUseFolder(const QString &folder)
{
    SettingsStore().useFolder(folder);
    s_toldNotKept = false;
}

QString RegStoreFile()
{
    return SettingsStore().file();
}
