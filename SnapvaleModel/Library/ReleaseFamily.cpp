/*
 * Maps a product version to a family code and a pointer to that family's shared statement table,
 * then answers per-family choices from those two values. Versions are matched against half-open
 * ranges through VersionCompare; anything below 5.0 keeps code 1 and no schema.
 */
#include "ReleaseFamily.h"

#include "ReleaseQuerySet.h"
#include "VersionCompare.h"


namespace {

// Whether `version` is `from` or orders after it and before `below`.
bool within(const QString &version, const char *from, const char *below)
{
    // "6.1" is after "6.0" and before "7.0", so it lands in family 6. "6.0" itself fails the
    // family 5 range because it is not before "6.0".
    const int c = VersionCompare::compare(version, QLatin1String(from));
    return c == 0 || (c > 0 && VersionCompare::compare(version, QLatin1String(below)) < 0);
}

} // namespace

ReleaseFamily::ReleaseFamily(const QString &productVersion) : version_(productVersion)
{
    if (within(version_, "5.0", "6.0")) {
        code_ = 5;
        schema_ = &PhotoSqlSchema::ios5();
    } else if (within(version_, "6.0", "7.0")) {
        code_ = 6;
        schema_ = &PhotoSqlSchema::ios6();
    } else if (within(version_, "7.0", "8.0")) {
        code_ = 7;
        schema_ = &PhotoSqlSchema::ios7();
    } else if (VersionCompare::compare(version_, QLatin1String("8.0")) >= 0) {
        code_ = 8;
        // This is a text prefix test, so "8.3" and "8.3.1" both take the 8.3 tables.
        schema_ = version_.startsWith(QLatin1String("8.3")) ? &PhotoSqlSchema::ios83() : &PhotoSqlSchema::ios8();
    }
}

std::unique_ptr<ReleaseQuerySet> ReleaseFamily::openQuerySet(const QString &databasePath) const
{
    if (code_ < 5 || code_ > 8)
        return nullptr;
    return std::make_unique<ReleaseQuerySet>(databasePath, *schema_);
}

QString ReleaseFamily::thumbnailFirstChoice() const
{
    if (version_.startsWith(QLatin1String("8.1")))
        return QStringLiteral("3505.JPG");
    if (version_.startsWith(QLatin1String("8.2")))
        return QStringLiteral("5005.JPG");
    return QStringLiteral("5003.JPG");
}

QString ReleaseFamily::thumbnailFallback() { return QStringLiteral("3505.JPG"); }
