#include "db/connection.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <memory>

#include "db/connection_cache.h"
#include "db/connection_odbc.h"
#include "db/connection_string.h"
#include "db/sql_error.h"
#include "db/sqlite_statements.h"
#include "db/statements.h"
#include "support/error.h"

namespace db {

namespace {

// The provider property that carries the Access database password.
constexpr const char* kJetPasswordProperty = "Jet OLEDB:Database Password";

// Prepared statements kept per SQLite connection: an import row runs about
// thirty different texts; the rest is room for the journal, the login and
// lookups that could not be turned into one text.
constexpr int kSqliteStatementCacheSize = 100;

// The same for PostgreSQL, where each statement kept is a prepared
// statement of the server session.
constexpr int kDriverStatementCacheSize = 60;

QString NextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("sheetintake-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

Engine EngineOfProvider(const QString& provider) {
    const QString p = provider.trimmed();
    auto is = [&](const char* name) {
        return p.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("SQLite")) return Engine::SQLite;
    if (is("PostgreSQL") || is("Postgres") || is("PgSQL")) return Engine::PostgreSQL;
    if (is("MSDASQL") || p.startsWith(QLatin1String("MSDASQL."), Qt::CaseInsensitive)) {
        return Engine::Odbc;
    }
    if (p.startsWith(QLatin1String("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive) ||
        p.startsWith(QLatin1String("Microsoft.ACE.OLEDB."), Qt::CaseInsensitive)) {
        return Engine::Access;
    }
    return Engine::None;
}

bool HasKey(const ConnectionString& cs, const QString& key) {
    for (const ConnectionStringPart& part : cs.parts()) {
        if (part.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString OdbcConnectOptions(const ConnectionOptions& options) {
    return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
        .arg(qMax(0, options.connectionTimeoutSec));
}

}  // namespace

struct Connection::Impl {
    QString name = NextConnectionName();
    QSqlDatabase db;  // invalid until the first statement opens it
    Engine engine = Engine::None;
    Dialect dialect;  // of the open connection
    std::function<void(Dialect&)> adjustDialect;
    QString configError;  // why the connection string cannot be used
    QString accessPassword;
    bool hasAccessPassword = false;
    Hook before;
    Hook after;
    LoginPrompt prompt;
    std::unique_ptr<ConnectionCache> cache;

    void drop() {
        // Prepared statements go first: SQLite closes no connection that
        // still has some.
        cache.reset();
        if (db.isValid()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }

    void open(const ConnectionOptions& options);
    // Each engine's driver added under the connection's name, not yet open.
    void addSqlite(const ConnectionOptions& options, const ConnectionString& cs);
    void addPostgreSql(const ConnectionOptions& options, const ConnectionString& cs,
                       const QString& user, const QString& password);
    void addOdbc(const ConnectionOptions& options, const ConnectionString& cs, const QString& user,
                 const QString& password);
    // Opens db, or drops it and throws the engine's reason.
    void connectOrThrow();
    void reconnectWithDriverAttributes(const ConnectionOptions& options,
                                       const ConnectionString& cs);
    void openAccess(const ConnectionOptions& options, const ConnectionString& cs,
                    const QString& user, const QString& password);
    void startCache();
};

namespace {

QString FirstValue(sqlite::StatementCache& statements, const char* text) {
    sqlite::Statement st = statements.take(QString::fromUtf8(text));
    return st.step() ? st.value(0).toString() : QString();
}

}  // namespace

void Connection::Impl::startCache() {
    cache = std::make_unique<ConnectionCache>();
    if (engine == Engine::PostgreSQL) {
        cache->driverStatements = std::make_unique<DriverStatements>(db, kDriverStatementCacheSize);
        return;
    }
    if (engine != Engine::SQLite) return;
    sqlite3* handle = sqlite::HandleOf(db.driver()->handle());
    if (!handle) return;
    cache->statements = std::make_unique<sqlite::StatementCache>(handle, kSqliteStatementCacheSize);
    // The same plan whatever values are bound: the lookup of a passport
    // compares the series with LIKE, and without this SQLite prepares that
    // statement again for every new series in case an index could serve the
    // pattern. The search goes by the passport number's index either way.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    try {
        // In write-ahead-log mode with NORMAL sync a commit survives the
        // program failing as soon as it is in the log, and the database is
        // never corrupted; only a power cut or a crash of the system itself
        // may undo the last commits, each still whole. Syncing the log at
        // every commit (FULL) would add a disk wait to every imported row;
        // the log is synced at each checkpoint instead. Other journal modes
        // keep the engine's default, which their safety relies on.
        // The import keeps each row in a savepoint: SQLite saves the pages a
        // row changes in a journal of the savepoint, a temporary file that
        // would cost a disk write per page. A row's pages are few and go at
        // the next row, so they are kept in memory. A setting of this
        // connection only; the database file is unchanged.
        FirstValue(*cache->statements, sql::SqliteTempStoreMemory);
        if (FirstValue(*cache->statements, sql::SqliteJournalMode)
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
            FirstValue(*cache->statements, sql::SqliteSynchronousNormal);
        }
    } catch (const DbError& e) {
        cache.reset();
        throw DbError(QStringLiteral("Не удалось подключиться к базе данных: %1").arg(e.message()));
    }
}

namespace {

void RequireDriver(const char* driver) {
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(driver))) {
        throw DbError(QStringLiteral("Драйвер базы данных %1 недоступен в этой системе.")
                          .arg(QLatin1String(driver)));
    }
}

}  // namespace

void Connection::Impl::open(const ConnectionOptions& options) {
    if (!configError.isEmpty()) throw DbError(configError);
    const ConnectionString cs(options.connectionString);

    QString user = cs.value({"User ID", "UID", "User"});
    QString password = cs.value({"Password", "PWD"});
    if (options.prompt && prompt) {
        if (!prompt(user, password)) {
            throw DbError(QStringLiteral("Подключение к базе данных отменено."));
        }
    }

    drop();
    switch (engine) {
        case Engine::SQLite:
            addSqlite(options, cs);
            break;
        case Engine::PostgreSQL:
            addPostgreSql(options, cs, user, password);
            break;
        case Engine::Odbc:
            addOdbc(options, cs, user, password);
            break;
        case Engine::Access:
            openAccess(options, cs, user, password);
            break;
        case Engine::None:
            throw DbError(QStringLiteral("Строка подключения к базе данных не задана."));
    }

    if (engine != Engine::Access) connectOrThrow();
    dialect = DialectOf(engine, engine == Engine::Odbc ? odbc::DbmsName(db) : QString());
    if (adjustDialect) adjustDialect(dialect);
    reconnectWithDriverAttributes(options, cs);
    try {
        startCache();
    } catch (...) {
        drop();
        throw;
    }
}

void Connection::Impl::addSqlite(const ConnectionOptions& options, const ConnectionString& cs) {
    const QString path = cs.value({"Data Source", "Database"});
    if (path.isEmpty()) {
        throw DbError(
            QStringLiteral("В строке подключения не указан файл базы данных (Data Source)."));
    }
    const QFileInfo info(path);
    if (!info.isFile()) throw DbError(QStringLiteral("Файл базы данных не найден: %1").arg(path));
    RequireDriver("QSQLITE");
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // mode=rw: opening never creates a database file.
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    const qint64 busyMs = qint64(qMax(0, options.commandTimeoutSec)) * 1000;
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                             .arg(qMin<qint64>(busyMs, std::numeric_limits<int>::max())));
}

void Connection::Impl::addPostgreSql(const ConnectionOptions& options, const ConnectionString& cs,
                                     const QString& user, const QString& password) {
    RequireDriver("QPSQL");
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(cs.value({"Host", "Server", "Data Source"}));
    const QString port = cs.value({"Port"});
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p <= 0 || p > 65535) {
            drop();
            throw DbError(QStringLiteral("Неверный порт в строке подключения: %1").arg(port));
        }
        db.setPort(p);
    }
    db.setDatabaseName(cs.value({"Database", "Initial Catalog"}));
    db.setUserName(user);
    db.setPassword(password);
    const qint64 statementMs = qint64(qMax(0, options.commandTimeoutSec)) * 1000;
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                             .arg(qMax(0, options.connectionTimeoutSec))
                             .arg(statementMs));
}

void Connection::Impl::addOdbc(const ConnectionOptions& options, const ConnectionString& cs,
                               const QString& user, const QString& password) {
    RequireDriver("QODBC");
    db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    QString odbcText = cs.odbcStringWithout({"Provider", "User ID", "UID", "Password", "PWD"});
    if (!user.isEmpty()) odbcText += u';' + odbc::Attribute(QStringLiteral("UID"), user);
    if (!password.isEmpty()) odbcText += u';' + odbc::Attribute(QStringLiteral("PWD"), password);
    db.setDatabaseName(odbcText);
    db.setConnectOptions(OdbcConnectOptions(options));
}

void Connection::Impl::connectOrThrow() {
    if (db.open()) return;
    const QString message = EngineMessage(db.lastError());
    drop();
    throw DbError(QStringLiteral("Не удалось подключиться к базе данных: %1").arg(message));
}

// The dialect's driver attributes are known only once connected: connect
// again with those the connection string does not set itself.
void Connection::Impl::reconnectWithDriverAttributes(const ConnectionOptions& options,
                                                     const ConnectionString& cs) {
    QString attributes;
    const qint64 ms = qint64(qMax(0, options.commandTimeoutSec)) * 1000;
    for (const QString& attribute : dialect.driverAttributes) {
        const QString key = attribute.section(u'=', 0, 0);
        if (HasKey(cs, key)) continue;
        QString value = attribute.section(u'=', 1);
        value.replace(QStringLiteral("%1"),
                      QString::number(qMin<qint64>(ms, std::numeric_limits<int>::max())));
        attributes += u';' + odbc::Attribute(key, value);
    }
    if (attributes.isEmpty()) return;
    const QString text = db.databaseName() + attributes;
    db.close();
    db.setDatabaseName(text);
    connectOrThrow();
}

// The host's own Access file through the Access ODBC driver: the ACE driver
// first, then the legacy Jet one, whichever of them is installed for the
// program's bitness. Leaves db open or throws.
void Connection::Impl::openAccess(const ConnectionOptions& options, const ConnectionString& cs,
                                  const QString& user, const QString& password) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        throw DbError(QStringLiteral("Драйвер базы данных QODBC недоступен в этой системе."));
    }
    const QString path = cs.value({"Data Source"});
    if (path.isEmpty()) {
        throw DbError(
            QStringLiteral("В строке подключения не указан файл базы данных (Data Source)."));
    }
    if (!QFileInfo(path).isFile()) {
        throw DbError(QStringLiteral("Файл базы данных не найден: %1").arg(path));
    }
    bool otherBitness = false;
    QString lastMessage;
    for (const QString& driver : odbc::AccessDriversToTry(odbc::InstalledDrivers())) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(odbc::AccessConnectionString(
            driver, cs, user, password, hasAccessPassword ? accessPassword : QString()));
        db.setConnectOptions(OdbcConnectOptions(options));
        if (db.open()) return;
        lastMessage = EngineMessage(db.lastError());
        drop();
        if (odbc::IsArchitectureMismatch(lastMessage)) {
            otherBitness = true;
        } else if (!odbc::IsDriverNotFound(lastMessage)) {
            throw DbError(
                QStringLiteral("Не удалось подключиться к базе данных: %1").arg(lastMessage));
        }
    }
    if (otherBitness) throw DbError(odbc::AccessDriverBitnessMessage());
    throw DbError(odbc::AccessDriverMissingMessage());
}

Connection::Connection() : d_(new Impl) {}

Connection::~Connection() {
    d_->drop();
    delete d_;
}

void Connection::configure(const ConnectionOptions& options) {
    d_->drop();
    options_ = options;
    d_->engine = Engine::None;
    d_->configError.clear();
    d_->accessPassword.clear();
    d_->hasAccessPassword = false;

    const ConnectionString cs(options.connectionString);
    if (options.connectionString.trimmed().isEmpty()) {
        d_->configError = QStringLiteral("Строка подключения к базе данных не задана.");
    } else if (!cs.ok()) {
        d_->configError =
            QStringLiteral("Неверная строка подключения к базе данных: %1").arg(cs.error());
    } else if (!cs.has({"Provider"}) || cs.value({"Provider"}).isEmpty()) {
        d_->configError =
            QStringLiteral("В строке подключения к базе данных не указан поставщик (Provider).");
    } else {
        d_->engine = EngineOfProvider(cs.value({"Provider"}));
        if (d_->engine == Engine::None) {
            d_->configError =
                QStringLiteral("Неизвестный поставщик базы данных: %1").arg(cs.value({"Provider"}));
        }
    }
}

Engine Connection::engine() const {
    return d_->engine;
}

const Dialect& Connection::dialect() {
    database();
    return d_->dialect;
}

void Connection::setDialectAdjustment(std::function<void(Dialect&)> adjust) {
    d_->drop();
    d_->adjustDialect = std::move(adjust);
}

void Connection::refuse(const QString& why) {
    d_->drop();
    d_->configError = why;
}

void Connection::setProviderProperty(const QString& name, const QString& value) {
    if (d_->engine == Engine::Access &&
        name.compare(QLatin1String(kJetPasswordProperty), Qt::CaseInsensitive) == 0) {
        d_->drop();
        d_->accessPassword = value;
        d_->hasAccessPassword = true;
        return;
    }
    throw DbError(QStringLiteral("У поставщика базы данных нет свойства «%1».").arg(name));
}

bool Connection::isOpen() const {
    return d_->db.isValid() && d_->db.isOpen();
}

QSqlDatabase& Connection::database() {
    if (!isOpen()) d_->open(options_);
    return d_->db;
}

ConnectionCache& Connection::cache() {
    database();
    return *d_->cache;
}

void Connection::close() {
    d_->drop();
}

void Connection::setExecuteHooks(Hook before, Hook after) {
    d_->before = std::move(before);
    d_->after = std::move(after);
}

void Connection::setLoginPrompt(LoginPrompt prompt) {
    d_->prompt = std::move(prompt);
}

void Connection::beforeExecute() const {
    if (d_->before) d_->before();
}

void Connection::afterExecute() const {
    if (d_->after) d_->after();
}

namespace {

void RunControl(Connection& c, const QString& sql) {
    ExecuteScope scope(c);
    c.runQueued();
    if (sqlite::StatementCache* statements = c.cache().statements.get()) {
        try {
            statements->take(sql).run();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("%1\nЗапрос: %2").arg(e.message(), sql));
        }
        return;
    }
    // Run directly, not prepared, also over ODBC: psqlODBC names a prepared
    // statement after its handle and cannot drop it inside a failed
    // transaction, so the ROLLBACK TO SAVEPOINT that follows a failed row
    // could meet a leftover name and fail, leaving the whole transaction
    // lost. These statements wait for no lock the command timeout must end
    // (the SQLite ODBC driver waits by its own Timeout).
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.exec(sql)) ThrowStatementError(q.lastError(), sql);
}

QString CheckedSavepointName(const QString& name) {
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127) {
            throw DbError(QStringLiteral("Недопустимое имя точки сохранения: %1").arg(name));
        }
    }
    if (name.isEmpty()) throw DbError(QStringLiteral("Пустое имя точки сохранения."));
    return name;
}

}  // namespace

void Connection::begin() {
    if (engine() == Engine::SQLite) {
        RunControl(*this, QStringLiteral("BEGIN IMMEDIATE"));
    } else if (engine() == Engine::PostgreSQL) {
        RunControl(*this, QStringLiteral("BEGIN"));
    } else if (!dialect().beginStatement.isEmpty()) {
        RunControl(*this, dialect().beginStatement);
    } else {
        ExecuteScope scope(*this);
        QSqlDatabase& db = database();
        if (!db.transaction()) throw DbError(EngineMessage(db.lastError()));
    }
}

void Connection::commit() {
    if (engine() == Engine::SQLite || engine() == Engine::PostgreSQL ||
        !dialect().beginStatement.isEmpty()) {
        RunControl(*this, QStringLiteral("COMMIT"));
    } else {
        ExecuteScope scope(*this);
        QSqlDatabase& db = database();
        if (!db.commit()) throw DbError(EngineMessage(db.lastError()));
    }
}

void Connection::runQueued() {
    if (!isOpen()) return;
    if (DriverStatements* queue = cache().driverStatements.get()) queue->runQueued();
}

void Connection::rollback() {
    // Whatever waits would be undone anyway.
    if (isOpen()) {
        if (DriverStatements* queue = cache().driverStatements.get()) queue->dropQueued();
    }
    if (engine() == Engine::SQLite || engine() == Engine::PostgreSQL ||
        !dialect().beginStatement.isEmpty()) {
        RunControl(*this, QStringLiteral("ROLLBACK"));
    } else {
        ExecuteScope scope(*this);
        QSqlDatabase& db = database();
        if (!db.rollback()) throw DbError(EngineMessage(db.lastError()));
    }
}

bool Connection::usesOdbc() const {
    return d_->engine == Engine::Odbc || d_->engine == Engine::Access;
}

void Connection::applyQueryTimeout(const QSqlQuery& query) const {
    if (usesOdbc()) odbc::SetQueryTimeout(query, options_.commandTimeoutSec);
}

namespace {

void RequireSavepoints(Connection& c) {
    if (!c.dialect().savepoints) {
        throw DbError(QStringLiteral("База данных %1 не поддерживает точки сохранения.")
                          .arg(c.dialect().dbmsName));
    }
}

}  // namespace

void Connection::savepoint(const QString& name) {
    RequireSavepoints(*this);
    const QString sql = QStringLiteral("SAVEPOINT ") + CheckedSavepointName(name);
    if (DriverStatements* queue = cache().driverStatements.get()) {
        queue->queue(sql);
        return;
    }
    RunControl(*this, sql);
}

void Connection::releaseSavepoint(const QString& name) {
    RequireSavepoints(*this);
    const QString sql = QStringLiteral("RELEASE SAVEPOINT ") + CheckedSavepointName(name);
    if (DriverStatements* queue = cache().driverStatements.get()) {
        queue->queue(sql);
        return;
    }
    RunControl(*this, sql);
}

void Connection::renewSavepoint(const QString& name) {
    RequireSavepoints(*this);
    const QString checked = CheckedSavepointName(name);
    if (engine() != Engine::PostgreSQL) {
        releaseSavepoint(checked);
        savepoint(checked);
        return;
    }
    // Both go to the server with the row's first statement.
    releaseSavepoint(checked);
    savepoint(checked);
}

void Connection::rollbackToSavepoint(const QString& name) {
    RequireSavepoints(*this);
    if (DriverStatements* queue = cache().driverStatements.get()) {
        // What waits is undone by this rollback; it runs first only for the
        // savepoint it may create, and a failure of it is what is undone.
        try {
            ExecuteScope scope(*this);
            queue->runQueued();
        } catch (const DbError&) {
        }
    }
    RunControl(*this, QStringLiteral("ROLLBACK TO SAVEPOINT ") + CheckedSavepointName(name));
}

TableColumnsKept::TableColumnsKept(Connection& connection) : connection_(connection) {
    connection_.cache().tableColumns.emplace();
}

TableColumnsKept::~TableColumnsKept() {
    // A connection reopened since has a cache of its own without them.
    if (connection_.isOpen()) connection_.cache().tableColumns.reset();
}

Transaction::Transaction(Connection& c) : c_(c) {
    c_.begin();
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        c_.rollback();
    } catch (...) {
        // A destructor must not throw; the engine ends a failed transaction
        // itself when the connection goes.
    }
}

void Transaction::commit() {
    try {
        c_.commit();
    } catch (const DbError&) {
        // A PostgreSQL transaction whose commit failed has ended: rolling it
        // back would only draw a warning.
        if (c_.engine() == Engine::PostgreSQL) done_ = true;
        throw;
    }
    done_ = true;
}

Savepoint::Savepoint(Connection& c, QString name) : c_(c), name_(std::move(name)) {
    // Without savepoints (Access) the outer transaction alone carries the
    // work; a failure then leaves only the whole of it to roll back.
    if (!c_.dialect().savepoints) {
        done_ = true;
        return;
    }
    c_.savepoint(name_);
}

Savepoint::~Savepoint() {
    if (done_) return;
    try {
        c_.rollbackToSavepoint(name_);
        c_.releaseSavepoint(name_);
    } catch (...) {
        // See ~Transaction.
    }
}

void Savepoint::keep() {
    if (done_) return;
    done_ = true;
    kept_ = true;
}

void Savepoint::renew() {
    if (!c_.dialect().savepoints) return;
    if (!done_) release();
    if (kept_) {
        c_.renewSavepoint(name_);
    } else {
        c_.savepoint(name_);
    }
    kept_ = false;
    done_ = false;
}

void Savepoint::rollback() {
    if (done_) return;
    done_ = true;
    c_.rollbackToSavepoint(name_);
    c_.releaseSavepoint(name_);
}

void Savepoint::release() {
    if (done_) return;
    c_.releaseSavepoint(name_);
    done_ = true;
}

}  // namespace db
