#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "db/connection_dialect.h"

class QSqlQuery;

namespace db {

struct ConnectionCache;

// Which engine a connection string chose through its Provider key.
enum class Engine { None, SQLite, PostgreSQL, Odbc, Access };

// What the settings store gives for the connection.
struct ConnectionOptions {
    QString connectionString;
    bool prompt = false;
    int connectionTimeoutSec = 150;
    int commandTimeoutSec = 300;
};

// The program's one host-database connection (dbMain). Configuring never
// opens it; the first statement does. Every statement passes the
// before/after hooks (the wizard shows the SQL-wait cursor there).
class Connection {
public:
    using Hook = std::function<void()>;
    // Asked for user and password when the connection opens with the prompt
    // on; false cancels the open.
    using LoginPrompt = std::function<bool(QString& user, QString& password)>;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes the connection if open and takes the new options.
    void configure(const ConnectionOptions& options);
    const ConnectionOptions& options() const { return options_; }
    Engine engine() const;
    // The dialect of the database reached; opens lazily like database().
    const Dialect& dialect();
    // Changes the dialect chosen at each open: so that one system's forms
    // (the Access ones) run on another that accepts them too. For tests.
    void setDialectAdjustment(std::function<void(Dialect&)> adjust);
    // Statements go through Qt's ODBC driver (a data source or Access).
    bool usesOdbc() const;
    // Gives a prepared statement the command timeout (ODBC only: the other
    // engines take it as a connection setting).
    void applyQueryTimeout(const QSqlQuery& query) const;

    // Makes every later open fail with this message (a setting the
    // connection needs could not be read); configure() clears it.
    void refuse(const QString& why);

    // Sets a provider property by name after the connection string; throws
    // DbError when the chosen provider has no such property.
    void setProviderProperty(const QString& name, const QString& value);

    // The integer tag of the connection object; never set by this program.
    int tag() const { return 0; }

    bool isOpen() const;
    // Opens lazily; throws DbError with the engine's message.
    QSqlDatabase& database();
    // What the statement layer keeps while the connection is open (prepared
    // statements, column lists); opens lazily like database().
    ConnectionCache& cache();
    void close();

    void setExecuteHooks(Hook before, Hook after);
    void setLoginPrompt(LoginPrompt prompt);
    void beforeExecute() const;
    void afterExecute() const;

    // Transactions. begin() on SQLite takes the write lock at once
    // (BEGIN IMMEDIATE) so a maximum-plus-one key cannot be taken twice.
    void begin();
    void commit();
    void rollback();
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    // RELEASE SAVEPOINT name, then SAVEPOINT name. On PostgreSQL savepoints
    // and their releases wait to go with the next statement (no round trip
    // of their own).
    void renewSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    // Sends what waits to go with the next statement (PostgreSQL), so that
    // its failure is taken up now.
    void runQueued();

private:
    struct Impl;
    Impl* d_;
    ConnectionOptions options_;
};

// Runs the statement hooks around a scope (RAII, so the cursor comes back on
// every path).
class ExecuteScope {
public:
    explicit ExecuteScope(const Connection& c) : c_(c) { c_.beforeExecute(); }
    ~ExecuteScope() { c_.afterExecute(); }
    ExecuteScope(const ExecuteScope&) = delete;
    ExecuteScope& operator=(const ExecuteScope&) = delete;

private:
    const Connection& c_;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};

// A savepoint inside an outer transaction, rolled back unless released. On a
// database without savepoints (Access) it does nothing: only the outer
// transaction can undo the work.
class Savepoint {
public:
    Savepoint(Connection& c, QString name);
    ~Savepoint();
    void release();
    // Undoes the work since the savepoint now; throws DbError when the
    // database cannot (the outer transaction is then in doubt).
    void rollback();
    // Keeps the work since the savepoint without a statement of its own: the
    // release goes with the next renew(), or the outer commit makes it.
    void keep();
    // A new savepoint of the same name, for the next piece of work: after
    // keep() the release and the new savepoint go as one statement where
    // the engine takes two in one text (PostgreSQL).
    void renew();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

private:
    Connection& c_;
    QString name_;
    bool done_ = false;
    bool kept_ = false;
};

}  // namespace db
