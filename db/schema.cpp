/*
 * Describes the host tables once as data and turns that description into SQL for one engine.
 * MakeTables builds the table list, which HostTables keeps for the life of the program.
 * CreateStatements walks that list and writes one CREATE TABLE per table, then its CREATE INDEX
 * statements, choosing column and key types by engine. CreateHostDatabase picks the engine,
 * looking through ODBC to the driver's database system, and makes a missing SQLite file. It
 * refuses when a host table exists, then runs every statement and adds the admin user in one
 * transaction, removing a file it made when anything throws.
 */
#include "db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include "db/connection_string.h"
#include "db/query.h"
#include "db/statements.h"
#include "support/ansi.h"
#include "support/error.h"
#include "support/md5.h"

namespace db::schema {

namespace {

// The login of the one user CreateHostDatabase inserts, also the first part of the text digested
// for that user's password.
const QString kAdminLogin = QStringLiteral("ADMIN");

using K = ColumnKind;

// Column builders for the table list: ColumnType turns a length above 0 into VARCHAR(length) and a
// length of 0 into TEXT, while integers, dates and flags carry no length.
ColumnDef Int(const char* name) {
    return {name, K::Integer, 0};
}
ColumnDef Text(const char* name, int length = 0) {
    return {name, K::Text, length};
}
ColumnDef Date(const char* name) {
    return {name, K::Date, 0};
}
ColumnDef Bool(const char* name) {
    return {name, K::Boolean, 0};
}

// Each entry gives name, key column, key kind, columns and indexed columns. Users has no key
// (nullptr with KeyKind::None), so Login gets an ordinary type plus an index. This order is the
// order of the CREATE statements and of the names ExistingHostTables returns.
std::vector<TableDef> MakeTables() {
    using namespace db::col;
    return {
        {table::Users,
         nullptr,
         KeyKind::None,
         {Text(Login), Text(Hash, 32), Bool(RLogin), Bool(RImport)},
         {Login}},
        {table::Kovk, OvkId, KeyKind::Chosen, {Int(OvkId), Text(OvkName, 255)}, {}},
        {table::Person,
         PersId,
         KeyKind::Chosen,
         // clang-format off
         {Int(PersId),                Int(OrgId),
          Int(IsRab),                 Int(Document),
          Text(Fam, 50),              Text(Im, 50),
          Text(Otch, 50),             Int(Male),
          Date(Birthday),             Text(Birthplace, 100),
          Int(NatId),                 Text(Inn, 12),
          Text(InsuranceNumber, 20),  Text(PspSer, 10),
          Text(PspNum, 10),           Text(PspPlace, 100),
          Date(PspDate),              Int(EdId),
          Text(TabNumb, 10),          Int(WrngId),
          Int(WsostId),               Text(Vus, 10),
          Int(CatZap),                Int(FstId),
          Text(Wcat, 1),              Int(IsWar),
          Text(Wuchet1, 100),         Int(PersOvkId),
          Date(WDbeg),                Int(NumbT2),
          Date(OutDate),              Text(OutOrdNumb, 50),
          Date(OutOrdDate),           Date(ConfDate),
          Int(AppLastAll),            Int(AppFirst),
          Int(AppLast),               Int(AppFirstStudy),
          Int(AppLastStudy)},
         // clang-format on
         {PspNum}},
        {table::Addr,
         AddrId,
         KeyKind::Chosen,
         {Int(AddrId), Int(PersId), Int(AddrType), Int(PostCode), Text(AddrStr, 100)},
         {PersId}},
        {table::Phones,
         PhId,
         KeyKind::Chosen,
         {Int(PhId), Int(PersId), Text(PhNumber, 50), Int(PhType)},
         {PersId}},
        {table::Educ,
         EdqId,
         KeyKind::Chosen,
         {Int(EdqId), Int(PersId), Int(EducType), Int(UzId), Int(ObrDocId), Text(DiplomSer, 50),
          Text(Diplom, 50), Text(EndDate), Text(Kval, 100), Int(KvalId), Text(Napr, 100),
          Int(NaprId)},
         {PersId}},
        {table::Appointment,
         AppId,
         KeyKind::Generated,
         {Int(AppId), Int(AppPersId), Int(PostId), Int(DepId), Int(WtpId), Int(WchId), Date(InDate),
          Text(InOrdNumb, 255), Date(InOrdDate)},
         {AppPersId}},
        {table::Langs,
         LangsId,
         KeyKind::Chosen,
         {Int(LangsId), Int(DependentPersId), Text(LangName, 100)},
         {DependentPersId}},
        {table::Family,
         FamilyId,
         KeyKind::Chosen,
         {Int(FamilyId), Int(DependentPersId), Text(FamilyFio, 150)},
         {DependentPersId}},
        {table::Institutions, UzId, KeyKind::Chosen, {Int(UzId), Text(UzName, 100)}, {UzName}},
        {table::KObrDoc,
         KObrDocId,
         KeyKind::Chosen,
         {Int(KObrDocId), Text(KObrDocName)},
         {KObrDocName}},
        {table::KKval,
         KKvalId,
         KeyKind::Chosen,
         {Int(KKvalId), Text(KKvalName), Int(KKvalFlag)},
         {KKvalName}},
        {table::KNapr,
         KNaprId,
         KeyKind::Chosen,
         {Int(KNaprId), Text(KNaprName), Int(KNaprFlag)},
         {KNaprName}},
        {table::KOkpdtr,
         KOkpdtrId,
         KeyKind::Chosen,
         {Int(KOkpdtrId), Text(KOkpdtrCode), Text(KOkpdtrName)},
         {KOkpdtrCode}},
        {table::KPost,
         PostId,
         KeyKind::Chosen,
         {Int(PostId), Int(KPostNum), Text(PostName, 50), Text(OkpdtrName), Int(CProfId),
          Int(KPostOkpdtr)},
         {PostName}},
        {table::KDepart,
         DepId,
         KeyKind::Chosen,
         {Int(DepId), Int(KDepartNum), Text(DepName, 50), Text(DepFullName, 255)},
         {DepName}},
        {table::Event,
         EventId,
         KeyKind::Generated,
         {Int(EventId), Text(EventType), Text(EventObject, 50), Int(EventWho)},
         {}},
        {table::EventDetail,
         EventDetailId,
         KeyKind::Generated,
         {Int(EventDetailId), Int(EventId), Text(EventValue)},
         {EventId}},
    };
}

// Boolean becomes BOOLEAN on PostgreSQL and INTEGER on SQLite, so SQLite keeps flags as integers.
// Text(Hash, 32) gives VARCHAR(32), and Text(EventType) gives TEXT.
QString ColumnType(const ColumnDef& c, Engine engine) {
    switch (c.kind) {
        case K::Integer:
            return QStringLiteral("INTEGER");
        case K::Text:
            return c.length > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.length)
                                : QStringLiteral("TEXT");
        case K::Date:
            return QStringLiteral("DATE");
        case K::Boolean:
            return engine == Engine::PostgreSQL ? QStringLiteral("BOOLEAN")
                                                : QStringLiteral("INTEGER");
    }
    // Reached only when kind holds a value outside the four enumerators.
    return QString();
}

// Generated keys take their values from the engine: an identity column on PostgreSQL,
// AUTOINCREMENT on SQLite, which SQLite accepts only on an INTEGER PRIMARY KEY. Chosen keys are
// plain NOT NULL primary keys whose values the program supplies.
QString KeyColumnSql(const TableDef& t, Engine engine) {
    const QString name = Name(t.key);
    if (t.keyKind == KeyKind::Generated) {
        return engine == Engine::PostgreSQL
                   ? name + QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                   : name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return name + QStringLiteral(" INTEGER NOT NULL PRIMARY KEY");
}

// The file named in the connection string, looked up under Data Source and Database; the caller
// treats an empty result as no file named.
QString SqlitePath(const Connection& connection) {
    return ConnectionString(connection.options().connectionString)
        .value({"Data Source", "Database"});
}

// The engine whose tables to make: over ODBC the database system the driver
// names, when it is one of the two the stand-alone schema knows.
Engine StorageEngine(Connection& connection) {
    // Native engines are used as they are. Over ODBC, SQLite is matched as a prefix of the
    // driver's name and PostgreSQL as the whole name, both ignoring case. Any other system stays
    // Odbc, which CreateStatements rejects.
    if (connection.engine() != Engine::Odbc) return connection.engine();
    const QString dbms = connection.dialect().dbmsName;
    if (dbms.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) return Engine::SQLite;
    if (dbms.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        return Engine::PostgreSQL;
    }
    return Engine::Odbc;
}

}  // namespace

// Built on the first call; every caller gets a reference to the same vector, and C++ makes the
// initialization of the static happen once even across threads.
const std::vector<TableDef>& HostTables() {
    static const std::vector<TableDef> tables = MakeTables();
    return tables;
}

// The engine is checked before anything is built, so an unsupported engine yields no statements at
// all.
QStringList CreateStatements(Engine engine) {
    if (engine != Engine::SQLite && engine != Engine::PostgreSQL) {
        throw DbError(QStringLiteral(
            "Создать базу данных можно только в SQLite или PostgreSQL (Provider=SQLite или "
            "Provider=PostgreSQL)."));
    }
    QStringList out;
    for (const TableDef& t : HostTables()) {
        QStringList columns;
        for (const ColumnDef& c : t.columns) {
            // The key column is found by its name, not its position; for a table without a key the
            // test fails for every column, so each gets its plain type.
            if (t.key && QLatin1String(c.name) == QLatin1String(t.key)) {
                columns.append(KeyColumnSql(t, engine));
            } else {
                columns.append(Name(c.name) + u' ' + ColumnType(c, engine));
            }
        }
        // A table T with key A and column B indexed yields CREATE TABLE T (A …, B …) and then
        // CREATE INDEX IX_T_B ON T (B). Putting the table name in the index name keeps index names
        // apart across tables that index the same column.
        out.append(QStringLiteral("CREATE TABLE %1 (%2)")
                       .arg(Name(t.name), columns.join(QStringLiteral(", "))));
        for (const char* indexed : t.indexed) {
            out.append(QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)")
                           .arg(Name(t.name), Name(indexed)));
        }
    }
    return out;
}

// Names are compared ignoring case, since the engine may report them in another case. The result
// follows HostTables order, uses the schema's spelling and holds each table at most once.
QStringList ExistingHostTables(Connection& connection) {
    QStringList present;
    QStringList names;
    {
        // The scope covers only the catalog read; the comparison below needs no database access.
        ExecuteScope scope(connection);
        names = connection.database().tables(QSql::Tables);
    }
    for (const TableDef& t : HostTables()) {
        for (const QString& name : names) {
            if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
                present.append(Name(t.name));
                break;
            }
        }
    }
    return present;
}

void CreateHostDatabase(Connection& connection, const QString& adminPassword) {
    // An unusable connection string says why before anything else.
    if (connection.engine() == Engine::None) connection.database();
    // The statements are built before any file is touched, so an unsupported engine throws with
    // nothing created. An ODBC connection to SQLite or PostgreSQL gets that engine's statements,
    // but the file handling below is only for a native SQLite connection.
    const QStringList statements = CreateStatements(StorageEngine(connection));

    QString createdFile;
    if (connection.engine() == Engine::SQLite) {
        const QString path = SqlitePath(connection);
        if (path.isEmpty()) {
            throw DbError(
                QStringLiteral("В строке подключения не указан файл базы данных (Data Source)."));
        }
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            // NewOnly makes the open fail if a file appears between the check and the open, so an
            // existing file is never truncated. Only a file made here goes into createdFile for
            // removal on failure.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                throw DbError(QStringLiteral("Не удалось создать файл базы данных %1: %2")
                                  .arg(path, file.errorString()));
            }
            createdFile = path;
        }
    }

    try {
        // Any host table already present stops the work before a statement runs, so the database
        // is left as found. A file made above is still removed by the catch below.
        const QStringList existing = ExistingHostTables(connection);
        if (!existing.isEmpty()) {
            throw DbError(
                QStringLiteral("В базе данных уже есть таблицы: %1. База данных не изменена.")
                    .arg(existing.join(QStringLiteral(", "))));
        }
        Query query(connection);
        if (connection.engine() == Engine::SQLite) {
            // A new stand-alone database keeps a write-ahead log: readers and
            // the writer do not block each other, and a commit needs no disk
            // wait of its own. The mode stays with the file. Reopening
            // applies the connection settings that go with it.
            query.exec(Name(sql::SqliteJournalModeWal));
            query.close();
            connection.close();
        }
        // The table statements and the admin row share this transaction; commit is reached only
        // when every statement and the insert have succeeded.
        Transaction transaction(connection);
        for (const QString& statement : statements) query.exec(statement);

        const QString& login = kAdminLogin;
        // The admin row goes through the row-set calls: open the users select, append a row, set
        // each field, post it. Both rights are set to true.
        query.open(Name(sql::SelectUsers));
        query.append();
        query.set(Name(col::Login), login);
        // The digest is taken over the login joined with the password, after ToAnsi conversion;
        // the Hash column holds 32 characters.
        query.set(Name(col::Hash), QString::fromLatin1(MD5String(ToAnsi(login + adminPassword))));
        query.set(Name(col::RLogin), true);
        query.set(Name(col::RImport), true);
        query.post();
        query.close();
        transaction.commit();
    } catch (...) {
        if (!createdFile.isEmpty()) {
            connection.close();
            QFile::remove(createdFile);
            QFile::remove(createdFile + QStringLiteral("-wal"));
            QFile::remove(createdFile + QStringLiteral("-shm"));
        }
        throw;
    }
}

}  // namespace db::schema
