#pragma once

#include "PhotoRecord.h"
#include "PhotoSqlSchema.h"
#include "SqliteDatabase.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// The query operations shared by every release family's query set. A query
// set opens the working copy of the device database when it is made (never
// creating it), runs read-only statements built from the family's schema,
// and closes the database when it is destroyed. Every list answer is new and
// never null; a statement that fails (say, a table of another family) yields
// no rows, and error() then tells why, so that a library that could not be
// read is never taken for an empty one.
class PhotoSqlQuery {
public:
    explicit PhotoSqlQuery(const QString &path);
    virtual ~PhotoSqlQuery();
    PhotoSqlQuery(const PhotoSqlQuery &) = delete;
    PhotoSqlQuery &operator=(const PhotoSqlQuery &) = delete;

    // The category statements: members of the album with key `key` (no album
    // condition for a key that is not positive), and the photo library
    // excluding the camera-roll and photo-stream albums.
    static QString memberStatement(const PhotoSqlSchema &s, int key);
    static QString libraryStatement(const PhotoSqlSchema &s, int roll, int stream);

    SqliteDatabase *db() const { return db_.get(); }
    void setDb(std::unique_ptr<SqliteDatabase> db);

    // The first reason a query of this object could not read the library
    // (the file does not open, a table is missing or is not a table, a
    // statement fails); empty while every query has read it.
    QString error() const { return error_; }

protected:
    int photoLibraryKey();
    PhotoList cameraRoll(const PhotoSqlSchema &s);
    PhotoList photoStream(const PhotoSqlSchema &s);
    PhotoList photoLibrary(const PhotoSqlSchema &s);
    PhotoList othersAlbum(const PhotoSqlSchema &s);
    PhotoList importAlbum(const PhotoSqlSchema &s, int key);
    PhotoList othersPhoto(const PhotoSqlSchema &s, int albumKey);

private:
    // A statement of the open database; an invalid one (error recorded)
    // when one of the tables the family's statements read (`s` null: the
    // album table) is missing or is not a plain table (each is checked once
    // per object), or the text does not prepare.
    SqliteStatement prepare(const PhotoSqlSchema *s, const QString &sql);
    // Records why a statement that stepped through its rows failed.
    void noteFailure(const SqliteStatement &st);
    void setError(const QString &why);
    // Z_PK of the last row the statement answers; -1 for none.
    int lastKey(const QString &sql, const PhotoSqlSchema *s);
    PhotoList memberList(const PhotoSqlSchema &s, int key);
    // Where a photo statement keeps the columns that differ between the
    // category and album-photos queries.
    struct PhotoColumns {
        QString key;    // the asset key
        QString album;  // the album key, empty when the statement has none
        QString height;
        QString width;
    };
    PhotoList photoRows(const PhotoSqlSchema &s, SqliteStatement &st, const PhotoColumns &columns);
    PhotoList categoryRows(const PhotoSqlSchema &s, const QString &sql);
    PhotoList albumRows(const PhotoSqlSchema &s, SqliteStatement &st);

    std::unique_ptr<SqliteDatabase> db_;
    QString path_;
    QString error_;
    QSet<QString> checkedTables_;
};
