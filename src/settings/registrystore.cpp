/*
 * Keeps registry-style keys and typed values in one SQLite file: the keys table forms a tree
 * through parent ids, vals holds one typed blob per key and name, and names are matched in
 * case-folded form. Each public operation first calls ensureOpen, which opens the file lazily,
 * checks its integrity and application mark, and moves an unusable file aside before trying once
 * more on a new file. After that, work goes through statements prepared once for the whole
 * connection. Writes run inside BEGIN IMMEDIATE transactions, and failure() rolls them back, turns
 * SQLite codes into store codes and marks the connection for reopening when it finds corruption.
 */
#include "registrystore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <sqlite3.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace regstore {

namespace {

// "ONDV": marks the file as ours, so that any other SQLite file found under
// our name is set aside rather than written into.
constexpr int kApplicationId = 0x4F4E4456;
// Written as user_version when a new file gets its schema.
constexpr int kSchemaVersion = 1;
// How long a call waits for a lock held by another connection before SQLite gives up. A busy
// result then reaches failure() and becomes the caller's fallback code.
constexpr int kBusyTimeoutMs = 3000;

// A key's parent is 0 for the keys right below the hive. `fold` is the name
// in the form that is compared; `name` keeps the spelling first written.
QByteArray SchemaSql()
{
    // Everything runs in a single exec inside one immediate transaction, so the tables and the
    // application mark appear together. If the exec fails and is rolled back, the file keeps mark
    // 0 and no objects, and the next openFile treats it as new again.
    return QByteArrayLiteral("BEGIN IMMEDIATE;"
                             "CREATE TABLE IF NOT EXISTS keys("
                             " id INTEGER PRIMARY KEY,"
                             " parent INTEGER NOT NULL,"
                             " name TEXT NOT NULL,"
                             " fold TEXT NOT NULL,"
                             " UNIQUE(parent, fold));"
                             "CREATE TABLE IF NOT EXISTS vals("
                             " key INTEGER NOT NULL,"
                             " name TEXT NOT NULL,"
                             " fold TEXT NOT NULL,"
                             " type INTEGER NOT NULL,"
                             " data BLOB NOT NULL,"
                             " PRIMARY KEY(key, fold)) WITHOUT ROWID;")
           + "PRAGMA application_id = " + QByteArray::number(kApplicationId) + ";"
           + "PRAGMA user_version = " + QByteArray::number(kSchemaVersion) + ";"
           + "COMMIT;";
}

// prepareStatements stores entry i in m_statements[i], and statement() reads by the enumerator's
// value. These entries must therefore follow the order of Stmt; the static_assert checks only
// their number.
constexpr const char *kStatementSql[] = {
    "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2",
    "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)",
    "SELECT EXISTS(SELECT 1 FROM keys WHERE id = ?1)",
    "SELECT EXISTS(SELECT 1 FROM keys WHERE parent = ?1)",
    "DELETE FROM keys WHERE id = ?1",
    "DELETE FROM vals WHERE key = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2",
    // The name keeps the spelling it was first written with.
    "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?1 AND fold = ?2",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold",
    "SELECT name FROM vals WHERE key = ?1 ORDER BY fold",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// The low byte of an extended result code is its primary code; for example, SQLITE_CORRUPT_INDEX
// counts here as SQLITE_CORRUPT.
bool isCorruption(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Resets a statement when the scope that used it ends, so that no read
// transaction stays open between calls and bound texts are let go.
class StatementUse
{
public:
    explicit StatementUse(sqlite3_stmt *st) : m_st(st) {}
    ~StatementUse()
    {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_st;
};

// The UTF-8 buffer is a local that dies on return, so SQLITE_TRANSIENT makes SQLite copy it during
// the bind.
int bindText(sqlite3_stmt *st, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int bindBlob(sqlite3_stmt *st, int index, const QByteArray &data)
{
    // A null pointer would bind NULL, not an empty value.
    if (data.isEmpty())
        return sqlite3_bind_zeroblob(st, index, 0);
    return sqlite3_bind_blob(st, index, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
}

// The byte count is read after the text, giving the UTF-8 length of that text; a NULL column gives
// an empty string.
QString columnText(sqlite3_stmt *st, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, column));
}

// Runs a one-row pragma or query and hands back its first column.
int queryInt(sqlite3 *db, const char *sql, sqlite3_int64 &value)
{
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StatementPtr st(raw);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int64(st.get(), 0);
        return SQLITE_OK;
    }
    // A query that returns no row counts as a plain error, not corruption, so openFile reports the
    // store out of reach rather than moving it aside.
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

} // namespace

void SqliteCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt *st) const
{
    sqlite3_finalize(st);
}

QStringList SplitKeyPath(const QString &path)
{
    // "\\Software\\Plunvex\\Ondavel" gives three parts. Empty segments from leading or doubled
    // backslashes are dropped, so an empty path or "\\" alone names the hive itself.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString FoldName(const QString &name)
{
    // Lookups and the UNIQUE constraints compare this form, so "Volume" and "VOLUME" are the same
    // name.
    return name.toCaseFolded();
}

RegistryStore::RegistryStore(const QString &folder) : m_folder(folder) {}

RegistryStore::~RegistryStore()
{
    close();
}

void RegistryStore::useFolder(const QString &folder)
{
    // Closing here lets the next ensureOpen open the file in the new folder.
    close();
    m_folder = folder;
}

QString RegistryStore::folder() const
{
    if (!m_folder.isEmpty())
        return m_folder;
    // When the system reports no config location this returns empty; file() is then empty too, and
    // openFile reports the store out of reach.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return QString();
    return config + QStringLiteral("/Plunvex/Ondavel");
}

QString RegistryStore::file() const
{
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/settings.db");
}

void RegistryStore::close()
{
    // Statements first: a connection with live statements would stay open.
    for (auto &st : m_statements)
        st.reset();
    m_db.reset();
}

bool RegistryStore::ensureOpen()
{
    // m_reopen is set by failure() when it sees corruption. Closing first sends the next open
    // through openFile's checks, which move the damaged file aside.
    if (m_reopen) {
        m_reopen = false;
        close();
    }
    if (m_db)
        return true;
    // A file set aside leaves its place free for a new store: one more try.
    Opening result = openFile();
    if (result == Opening::SetAside)
        result = openFile();
    if (result == Opening::Opened)
        return true;
    // This runs before close(), so openTrouble can still read the system error from a connection
    // openFile left open.
    m_systemError = openTrouble();
    close();
    return false;
}

// Why the store could not be opened, as the system puts it: the folder that
// cannot come into being, the file that SQLite could not open, or the folder
// that will not take a new file.
int RegistryStore::openTrouble() const
{
    const QString dir = folder();
    if (dir.isEmpty())
        return ENOENT;
    if (!QFileInfo(dir).isDir()) {
        // The first of the folders on the way that cannot be made says why.
        for (QString at = dir; !at.isEmpty() && at != QFileInfo(at).path(); at = QFileInfo(at).path()) {
            if (::mkdir(QFile::encodeName(at).constData(), 0700) == 0 || errno == EEXIST)
                break;
            if (errno != ENOENT)
                return errno;
        }
        return ENOENT;
    }
    if (m_db) {
        if (const int error = sqlite3_system_errno(m_db.get()))
            return error;
    }
    // The folder exists and SQLite gave no reason, so the answer comes from whether the folder can
    // be written to.
    return ::access(QFile::encodeName(dir).constData(), W_OK) == 0 ? 0 : errno;
}

// Opens the file and checks that it is a sound store of ours before the
// statements are prepared. Out of reach (no folder, no rights, locked by
// another program) leaves every read empty and every write lost until a later
// call succeeds.
RegistryStore::Opening RegistryStore::openFile()
{
    close();
    const QString path = file();
    if (path.isEmpty() || !QDir().mkpath(folder()))
        return Opening::OutOfReach;

    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is kept even when opening fails, so that close() releases it and openTrouble can
    // still ask it for the system error.
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        return isCorruption(rc) ? moveAside(QStringLiteral("not a database")) : Opening::OutOfReach;
    if (sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs) != SQLITE_OK)
        return Opening::OutOfReach;

    QString verdict;
    {
        sqlite3_stmt *checkRaw = nullptr;
        // When the file is sound, quick_check returns the single row "ok"; any other text is a
        // list of problems.
        rc = sqlite3_prepare_v2(m_db.get(), "PRAGMA quick_check", -1, &checkRaw, nullptr);
        StatementPtr check(checkRaw);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(check.get());
        if (rc == SQLITE_ROW)
            verdict = columnText(check.get(), 0);
    }
    if (isCorruption(rc))
        return moveAside(QStringLiteral("not a database, or damaged"));
    if (rc != SQLITE_ROW)
        return Opening::OutOfReach;
    if (verdict != QLatin1String("ok"))
        return moveAside(QStringLiteral("damaged"));

    sqlite3_int64 appId = 0;
    sqlite3_int64 objects = 0;
    rc = queryInt(m_db.get(), "PRAGMA application_id", appId);
    if (rc == SQLITE_OK)
        rc = queryInt(m_db.get(), "SELECT count(*) FROM sqlite_schema", objects);
    if (isCorruption(rc))
        return moveAside(QStringLiteral("damaged"));
    if (rc != SQLITE_OK)
        return Opening::OutOfReach;

    // A mark of 0 with no objects is a file that was just created or left empty. A mark of 0 with
    // objects in it is some other program's database, and the else branch moves it aside.
    if (appId == 0 && objects == 0) {
        // A new, empty file. A read-only one cannot become a store and has
        // nothing to read.
        if (sqlite3_db_readonly(m_db.get(), "main") != 0)
            return Opening::OutOfReach;
        char *message = nullptr;
        rc = sqlite3_exec(m_db.get(), SchemaSql().constData(), nullptr, nullptr, &message);
        sqlite3_free(message);
        if (rc != SQLITE_OK) {
            // If the exec stopped partway, its transaction is still open, and it is rolled back
            // here so the file stays empty.
            if (!sqlite3_get_autocommit(m_db.get()))
                sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return Opening::OutOfReach;
        }
    } else if (appId != kApplicationId) {
        return moveAside(QStringLiteral("a database of another program"));
    }

    // Each commit reaches the disk before the call returns.
    char *message = nullptr;
    rc = sqlite3_exec(m_db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        return Opening::OutOfReach;

    if (!prepareStatements()) {
        // Ours by its mark, yet without the tables we expect.
        return moveAside(QStringLiteral("its tables are not the expected ones"));
    }
    return Opening::Opened;
}

bool RegistryStore::prepareStatements()
{
    static_assert(std::size(kStatementSql) == static_cast<std::size_t>(Stmt::Count));
    for (int i = 0; i < static_cast<int>(Stmt::Count); ++i) {
        sqlite3_stmt *raw = nullptr;
        // The statements live as long as the connection, hence the persistent hint. If one fails
        // to prepare, the ones already prepared stay in m_statements until moveAside closes them.
        const int rc = sqlite3_prepare_v3(m_db.get(), kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        m_statements[i].reset(raw);
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// Never deletes: the unusable file (and any journal beside it, which belongs
// to it and must not be played back into the new store) keeps its bytes under
// a dated name, where the user can still look at it.
RegistryStore::Opening RegistryStore::moveAside(const QString &reason)
{
    close();
    const QString path = file();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = path + QStringLiteral(".corrupt-") + stamp;
    // When another file already has the stamped name, the suffixes -2, -3 and so on follow the
    // stamp until both the name and its journal name are free.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(aside + QStringLiteral("-journal")); ++n)
        aside = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);

    // If the rename fails, the file stays where it is. The result is OutOfReach, so ensureOpen
    // does not try again.
    if (!QFile::rename(path, aside))
        return Opening::OutOfReach;
    // Companion files move with the store, keeping their suffixes on the new name.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, aside + QLatin1String(suffix));
    }
    qWarning("Settings store %s could not be used (%s); moved it to %s and started a new one.",
             qUtf8Printable(QDir::toNativeSeparators(path)), qUtf8Printable(reason),
             qUtf8Printable(QDir::toNativeSeparators(aside)));
    return Opening::SetAside;
}

sqlite3_stmt *RegistryStore::statement(Stmt which)
{
    return m_statements[static_cast<int>(which)].get();
}

std::int32_t RegistryStore::failure(int sqliteCode, std::int32_t fallback)
{
    // The system error is taken before the rollback, which could replace it. Because of the
    // rollback, a caller that has begun a write can simply return this result after a failed step.
    m_systemError = m_db ? sqlite3_system_errno(m_db.get()) : 0;
    if (m_db && !sqlite3_get_autocommit(m_db.get()))
        rollbackWrite();
    switch (sqliteCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        // The next ensureOpen closes the connection and reopens the file, and openFile's checks
        // then move the damaged file aside.
        m_reopen = true;
        return kBadDb;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return kAccessDenied;
    case SQLITE_FULL:
        return kDiskFull;
    case SQLITE_IOERR:
        return kRegistryIo;
    case SQLITE_CANTOPEN:
        return kCantOpen;
    default:
        return fallback;
    }
}

std::int32_t RegistryStore::beginWrite()
{
    // IMMEDIATE takes the write lock at once, so any wait for another writer happens here under
    // the busy timeout, not partway through a change.
    sqlite3_stmt *st = statement(Stmt::Begin);
    StatementUse use(st);
    const int rc = sqlite3_step(st);
    return rc == SQLITE_DONE ? kOk : failure(rc, kCantWrite);
}

std::int32_t RegistryStore::commitWrite()
{
    sqlite3_stmt *st = statement(Stmt::Commit);
    StatementUse use(st);
    const int rc = sqlite3_step(st);
    return rc == SQLITE_DONE ? kOk : failure(rc, kCantWrite);
}

void RegistryStore::rollbackWrite()
{
    sqlite3_stmt *st = statement(Stmt::Rollback);
    // Does nothing when the statements were never prepared or no transaction is open, so failure()
    // can call it in any state.
    if (!st || sqlite3_get_autocommit(m_db.get()))
        return;
    StatementUse use(st);
    sqlite3_step(st);
}

std::int32_t RegistryStore::findChild(KeyId parent, const QString &name, KeyId &child)
{
    sqlite3_stmt *st = statement(Stmt::FindKey);
    StatementUse use(st);
    int rc = sqlite3_bind_int64(st, 1, parent);
    if (rc == SQLITE_OK)
        rc = bindText(st, 2, FoldName(name));
    if (rc != SQLITE_OK)
        return failure(rc, kCantRead);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        child = sqlite3_column_int64(st, 0);
        return kOk;
    }
    return rc == SQLITE_DONE ? kNotFound : failure(rc, kCantRead);
}

std::int32_t RegistryStore::findKey(KeyId from, const QStringList &parts, KeyId &key)
{
    KeyId current = from;
    for (const QString &part : parts) {
        // Walks one level per part, reusing current as both the parent and the result. An empty
        // list returns `from`, and key is left unchanged on any failure.
        const std::int32_t rc = findChild(current, part, current);
        if (rc != kOk)
            return rc;
    }
    key = current;
    return kOk;
}

std::int32_t RegistryStore::createKey(const QString &path, KeyId &key)
{
    if (!ensureOpen())
        return kCantOpen;
    const QStringList parts = SplitKeyPath(path);
    // A key that already exists, or a read error, returns here without starting a write. Only a
    // missing key goes on to take the write lock.
    std::int32_t rc = findKey(kHive, parts, key);
    if (rc != kNotFound)
        return rc;

    rc = beginWrite();
    if (rc != kOk)
        return rc;
    KeyId current = kHive;
    // The walk is repeated inside the transaction, so levels that another connection created in
    // the meantime are reused and not inserted twice.
    for (const QString &part : parts) {
        KeyId child = kHive;
        rc = findChild(current, part, child);
        if (rc == kNotFound) {
            sqlite3_stmt *st = statement(Stmt::InsertKey);
            StatementUse use(st);
            int src = sqlite3_bind_int64(st, 1, current);
            if (src == SQLITE_OK)
                src = bindText(st, 2, part);
            if (src == SQLITE_OK)
                src = bindText(st, 3, FoldName(part));
            if (src == SQLITE_OK)
                src = sqlite3_step(st);
            if (src != SQLITE_DONE)
                return failure(src, kCantWrite);
            child = sqlite3_last_insert_rowid(m_db.get());
        } else if (rc != kOk) {
            rollbackWrite();
            return rc;
        }
        current = child;
    }
    rc = commitWrite();
    // key is set only after a successful commit, so callers never hold the id of a key that was
    // not kept.
    if (rc == kOk)
        key = current;
    return rc;
}

std::int32_t RegistryStore::queryValue(KeyId key, const QString &name, std::uint32_t &type, QByteArray &data)
{
    if (!ensureOpen())
        return kCantOpen;
    sqlite3_stmt *st = statement(Stmt::SelectValue);
    StatementUse use(st);
    int rc = sqlite3_bind_int64(st, 1, key);
    if (rc == SQLITE_OK)
        rc = bindText(st, 2, FoldName(name));
    if (rc != SQLITE_OK)
        return failure(rc, kCantRead);
    rc = sqlite3_step(st);
    // A missing value is reported as kNotFound, with type and data left as they were.
    if (rc == SQLITE_DONE)
        return kNotFound;
    if (rc != SQLITE_ROW)
        return failure(rc, kCantRead);
    type = static_cast<std::uint32_t>(sqlite3_column_int64(st, 0));
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, 1));
    data = QByteArray(bytes, sqlite3_column_bytes(st, 1));
    return kOk;
}

std::int32_t RegistryStore::setValue(KeyId key, const QString &name, std::uint32_t type, const QByteArray &data)
{
    if (!ensureOpen())
        return kCantOpen;
    std::int32_t rc = beginWrite();
    if (rc != kOk)
        return rc;

    // The hive has no row in keys, so values written straight under it skip the check. Any other
    // id must still exist inside this transaction, or the key was deleted after the caller looked
    // it up.
    if (key != kHive) {
        sqlite3_stmt *st = statement(Stmt::KeyExists);
        StatementUse use(st);
        int src = sqlite3_bind_int64(st, 1, key);
        if (src == SQLITE_OK)
            src = sqlite3_step(st);
        if (src != SQLITE_ROW)
            return failure(src, kCantWrite);
        if (sqlite3_column_int(st, 0) == 0) {
            rollbackWrite();
            return kKeyDeleted;
        }
    }

    {
        sqlite3_stmt *st = statement(Stmt::UpsertValue);
        StatementUse use(st);
        int src = sqlite3_bind_int64(st, 1, key);
        if (src == SQLITE_OK)
            src = bindText(st, 2, name);
        if (src == SQLITE_OK)
            src = bindText(st, 3, FoldName(name));
        if (src == SQLITE_OK)
            src = sqlite3_bind_int64(st, 4, type);
        if (src == SQLITE_OK)
            src = bindBlob(st, 5, data);
        if (src == SQLITE_OK)
            src = sqlite3_step(st);
        if (src != SQLITE_DONE)
            return failure(src, kCantWrite);
    }
    return commitWrite();
}

std::int32_t RegistryStore::deleteValue(KeyId key, const QString &name)
{
    if (!ensureOpen())
        return kCantOpen;
    std::int32_t rc = beginWrite();
    if (rc != kOk)
        return rc;
    {
        sqlite3_stmt *st = statement(Stmt::DeleteValue);
        StatementUse use(st);
        int src = sqlite3_bind_int64(st, 1, key);
        if (src == SQLITE_OK)
            src = bindText(st, 2, FoldName(name));
        if (src == SQLITE_OK)
            src = sqlite3_step(st);
        if (src != SQLITE_DONE)
            return failure(src, kCantWrite);
        // Deleting a value that does not exist changes nothing, so the empty transaction is rolled
        // back and the caller gets kNotFound.
        if (sqlite3_changes(m_db.get()) == 0) {
            rollbackWrite();
            return kNotFound;
        }
    }
    return commitWrite();
}

std::int32_t RegistryStore::deleteKey(KeyId key, const QString &subkey)
{
    const QStringList parts = SplitKeyPath(subkey);
    if (parts.isEmpty())
        return kBadKey; // would be the opened key itself, not one below it
    if (!ensureOpen())
        return kCantOpen;
    std::int32_t rc = beginWrite();
    if (rc != kOk)
        return rc;

    KeyId target = kHive;
    // The path is looked up inside the write transaction, so the check for subkeys and the deletes
    // see the same state.
    rc = findKey(key, parts, target);
    if (rc != kOk) {
        rollbackWrite();
        return rc;
    }
    {
        sqlite3_stmt *st = statement(Stmt::HasSubkeys);
        StatementUse use(st);
        int src = sqlite3_bind_int64(st, 1, target);
        if (src == SQLITE_OK)
            src = sqlite3_step(st);
        if (src != SQLITE_ROW)
            return failure(src, kCantWrite);
        // Like the registry, a key that has subkeys is refused rather than deleted with all of
        // them.
        if (sqlite3_column_int(st, 0) != 0) {
            rollbackWrite();
            return kAccessDenied;
        }
    }
    // The key's values go first and then its row, both in one transaction, so no values are ever
    // left behind without their key.
    for (Stmt which : {Stmt::DeleteKeyValues, Stmt::DeleteKey}) {
        sqlite3_stmt *st = statement(which);
        StatementUse use(st);
        int src = sqlite3_bind_int64(st, 1, target);
        if (src == SQLITE_OK)
            src = sqlite3_step(st);
        if (src != SQLITE_DONE)
            return failure(src, kCantWrite);
    }
    return commitWrite();
}

bool RegistryStore::keyExists(const QString &path)
{
    KeyId key = kHive;
    return ensureOpen() && findKey(kHive, SplitKeyPath(path), key) == kOk;
}

QStringList RegistryStore::subkeyNames(const QString &path)
{
    return namesUnder(path, Stmt::ListSubkeys);
}

QStringList RegistryStore::valueNames(const QString &path)
{
    return namesUnder(path, Stmt::ListValues);
}

QStringList RegistryStore::namesUnder(const QString &path, Stmt list)
{
    QStringList names;
    KeyId key = kHive;
    // If the store cannot be opened or the path is not found, the list is empty.
    if (!ensureOpen() || findKey(kHive, SplitKeyPath(path), key) != kOk)
        return names;
    sqlite3_stmt *st = statement(list);
    StatementUse use(st);
    if (sqlite3_bind_int64(st, 1, key) != SQLITE_OK)
        return names;
    // Names come in case-folded order. If a step fails, the loop stops and the names read so far
    // are returned.
    while (sqlite3_step(st) == SQLITE_ROW)
        names << columnText(st, 0);
    return names;
}

std::int32_t RegistryStore::writeRaw(const QString &path, const QString &name, std::uint32_t type, const QByteArray &data)
{
    KeyId key = kHive;
    // These are two transactions, so the key stays created even if writing the value then fails.
    const std::int32_t rc = createKey(path, key);
    return rc != kOk ? rc : setValue(key, name, type, data);
}

} // namespace regstore

regstore::RegistryStore &SettingsStore()
{
    // Built on the first call with the constructor's default folder, and closed by its destructor
    // when the program ends.
    static regstore::RegistryStore store;
    return store;
}
