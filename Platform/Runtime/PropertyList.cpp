#include "PropertyList.h"

#include "RegularFile.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringList>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// 2001-01-01T00:00:00Z, the reference date of property-list dates.
constexpr qint64 kReferenceDateMSecs = Q_INT64_C(978307200000);
// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxDepth = PropertyList::kMaxDepth;

struct PlistFree {
    void operator()(void *node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, PlistFree>;

bool fitsLength(const QByteArray &bytes)
{
    return !bytes.isEmpty() && quint64(bytes.size()) <= std::numeric_limits<uint32_t>::max();
}

// ---- QVariant -> node ------------------------------------------------------

Node toNode(const QVariant &value, PropertyList::Format format, int depth);

Node dictNode(const QVariantMap &map, PropertyList::Format format, int depth)
{
    Node dict(plist_new_dict());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        Node item = toNode(it.value(), format, depth + 1);
        if (!item)
            return nullptr;
        plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item.release());
    }
    return dict;
}

Node arrayNode(const QVariantList &list, PropertyList::Format format, int depth)
{
    Node array(plist_new_array());
    for (const QVariant &v : list) {
        Node item = toNode(v, format, depth + 1);
        if (!item)
            return nullptr;
        plist_array_append_item(array.get(), item.release());
    }
    return array;
}

Node dateNode(const QDateTime &dt, PropertyList::Format format)
{
    if (!dt.isValid())
        return nullptr;
    const qint64 rel = dt.toMSecsSinceEpoch() - kReferenceDateMSecs;
    // Floor division keeps the fraction non-negative, which is the split the
    // library adds back together when it writes the date.
    qint64 sec = rel / 1000;
    qint64 ms = rel % 1000;
    if (ms < 0) {
        sec -= 1;
        ms += 1000;
    }
    if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
        return nullptr;
    // The XML writer would round a fraction to the second in its own way;
    // dropping it here makes the written second predictable.
    const int32_t usec = format == PropertyList::Format::Xml ? 0 : int32_t(ms * 1000);
    return Node(plist_new_date(int32_t(sec), usec));
}

Node toNode(const QVariant &value, PropertyList::Format format, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return dictNode(value.toMap(), format, depth);
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return dictNode(map, format, depth);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return arrayNode(value.toList(), format, depth);
    case QMetaType::QString:
        return Node(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return Node(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::Bool:
        return Node(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // The library has no signed integer: a negative value is stored as
        // its two's complement, which it writes as a signed 8-byte integer.
        return Node(plist_new_uint(uint64_t(value.toLongLong())));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Node(plist_new_uint(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return Node(plist_new_real(value.toDouble()));
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime(), format);
    default:
        return nullptr;
    }
}

// ---- node -> QVariant ------------------------------------------------------

QVariant fromNode(plist_t node, int depth);

QVariant dateValue(plist_t node)
{
    int32_t sec = 0;
    int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // The binary reader splits a time before the reference date into its
    // truncated seconds and the magnitude of the fraction (-99.5 comes back
    // as -99 and 500000), so the fraction counts backwards there. It also
    // truncates the microseconds; rounding to milliseconds undoes that.
    const qint64 frac = (sec < 0 && usec > 0) ? -qint64(usec) : qint64(usec);
    const qint64 msecs = qint64(sec) * 1000 + std::llround(double(frac) / 1000.0);
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecs + msecs, Qt::UTC);
}

QVariant fromNode(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return qint64(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *s = plist_get_string_ptr(node, &length);
        return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *p = plist_get_data_ptr(node, &length);
        return QByteArray(p, p ? qsizetype(length) : 0);
    }
    case PLIST_DATE:
        return dateValue(node);
    case PLIST_UID: {
        // Keyed-archive references, in the form the XML format spells them.
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return QVariantMap{{QStringLiteral("CF$UID"), qint64(u)}};
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            QVariant v = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!v.isValid())
                return {};
            list.append(std::move(v));
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return {};
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            QVariant v = fromNode(item, depth + 1);
            if (!key || !v.isValid()) {
                std::free(key);
                ok = false;
                break;
            }
            map.insert(QString::fromUtf8(key), std::move(v));
            std::free(key);
        }
        std::free(iter);
        return ok ? QVariant(map) : QVariant();
    }
    default:
        return {};
    }
}

QVariant parsed(plist_t root)
{
    Node owner(root);
    return fromNode(root, 0);
}

// ---- Bounds checked on the bytes -------------------------------------------
//
// The library parses, copies and frees nested values recursively, so a list
// nested a hundred thousand levels deep overflows the stack inside it before
// any check on the parsed tree could run. The bytes are therefore measured
// first, without recursion, and refused when the values they hold would
// nest deeper than kMaxDepth or number more than kMaxNodes.

// The <plist> element around the root and the leaf element below the
// deepest container add two levels to the value depth.
constexpr int kMaxXmlElementDepth = kMaxDepth + 2;

// Measures an XML document the way the library reads it: processing
// instructions and declarations skip double-quoted text, comments and CDATA
// sections end at their first terminator, and every other start tag that is
// not self-closing opens one level. Answers false on input deeper or larger
// than the bounds, or when a construct is left unterminated.
bool xmlWithinBounds(const QByteArray &xml)
{
    const char *p = xml.constData();
    const char *const end = p + xml.size();
    // Advances past the next `what` (of `length` bytes), optionally skipping
    // double-quoted text on the way.
    auto skipPast = [&](const char *what, size_t length, bool quotes) {
        while (p < end) {
            if (quotes && *p == '"') {
                const char *close = static_cast<const char *>(std::memchr(p + 1, '"', size_t(end - p - 1)));
                if (!close)
                    return false;
                p = close + 1;
                continue;
            }
            if (size_t(end - p) >= length && std::memcmp(p, what, length) == 0) {
                p += length;
                return true;
            }
            ++p;
        }
        return false;
    };
    auto startsWith = [&](const char *what) {
        const size_t n = std::strlen(what);
        return size_t(end - p) >= n && std::memcmp(p, what, n) == 0;
    };
    int depth = 0;
    qint64 elements = 0;
    while (p < end) {
        const char *open = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!open)
            break;
        p = open + 1;
        if (startsWith("?")) {
            if (!skipPast("?>", 2, true))
                return false;
        } else if (startsWith("!--")) {
            if (!skipPast("-->", 3, false))
                return false;
        } else if (startsWith("![CDATA[")) {
            if (!skipPast("]]>", 3, false))
                return false;
        } else if (startsWith("!")) {
            // A declaration, perhaps with an internal subset in brackets:
            // whatever it holds opens no value.
            const char *close = p;
            bool inSubset = false;
            bool inQuote = false;
            for (; close < end; ++close) {
                if (*close == '"')
                    inQuote = !inQuote;
                else if (!inQuote && *close == '[')
                    inSubset = true;
                else if (!inQuote && *close == ']')
                    inSubset = false;
                else if (!inQuote && !inSubset && *close == '>')
                    break;
            }
            if (close == end)
                return false;
            p = close + 1;
        } else if (startsWith("/")) {
            if (!skipPast(">", 1, true))
                return false;
            --depth;
        } else {
            const char *tagStart = p;
            if (!skipPast(">", 1, true))
                return false;
            const bool selfClosing = p - tagStart >= 2 && p[-2] == '/';
            if (++elements > PropertyList::kMaxNodes)
                return false;
            if (!selfClosing && ++depth > kMaxXmlElementDepth)
                return false;
        }
    }
    return true;
}

quint64 bigEndian(const uchar *p, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Measures a binary list by walking its object references from the root
// with a stack of its own. The library expands every reference into a copy
// of the referenced value, so both the nesting and the expanded count are
// taken over the tree it would build: an object referenced from many places
// counts once per place. Answers false on input deeper or larger than the
// bounds, with a reference cycle, or whose trailer, offsets or references
// point outside the data.
bool binaryWithinBounds(const QByteArray &binary)
{
    constexpr qint64 kHeader = 8;
    constexpr qint64 kTrailer = 32;
    const qint64 size = binary.size();
    if (size < kHeader + kTrailer + 1)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(binary.constData());
    const uchar *trailer = data + size - kTrailer;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const quint64 objectCount = bigEndian(trailer + 8, 8);
    const quint64 root = bigEndian(trailer + 16, 8);
    const quint64 tableOffset = bigEndian(trailer + 24, 8);
    const quint64 objectsEnd = quint64(size - kTrailer);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0 ||
        objectCount > quint64(PropertyList::kMaxNodes) || root >= objectCount || tableOffset < quint64(kHeader) ||
        tableOffset > objectsEnd || (objectsEnd - tableOffset) / quint64(offsetSize) < objectCount)
        return false;

    // Where the references of a container object lie, and how many there
    // are; nothing for a value that holds no others.
    struct Refs {
        quint64 first = 0;
        quint64 count = 0;
    };
    auto refsOf = [&](quint64 index, Refs *refs) {
        const quint64 offset = bigEndian(data + tableOffset + index * quint64(offsetSize), offsetSize);
        if (offset < quint64(kHeader) || offset >= tableOffset)
            return false;
        const uchar marker = data[offset];
        const int type = marker >> 4;
        *refs = Refs();
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;
        quint64 count = marker & 0x0F;
        quint64 at = offset + 1;
        if (count == 0x0F) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (at >= tableOffset || (data[at] >> 4) != 0x1 || (data[at] & 0x0F) > 3)
                return false;
            const int width = 1 << (data[at] & 0x0F);
            if (tableOffset - (at + 1) < quint64(width))
                return false;
            count = bigEndian(data + at + 1, width);
            at += 1 + quint64(width);
        }
        const quint64 perEntry = type == 0xD ? 2 : 1;
        if (count > (tableOffset - at) / quint64(refSize) / perEntry)
            return false;
        refs->first = at;
        refs->count = count * perEntry;
        return true;
    };

    enum State : uchar { Unseen, Open, Done };
    std::vector<State> state(objectCount, Unseen);
    std::vector<int> height(objectCount, 1);
    std::vector<qint64> expanded(objectCount, 1);
    struct Frame {
        quint64 index;
        Refs refs;
        quint64 next;
    };
    std::vector<Frame> stack;
    auto enter = [&](quint64 index) {
        Frame f{index, {}, 0};
        if (!refsOf(index, &f.refs))
            return false;
        state[index] = Open;
        stack.push_back(f);
        return true;
    };
    if (!enter(root))
        return false;
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next < top.refs.count) {
            const quint64 child =
                bigEndian(data + top.refs.first + top.next * quint64(refSize), refSize);
            ++top.next;
            if (child >= objectCount || state[child] == Open)
                return false; // outside the table, or a cycle
            if (state[child] == Unseen) {
                if (!enter(child))
                    return false;
                continue;
            }
            // Already measured: add it in below as for a fresh one.
            height[top.index] = std::max(height[top.index], height[child] + 1);
            expanded[top.index] += expanded[child];
            if (height[top.index] > kMaxDepth + 1 || expanded[top.index] > PropertyList::kMaxNodes)
                return false;
            continue;
        }
        const quint64 done = top.index;
        state[done] = Done;
        stack.pop_back();
        if (!stack.empty()) {
            const quint64 parent = stack.back().index;
            height[parent] = std::max(height[parent], height[done] + 1);
            expanded[parent] += expanded[done];
            if (height[parent] > kMaxDepth + 1 || expanded[parent] > PropertyList::kMaxNodes)
                return false;
        }
    }
    return true;
}

} // namespace

QVariant PropertyList::fromXml(const QByteArray &xml)
{
    if (!fitsLength(xml) || xml.size() > kMaxBytes || !xmlWithinBounds(xml))
        return {};
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    return parsed(root);
}

QVariant PropertyList::fromBinary(const QByteArray &binary)
{
    if (!fitsLength(binary) || binary.size() > kMaxBytes || !binaryWithinBounds(binary))
        return {};
    plist_t root = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &root);
    return parsed(root);
}

QVariant PropertyList::fromData(const QByteArray &data)
{
    return data.startsWith("bplist00") ? fromBinary(data) : fromXml(data);
}

QByteArray PropertyList::toXml(const QVariant &value)
{
    return toData(value, Format::Xml);
}

QByteArray PropertyList::toBinary(const QVariant &value)
{
    return toData(value, Format::Binary);
}

QByteArray PropertyList::toData(const QVariant &value, Format format)
{
    Node root = toNode(value, format, 0);
    if (!root)
        return {};
    char *buffer = nullptr;
    uint32_t length = 0;
    QByteArray out;
    if (format == Format::Xml) {
        plist_to_xml(root.get(), &buffer, &length);
        if (buffer)
            out = QByteArray(buffer, qsizetype(length));
        plist_to_xml_free(buffer);
    } else {
        plist_to_bin(root.get(), &buffer, &length);
        if (buffer)
            out = QByteArray(buffer, qsizetype(length));
        plist_to_bin_free(buffer);
    }
    return out;
}

QVariant PropertyList::readFile(const QString &path)
{
    const std::optional<QByteArray> bytes = RegularFile::read(path, kMaxBytes);
    return bytes ? fromData(*bytes) : QVariant();
}

bool PropertyList::writeFile(const QString &path, const QVariant &value, Format format)
{
    const QByteArray bytes = toData(value, format);
    // The new file takes the old one's place: a device node or pipe there
    // would be replaced, so only a regular file or a new name is written.
    if (bytes.isEmpty() || !RegularFile::isWritableTarget(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
