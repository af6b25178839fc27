#!/usr/bin/env python3
"""The floor an import is measured against: the rows an import stored,
written again by a plain script into an empty copy of the same schema, with
one INSERT per row in a single transaction.

    bench/sqlite_script.py IMPORTED.sqlite

IMPORTED is a database an import filled. The empty copy (the same tables and
indexes, in write-ahead-log mode as init-db makes it) is a temporary file
beside it. The rows of the tables an import writes are read into memory
first; only their writing is timed. Prints one line: "<rows> rows in <s> s
of processor time".
"""

import os
import sqlite3
import sys
import tempfile
import time

# The tables an import writes, in the order a row writes them.
TABLES = ["KUZ", "KObrDoc", "KKval", "KNapr", "KOKPDTR", "KPOST", "KDEPART",
          "ADDR", "PHONES", "EDUC", "Appointment", "PERSON"]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    source = sqlite3.connect(sys.argv[1])
    schema = [sql for (sql,) in source.execute(
        "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
        "ORDER BY type = 'index'")]
    rows = []
    for table in TABLES:
        cursor = source.execute(f"SELECT * FROM {table}")
        names = [d[0] for d in cursor.description]
        insert = "INSERT INTO {} ({}) VALUES ({})".format(
            table, ", ".join(names), ", ".join("?" * len(names)))
        rows.extend((insert, row) for row in cursor.fetchall())
    source.close()

    folder = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(sys.argv[1])))
    path = os.path.join(folder, "script.sqlite")
    target = sqlite3.connect(path, isolation_level=None)
    target.execute("PRAGMA journal_mode=WAL")
    for sql in schema:
        target.execute(sql)
    # As the import's connection: synced at checkpoints.
    target.execute("PRAGMA synchronous=NORMAL")
    start = time.process_time()
    target.execute("BEGIN IMMEDIATE")
    for insert, row in rows:
        target.execute(insert, row)
    target.execute("COMMIT")
    seconds = time.process_time() - start
    target.close()
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)
    print(f"{len(rows)} rows in {seconds:.3f} s of processor time")


if __name__ == "__main__":
    main()
