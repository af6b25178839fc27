#include <algorithm>

#include "db/query_impl.h"
#include "db/statements.h"

// Writing rows: an appended row as an INSERT, an edited one as an UPDATE by
// the table's key, and the stored row read back.

namespace db {

void Query::append() {
    d_->requireOpen();
    if (d_->change != Impl::Change::None) {
        throw DbError(QStringLiteral("Изменённая строка не сохранена\nЗапрос: %1").arg(d_->sql));
    }
    if (d_->table.isEmpty()) {
        throw DbError(QStringLiteral("Набор строк не связан с таблицей\nЗапрос: %1").arg(d_->sql));
    }
    // The new row goes after the last one: nothing more is read.
    d_->dropCursor();
    d_->startChange(Impl::Change::Append);
}

void Query::edit() {
    d_->requireOpen();
    if (d_->change != Impl::Change::None) {
        throw DbError(QStringLiteral("Изменённая строка не сохранена\nЗапрос: %1").arg(d_->sql));
    }
    d_->fetchRows();
    if (!d_->hasRow) throw DbError(QStringLiteral("Нет текущей строки\nЗапрос: %1").arg(d_->sql));
    if (KeyColumnOf(d_->table).isEmpty()) {
        throw DbError(QStringLiteral("У таблицы %1 нет ключа для правки строк\nЗапрос: %2")
                          .arg(d_->table, d_->sql));
    }
    // Read the rest of the row set before the update runs, so the engine
    // holds no open cursor over a table being written.
    while (std::optional<QVariantList> r = d_->fetch()) d_->ahead.push_back(std::move(*r));
    d_->startChange(Impl::Change::Edit);
}

void Query::set(const QString& column, const QVariant& value) {
    d_->requireOpen();
    if (d_->change == Impl::Change::None) {
        throw DbError(QStringLiteral("Строка не открыта для изменения (поле «%1»)\nЗапрос: %2")
                          .arg(column, d_->sql));
    }
    const int i = d_->columnIndex(column);
    if (!d_->isSet[size_t(i)]) {
        d_->isSet[size_t(i)] = true;
        d_->pendingOrder.push_back(i);
    }
    d_->pending[i] = value;
}

// Reads the stored row by its key, for the columns an appended row did not
// set (defaults, values the engine filled in).
void Query::Impl::readStoredRow() {
    ExecuteScope scope(conn);
    const QString text =
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, columns->name(keyIndex));
    RowSet stored = rowSet(text, false, {row[keyIndex]}, text);
    QVariantList values;
    if (!stored.rows->next(values)) {
        throw DbError(QStringLiteral("Сохранённая строка не найдена\nЗапрос: %1").arg(text));
    }
    for (int i = 0; i < columns->count(); ++i) {
        if (known[size_t(i)]) continue;
        const int j = stored.columns->indexOf(columns->name(i));
        row[i] = j >= 0 && j < values.size() ? values[j] : QVariant();
    }
    known.clear();
}

const Query::Impl::InsertShape& Query::Impl::insertShape() {
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        if (it->columns == columns && it->order == pendingOrder && it->table == table) {
            if (it != shapes.begin()) std::rotate(shapes.begin(), it, it + 1);
            return shapes.front();
        }
    }
    const Dialect& dialect = conn.dialect();
    InsertShape shape;
    shape.table = table;
    shape.columns = columns;
    shape.order = pendingOrder;
    QStringList names;
    for (const int i : pendingOrder) names.append(columns->name(i));
    shape.text = InsertStatement(dialect, table, names);
    const bool returning = dialect.keyReadBack == KeyReadBack::Returning;
    const QString keyName = KeyColumnOf(table);
    shape.key = keyName.isEmpty() ? -1 : columns->indexOf(keyName);
    if (shape.key < 0) {
        // A table of unknown key: the whole stored row where the engine can
        // give it, else the values set.
        if (returning) {
            shape.readBack = ReadBack::Row;
            shape.text += QStringLiteral(" RETURNING *");
        }
    } else if (!isSet[size_t(shape.key)]) {
        if (returning) {
            shape.readBack = ReadBack::Key;
            shape.text += QStringLiteral(" RETURNING ") + columns->name(shape.key);
        } else if (HasGeneratedKey(table)) {
            shape.readBack = ReadBack::LastKey;
        }
    }
    // The import writes five tables row after row; a few more shapes are
    // kept for tables with optional columns.
    constexpr size_t kShapes = 12;
    if (shapes.size() >= kShapes) shapes.pop_back();
    shapes.push_front(std::move(shape));
    return shapes.front();
}

void Query::Impl::storeDeferred() {
    if (deferredRows == 0) return;
    const int rows = std::exchange(deferredRows, 0);
    const QVariantList values = std::move(deferredValues);
    deferredValues.clear();
    const QString text = InsertRowsStatement(conn.dialect(), deferredTable, deferredColumns, rows);
    if (DriverStatements* prepared = conn.cache().driverStatements.get();
        prepared && queueInserts) {
        // Goes to the server with the next statement (the values are in the
        // engine's form already).
        prepared->queue(prepared->spliced(text, values));
        return;
    }
    ExecuteScope scope(conn);
    execute(text, false, values, text);
}

void Query::Impl::postAppend() {
    const InsertShape& shape = insertShape();
    const Dialect& dialect = conn.dialect();
    const QString& text = shape.text;
    QVariantList values;
    values.reserve(qsizetype(pendingOrder.size()));
    for (const int i : pendingOrder) {
        // In the engine's form once: the stored row below reads the same.
        values.append(ToBindValue(pending[i], conn.engine()));
    }

    // The current row becomes the stored row: the values set, the key, and
    // (read when asked for) the rest. Only a generated key is read back.
    const int count = columns->count();
    QVariantList stored(count);
    for (size_t k = 0; k < pendingOrder.size(); ++k) {
        stored[pendingOrder[k]] = FromReadValue(values[qsizetype(k)]);
    }
    auto readOne = [&](const QString& statement, const QVariantList& bound) {
        RowSet r = rowSet(statement, false, bound, statement);
        QVariantList got;
        if (!r.rows->next(got) || got.isEmpty()) {
            throw DbError(QStringLiteral("Строка не сохранена\nЗапрос: %1").arg(statement));
        }
        return std::pair(std::move(r.columns), std::move(got));
    };

    // Stored later with the rows of the same shape posted after it, or now.
    const bool defer = deferInserts && shape.readBack == ReadBack::None && !values.isEmpty() &&
                       conn.cache().driverStatements;
    if (defer) {
        QStringList names;
        for (const int i : pendingOrder) names.append(columns->name(i));
        if (deferredTable != table || deferredColumns != names) storeDeferred();
        deferredTable = table;
        deferredColumns = std::move(names);
        deferredValues += values;
        ++deferredRows;
    } else {
        storeDeferred();
        switch (shape.readBack) {
            case ReadBack::Row: {
                const auto [names, got] = readOne(text, values);
                for (int i = 0; i < count; ++i) {
                    const int j = names->indexOf(columns->name(i));
                    stored[i] = j >= 0 && j < got.size() ? got[j] : QVariant();
                }
                break;
            }
            case ReadBack::Key:
                stored[shape.key] = readOne(text, values).second[0];
                break;
            case ReadBack::LastKey:
                execute(text, false, values, text);
                // Right after the INSERT, on the same connection: the key the
                // database generated last there.
                stored[shape.key] = readOne(dialect.lastKeyStatement, {}).second[0];
                break;
            case ReadBack::None:
                execute(text, false, values, text);
                break;
        }
    }
    const int key = shape.key;
    setRow(std::move(stored));
    keyIndex = key;
    if (key < 0) return;
    known.assign(size_t(count), false);
    for (const int i : pendingOrder) known[size_t(i)] = true;
    known[size_t(key)] = true;
}

void Query::Impl::postEdit() {
    const QString keyName = KeyColumnOf(table);
    const int key = columns->indexOf(keyName);
    if (key < 0 || key >= row.size()) {
        throw DbError(QStringLiteral("В наборе строк нет ключа %1\nЗапрос: %2").arg(keyName, sql));
    }
    const QVariant keyValue = rowValue(key);
    if (pendingOrder.empty()) return;

    QStringList names;
    QVariantList values;
    for (const int i : pendingOrder) {
        names.append(columns->name(i));
        values.append(pending[i]);
    }
    values.append(keyValue);
    const QString text = UpdateStatement(conn.dialect(), table, names, columns->name(key));
    if (execute(text, false, values, text) == 0) {
        throw DbError(QStringLiteral("Изменяемая строка не найдена в таблице %1").arg(table));
    }
    // The row as stored: the values set over those read.
    for (const int i : pendingOrder) {
        row[i] = storedForm(pending[i]);
        if (!known.empty()) known[size_t(i)] = true;
    }
}

void Query::post() {
    d_->requireOpen();
    if (d_->change == Impl::Change::None) {
        throw DbError(QStringLiteral("Нет строки для сохранения\nЗапрос: %1").arg(d_->sql));
    }
    ExecuteScope scope(d_->conn);
    if (d_->change == Impl::Change::Append) {
        d_->postAppend();
    } else {
        d_->postEdit();
    }
    d_->hasRow = true;
    d_->empty = false;
    d_->change = Impl::Change::None;
    d_->clearPending();
}

}  // namespace db
