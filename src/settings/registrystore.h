#pragma once

// A registry-like hive kept in one SQLite file: keys form a tree below the
// hive, each key holds typed values, and key and value names compare without
// regard to case while keeping the spelling they were first written with.
// Every call answers with a Windows-style result code (0 success) so that the
// registry functions in modregistry.cpp can follow the registry's own steps.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace regstore {

constexpr std::uint32_t kTypeNone = 0;
constexpr std::uint32_t kTypeSz = 1; // REG_SZ: text plus one zero byte
constexpr std::uint32_t kTypeDword = 4;

// Result codes, with the numbers the registry uses for the same failures.
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kNotFound = 2;        // ERROR_FILE_NOT_FOUND
constexpr std::int32_t kAccessDenied = 5;    // ERROR_ACCESS_DENIED
constexpr std::int32_t kDiskFull = 112;      // ERROR_DISK_FULL
constexpr std::int32_t kBadDb = 1009;        // ERROR_BADDB
constexpr std::int32_t kBadKey = 1010;       // ERROR_BADKEY
constexpr std::int32_t kCantOpen = 1011;     // ERROR_CANTOPEN
constexpr std::int32_t kCantRead = 1012;     // ERROR_CANTREAD
constexpr std::int32_t kCantWrite = 1013;    // ERROR_CANTWRITE
constexpr std::int32_t kKeyDeleted = 1018;   // ERROR_KEY_DELETED
constexpr std::int32_t kRegistryIo = 1016;   // ERROR_REGISTRY_IO_FAILED

// A key as an open handle: the row of the key, 0 for the hive itself.
using KeyId = std::int64_t;
constexpr KeyId kHive = 0;

struct SqliteCloser {
    void operator()(sqlite3 *db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt *st) const;
};
using DbPtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Components of a key path: split at backslashes, empty parts dropped, so
// "\Software\Plunvex" and "Software\\Plunvex\" name the same key.
QStringList SplitKeyPath(const QString &path);

// The form in which names are compared.
QString FoldName(const QString &name);

class RegistryStore
{
public:
    explicit RegistryStore(const QString &folder = QString());
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    // Empty = $XDG_CONFIG_HOME/Plunvex/Ondavel. Closes the open database; the
    // next call opens the file in the new folder.
    void useFolder(const QString &folder);
    QString folder() const;
    QString file() const;
    void close();
    // The system's error number behind the last failure to open or write the
    // store (EROFS, ENOSPC, ...); 0 when the system gave none.
    int systemError() const { return m_systemError; }

    // Opens the key, creating it and every missing key above it. A key that
    // exists is opened without writing, so a read-only store still reads.
    std::int32_t createKey(const QString &path, KeyId &key);
    // kNotFound when the value does not exist.
    std::int32_t queryValue(KeyId key, const QString &name, std::uint32_t &type, QByteArray &data);
    std::int32_t setValue(KeyId key, const QString &name, std::uint32_t type, const QByteArray &data);
    std::int32_t deleteValue(KeyId key, const QString &name);
    // Deletes one key below `key` (a name or a relative path) with its values.
    // A key that has subkeys of its own is refused with kAccessDenied, as the
    // registry's RegDeleteKey does, so no branch goes at once.
    std::int32_t deleteKey(KeyId key, const QString &subkey);

    // Looking without creating anything; for tests and diagnostics.
    bool keyExists(const QString &path);
    QStringList subkeyNames(const QString &path);
    QStringList valueNames(const QString &path);
    // Plants a value of any type and bytes, as another program might have.
    std::int32_t writeRaw(const QString &path, const QString &name, std::uint32_t type, const QByteArray &data);

private:
    enum class Stmt {
        FindKey,
        InsertKey,
        KeyExists,
        HasSubkeys,
        DeleteKey,
        DeleteKeyValues,
        SelectValue,
        UpsertValue,
        DeleteValue,
        ListSubkeys,
        ListValues,
        Begin,
        Commit,
        Rollback,
        Count
    };

    enum class Opening { Opened, SetAside, OutOfReach };

    bool ensureOpen();
    Opening openFile();
    bool prepareStatements();
    Opening moveAside(const QString &reason);
    sqlite3_stmt *statement(Stmt which);
    // Rolls back an open write and turns an SQLite code into a result code.
    std::int32_t failure(int sqliteCode, std::int32_t fallback);
    // Walks the path without creating; kNotFound at the first missing part.
    std::int32_t findKey(KeyId from, const QStringList &parts, KeyId &key);
    std::int32_t findChild(KeyId parent, const QString &name, KeyId &child);
    // The names that the listing statement gives for the key at `path`;
    // none when the key does not exist.
    QStringList namesUnder(const QString &path, Stmt list);
    std::int32_t beginWrite();
    std::int32_t commitWrite();
    void rollbackWrite();

    int openTrouble() const;

    QString m_folder;
    DbPtr m_db;
    int m_systemError = 0;
    // Set when the file turned out damaged while in use: the next call opens
    // it again, and the check at opening sets it aside.
    bool m_reopen = false;
    StatementPtr m_statements[static_cast<int>(Stmt::Count)];
};

} // namespace regstore

// The store behind the registry functions of modregistry.h.
regstore::RegistryStore &SettingsStore();
