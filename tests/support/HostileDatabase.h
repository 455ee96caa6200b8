#pragma once

// Photo databases made to harm their reader: each case rewrites a generated
// library in place so that a table the statements read loops, blows its
// values up or is something other than a plain table.

#include "SqliteDatabase.h"

#include <QList>
#include <QString>

#include <sqlite3.h>

struct HostileSchema {
    const char *name;
    QString sql;
    const char *message; // what the refusal names
};

inline QList<HostileSchema> hostileSchemas()
{
    return {
        {"album table is a view that never ends",
         "DROP TABLE ZGENERICALBUM;"
         "CREATE VIEW ZGENERICALBUM AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
         "SELECT n AS Z_PK, 0 AS Z_ENT, 1000 AS ZKIND, NULL AS ZTITLE, NULL AS ZUUID FROM r;",
         "ZGENERICALBUM is a view"},
        {"album table is a view with 20 MB titles",
         "ALTER TABLE ZGENERICALBUM RENAME TO ZREALALBUM;"
         "CREATE VIEW ZGENERICALBUM AS SELECT Z_PK, Z_ENT, ZKIND, ZUUID, printf('%.*c', 20000000, 'x') AS ZTITLE "
         "FROM ZREALALBUM;",
         "ZGENERICALBUM is a view"},
        {"album titles computed to 20 MB each",
         "ALTER TABLE ZGENERICALBUM RENAME TO ZOLDALBUM;"
         "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZKIND INTEGER, ZUUID BLOB, "
         "ZTITLE TEXT GENERATED ALWAYS AS (printf('%.*c', 20000000, 'x')) VIRTUAL);"
         "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZUUID) SELECT Z_PK, Z_ENT, ZKIND, ZUUID FROM ZOLDALBUM;"
         "DROP TABLE ZOLDALBUM;",
         "computed column ZTITLE"},
        {"entity table is a virtual table",
         "DROP TABLE Z_PRIMARYKEY;"
         "CREATE VIRTUAL TABLE Z_PRIMARYKEY USING fts4(Z_ENT, Z_NAME);",
         "Z_PRIMARYKEY is a virtual table"},
    };
}

// Applies the case's statements to the database at `path`, leaving them in
// its write-ahead log as a device would; false with the reason when they do
// not run.
inline bool makeHostile(const QString &path, const HostileSchema &c, QString *error)
{
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWriteCreate);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (db.exec(c.sql))
        return true;
    *error = db.lastError();
    return false;
}
