#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace db {

class Connection;

// A statement object on the host connection: the five ways of use.
//   1. open a row set and read columns of the current row by name (letter
//      case ignored): asInteger / asText / asBool / value; NULL reads as 0,
//      empty text, false, an invalid QVariant;
//   2. append() a row to the table of an open "SELECT * FROM <table> ..."
//      row set, set() columns, post(): an INSERT of the columns that were set;
//   3. edit() the current row, set(), post(): an UPDATE of the set columns
//      by the table's key;
//   4. exec() a statement without rows;
//   5. after post() of an appended row the current row is the stored row, so
//      a generated key (Event.Event_id, Appointment.ID) reads back by name.
// With parameter parsing off a colon inside the text is plain text; with it
// on, :name markers take setParam() values. Errors throw DbError.
class Query {
public:
    enum class Params { Off, On };

    explicit Query(Connection& connection, Params params = Params::Off);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    const QString& sql() const;
    void setParam(const QString& name, const QVariant& value);

    void open();
    void open(const QString& sql);
    void close();
    bool isOpen() const;

    // Row set position.
    bool isEmpty() const;  // the open row set has no row
    bool eof() const;      // past the last row
    void next();

    // Current row, by column name without regard to letter case. While a
    // row is being appended or edited, a column that was set reads back the
    // value set.
    QVariant value(const QString& column) const;
    int asInteger(const QString& column) const;
    QString asText(const QString& column) const;
    bool asBool(const QString& column) const;
    // First (or n-th) column of the current row as an integer: the result of
    // a SELECT MAX statement; NULL reads as 0.
    int fieldInteger(int index = 0) const;

    // Changing rows.
    void append();
    void edit();
    // An invalid QVariant stores NULL. Integers, text and QDate keep their
    // types in every engine.
    void set(const QString& column, const QVariant& value);
    void post();

    void exec();
    void exec(const QString& sql);

    // PostgreSQL: a posted row that needs nothing read back waits to go with
    // the rows of the same shape posted after it, as one multi-row INSERT,
    // until the query runs anything else or closes (so close the query
    // before leaving it). Fewer round trips to the server; other engines
    // store each row at once.
    void setDeferredInserts(bool on);
    // PostgreSQL, with deferred inserts: the multi-row INSERT made when the
    // query closes (or runs anything else) waits on the connection too, and
    // goes to the server in one text with the next statement run there;
    // Connection::runQueued() sends it at once. A refused row then fails that
    // statement.
    void setQueuedInserts(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace db
