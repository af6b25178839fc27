/*
 * Keeps prepared SQLite statements for reuse. CacheCore holds idle statements in a
 * most-recent-first list indexed by a hash of their text, and tracks taken ones by pointer. take
 * hands out an idle statement with the same text or prepares a new one. A Statement holds its slot
 * and a weak pointer to the core; on destruction or reassignment it gives the slot back to be
 * reset, cleared and kept at the front, and the oldest idle ones past capacity are finalized. When
 * the cache goes first, its destructor finalizes all statements and later give-backs only drop the
 * slot.
 */
#include "db/sqlite_statements.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>
#include <list>
#include <unordered_map>
#include <vector>

#include "support/error.h"

namespace db::sqlite {

// stmt is null once finalized, which stmt() reports as a closed connection.
struct Slot {
    sqlite3_stmt* stmt = nullptr;
    QString text;
    size_t hash = 0;  // of text, computed once
    std::shared_ptr<const Columns> columns;
    // -1 never equals the engine's count, so the first columns() call reads the names.
    int reprepares = -1;  // the engine's re-prepare count when columns were read
    // Bound texts in UTF-8, kept here until the bindings are cleared so the
    // engine need not copy them.
    std::vector<QByteArray> texts;
};

class CacheCore {
public:
    CacheCore(sqlite3* handle, int capacity) : db(handle), capacity(capacity) {}

    // Taken statements are finalized as well, leaving their Statement objects with a null stmt.
    ~CacheCore() {
        for (Slot* slot : taken) finalize(*slot);
        for (const std::shared_ptr<Slot>& slot : idle) finalize(*slot);
    }

    using Idle = std::list<std::shared_ptr<Slot>>;
    // Statements are found by a hash of their text computed once per use:
    // the texts are long and every row runs a dozen of them.
    using ByHash = std::unordered_multimap<size_t, Idle::iterator>;

    // A 64-bit xor-and-multiply hash over UTF-16 code units; findIdle still compares the whole
    // text, so equal hashes never mix up statements.
    static size_t HashOf(const QString& text) {
        size_t h = 14695981039346656037ull;
        for (const QChar c : text) h = (h ^ c.unicode()) * 1099511628211ull;
        return h;
    }

    ByHash::iterator findIdle(size_t hash, const QString& text) {
        const auto [first, last] = byHash.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if ((*it->second)->text == text) return it;
        }
        return byHash.end();
    }

    // Removes only the entry pointing at this exact slot; other slots with the same hash stay
    // indexed.
    void forgetIdle(const Slot& slot) {
        const auto [first, last] = byHash.equal_range(slot.hash);
        for (auto it = first; it != last; ++it) {
            if (it->second->get() == &slot) {
                byHash.erase(it);
                return;
            }
        }
    }

    // An idle match moves from idle to taken. Otherwise the UTF-8 text is prepared with the
    // persistent flag, which tells SQLite it will be reused. A prepare error, an empty text that
    // yields no statement, and more than one statement all throw.
    std::shared_ptr<Slot> take(const QString& text) {
        const size_t hash = HashOf(text);
        if (const auto found = findIdle(hash, text); found != byHash.end()) {
            std::shared_ptr<Slot> slot = *found->second;
            idle.erase(found->second);
            byHash.erase(found);
            taken.insert(slot.get());
            return slot;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, &tail) != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw DbError(message);
        }
        if (!stmt) throw DbError(QStringLiteral("Пустой запрос."));
        // Anything but blanks after the first statement is refused, since only the first would
        // run.
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw DbError(QStringLiteral("За один раз выполняется только один запрос."));
        }
        auto slot = std::make_shared<Slot>();
        slot->stmt = stmt;
        slot->text = text;
        slot->hash = hash;
        taken.insert(slot.get());
        return slot;
    }

    // Reset and cleared before being kept, so the next take gets a statement without bindings. The
    // bound texts are dropped only after clear_bindings because the engine reads them in place.
    void giveBack(const std::shared_ptr<Slot>& slot) {
        taken.remove(slot.get());
        if (!slot->stmt) return;
        sqlite3_reset(slot->stmt);
        sqlite3_clear_bindings(slot->stmt);
        slot->texts.clear();
        // Two users can hold the same text at once, the second with a freshly prepared copy; only
        // one copy is kept idle.
        if (findIdle(slot->hash, slot->text) != byHash.end()) {
            // Another copy of the same statement is already kept.
            finalize(*slot);
            return;
        }
        idle.push_front(slot);
        byHash.emplace(slot->hash, idle.begin());
        // Capacity 2, idle [B, A], C given back: the list becomes [C, B, A], then A is finalized
        // and removed from the index.
        while (int(idle.size()) > capacity) {
            std::shared_ptr<Slot> oldest = idle.back();
            forgetIdle(*oldest);
            idle.pop_back();
            finalize(*oldest);
        }
    }

    static void finalize(Slot& slot) {
        if (slot.stmt) sqlite3_finalize(slot.stmt);
        slot.stmt = nullptr;
    }

    sqlite3* db;
    int capacity;
    Idle idle;  // the most recently used first
    ByHash byHash;
    QSet<Slot*> taken;
};

// Statement

Statement::Statement(std::shared_ptr<Slot> slot, std::weak_ptr<CacheCore> core)
    : slot_(std::move(slot)), core_(std::move(core)) {}

// The statement held before is given back first so it is not lost; the moved-from object is left
// with no slot.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        giveBack();
        slot_ = std::move(other.slot_);
        core_ = std::move(other.core_);
    }
    return *this;
}

Statement::~Statement() {
    giveBack();
}

void Statement::giveBack() {
    if (!slot_) return;
    // With the cache gone the slot is only released, since the cache's destructor already
    // finalized its statement.
    if (const std::shared_ptr<CacheCore> core = core_.lock()) core->giveBack(slot_);
    slot_.reset();
}

sqlite3_stmt* Statement::stmt() const {
    if (!slot_ || !slot_->stmt) {
        throw DbError(QStringLiteral("Соединение с базой данных закрыто."));
    }
    return slot_->stmt;
}

namespace {

[[noreturn]] void ThrowEngineError(sqlite3_stmt* stmt) {
    throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))));
}

void Check(sqlite3_stmt* stmt, int rc) {
    if (rc != SQLITE_OK) ThrowEngineError(stmt);
}

// The UTF-8 copy lives in the slot and is bound with SQLITE_STATIC, so the engine does not copy
// it. bind reserves room for every value first, so the vector does not reallocate while texts are
// added.
void BindText(sqlite3_stmt* stmt, std::vector<QByteArray>& texts, int i, const QString& text) {
    texts.push_back(text.toUtf8());
    const QByteArray& utf8 = texts.back();
    Check(stmt, sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC));
}

// Null as the Qt SQL drivers see it: also a null text, byte array or date.
bool IsNull(const QVariant& v) {
    // An empty but non-null QString is not null and binds as empty text.
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString*>(v.constData())->isNull();
        case QMetaType::QByteArray:
            return static_cast<const QByteArray*>(v.constData())->isNull();
        case QMetaType::QDate:
            return !static_cast<const QDate*>(v.constData())->isValid();
        case QMetaType::QDateTime:
            return !static_cast<const QDateTime*>(v.constData())->isValid();
        default:
            return false;
    }
}

}  // namespace

void Statement::bind(const QVariantList& values) {
    sqlite3_stmt* s = stmt();
    // A count mismatch throws before any binding changes; two markers with three values fail here.
    if (sqlite3_bind_parameter_count(s) != values.size()) {
        throw DbError(QStringLiteral("Число параметров запроса (%1) не равно числу значений (%2).")
                          .arg(sqlite3_bind_parameter_count(s))
                          .arg(values.size()));
    }
    // Every marker is bound again below before the texts of an earlier
    // binding go.
    std::vector<QByteArray>& texts = slot_->texts;
    texts.clear();
    texts.reserve(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int n = i + 1;
        if (IsNull(v)) {
            Check(s, sqlite3_bind_null(s, n));
            continue;
        }
        // Integer-like types, bool included, bind as 64-bit integers, with true as 1. Byte arrays
        // are copied by the engine (SQLITE_TRANSIENT) because the local copy ends with the case.
        // Dates and times bind as ISO text, and any other type binds its toString text.
        switch (v.typeId()) {
            case QMetaType::QString:
                BindText(s, texts, n, *static_cast<const QString*>(v.constData()));
                break;
            case QMetaType::Int:
            case QMetaType::Bool:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                Check(s, sqlite3_bind_int64(s, n, v.toLongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                Check(s, sqlite3_bind_double(s, n, v.toDouble()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                Check(s, sqlite3_bind_blob(s, n, bytes.constData(), int(bytes.size()),
                                           SQLITE_TRANSIENT));
                break;
            }
            case QMetaType::QDate:
                BindText(s, texts, n, v.toDate().toString(Qt::ISODate));
                break;
            case QMetaType::QDateTime:
                BindText(s, texts, n, v.toDateTime().toString(Qt::ISODateWithMs));
                break;
            case QMetaType::QTime:
                BindText(s, texts, n, v.toTime().toString(Qt::ISODateWithMs));
                break;
            default:
                BindText(s, texts, n, v.toString());
                break;
        }
    }
}

// Any result other than a row or done throws with the connection's last error message.
bool Statement::step() {
    sqlite3_stmt* s = stmt();
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    ThrowEngineError(s);
}

// Rows a statement returns are stepped through and dropped.
void Statement::run() {
    while (step()) {
    }
}

std::shared_ptr<const Columns> Statement::columns() const {
    sqlite3_stmt* s = stmt();
    // A changed schema makes the engine prepare the statement again, and
    // "SELECT *" may then give other columns.
    const int reprepares = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
    // Names are read once and shared. They are read again only when there are none yet or the
    // re-prepare counter has moved since they were read.
    if (!slot_->columns || slot_->reprepares != reprepares) {
        QStringList names;
        const int n = sqlite3_column_count(s);
        names.reserve(n);
        for (int i = 0; i < n; ++i) names.append(QString::fromUtf8(sqlite3_column_name(s, i)));
        slot_->columns = std::make_shared<const Columns>(std::move(names));
        slot_->reprepares = reprepares;
    }
    return slot_->columns;
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt());
}

QVariant Statement::value(int i) const {
    sqlite3_stmt* s = stmt();
    // Follows the storage class of the value in this row, not the declared column type, so a date
    // bound from QDate comes back as a QString. The default branch covers text.
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(s, i));
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(s, i);
            // The blob pointer is taken before the byte count, so the count refers to the blob
            // form.
            return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(s, i)));
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(s, i)));
        }
    }
}

// Counts for the whole connection, so it reflects its last insert, update or delete, not
// necessarily this statement.
qint64 Statement::changes() const {
    return sqlite3_changes64(sqlite3_db_handle(stmt()));
}

// StatementCache

StatementCache::StatementCache(sqlite3* handle, int capacity)
    : core_(std::make_shared<CacheCore>(handle, capacity)) {}

StatementCache::~StatementCache() = default;

// The Statement keeps only a weak pointer to the core, so finalizing rests with the cache.
Statement StatementCache::take(const QString& text) {
    return Statement(core_->take(text), core_);
}

// The QVariant's type name must be exactly "sqlite3*"; another driver's handle or an invalid one
// gives nullptr.
sqlite3* HandleOf(const QVariant& driverHandle) {
    if (!driverHandle.isValid() || qstrcmp(driverHandle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(driverHandle.constData());
}

}  // namespace db::sqlite
